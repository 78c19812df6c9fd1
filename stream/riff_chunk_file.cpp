#include "stream/riff_chunk_file.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <unistd.h>

#include "stream/little_endian.h"

namespace miravel {

using namespace bitstream;

namespace {

bool SameId(const char* a, const char* b) { return std::memcmp(a, b, 4) == 0; }

constexpr size_t kCopyPiece = 65535;

// The filler chunk that moves the next chunk from an offset of 2 modulo 4 to
// a multiple of 4: its 8-byte header and 2 zero bytes.
constexpr uint8_t kFillerChunk[10] = {'J', 'U', 'N', 'K', 2, 0, 0, 0, 0, 0};

}  // namespace

bool RiffChunkFile::ReadAt(uint64_t offset, void* buffer, size_t n) {
    auto* p = static_cast<uint8_t*>(buffer);
    while (n > 0) {
        const ssize_t k = ::pread(readFile_, p, n, static_cast<off_t>(offset));
        if (k <= 0) return false;
        p += k;
        n -= static_cast<size_t>(k);
        offset += static_cast<uint64_t>(k);
    }
    return true;
}

bool RiffChunkFile::OpenRead(const char* path, const char* formType, uint8_t* formatBuffer, size_t capacity) {
    Close();
    readFile_ = OpenForRead(path);
    if (readFile_ == kNoFile) return false;
    const int64_t size = bitstream::FileSize(readFile_);
    uint8_t header[12];
    if (size < 12 || !ReadAt(0, header, 12) || !SameId(reinterpret_cast<char*>(header), "RIFF") ||
        !SameId(reinterpret_cast<char*>(header + 8), formType)) {
        Close();
        return false;
    }
    fileSize_ = static_cast<uint64_t>(size);
    formDataOffset_ = 12;
    formEnd_ = std::min<uint64_t>(8 + uint64_t{GetLE32(header + 4)}, fileSize_);
    position_ = formDataOffset_;
    if (formatBuffer) {
        Chunk fmt;
        if (FindChunk("fmt ", fmt)) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(fmt.size, capacity));
            if (!ReadAt(fmt.dataOffset, formatBuffer, n)) {
                Close();
                return false;
            }
        } else {
            position_ = formDataOffset_;
        }
    }
    return true;
}

// Reads the chunk header at position_ and steps position_ behind the chunk
// (its pad byte included).  False at the end of the form.  Earlier versions
// of this writer put 1 to 3 spaces before chunks to align them to 4 (after
// the frames inside the 'data' size, elsewhere outside any chunk); a chunk
// id never starts with a space, so such spaces are stepped over.
bool RiffChunkFile::NextChunk(Chunk& c) {
    if (readFile_ == kNoFile) return false;
    if (position_ % 4 != 0 && position_ + 8 <= formEnd_) {
        uint8_t spaces[3];
        const size_t n = static_cast<size_t>(4 - position_ % 4);
        if (ReadAt(position_, spaces, n) && std::all_of(spaces, spaces + n, [](uint8_t b) { return b == ' '; }))
            position_ += n;
    }
    if (position_ + 8 > formEnd_) return false;
    uint8_t h[8];
    if (!ReadAt(position_, h, 8)) return false;
    std::memcpy(c.id, h, 4);
    const uint64_t declared = GetLE32(h + 4);
    c.dataOffset = position_ + 8;
    c.size = std::min(declared, formEnd_ - c.dataOffset);
    position_ = c.dataOffset + declared + (declared & 1u);
    if (SameId(c.id, "data")) {
        dataOffset_ = c.dataOffset;
        dataSize_ = c.size;
    }
    return true;
}

// Searches forward from position_ for chunk `id`.  On success position_
// stands behind the chunk; on failure it is left at the end of the form.
bool RiffChunkFile::FindChunk(const char* id, Chunk& out) {
    Chunk c;
    while (NextChunk(c)) {
        if (SameId(c.id, id)) {
            out = c;
            current_ = c;
            return true;
        }
    }
    position_ = formEnd_;
    return false;
}

uint32_t RiffChunkFile::CountIndexRecords(bool leave) {
    Chunk c;
    recordSize_ = 0;
    if (FindChunk("sync", c)) {
        recordSize_ = kSyncRecordBytes;
    } else {
        position_ = formDataOffset_;
        if (FindChunk("syn1", c)) recordSize_ = kFrameIndexEntryBytes;
    }
    if (recordSize_ == 0) {
        position_ = formDataOffset_;
        return 0;
    }
    recordPosition_ = c.dataOffset;
    buffered_ = 0;
    if (!leave) position_ = c.dataOffset;
    return static_cast<uint32_t>(std::min<uint64_t>(c.size / recordSize_, UINT32_MAX));
}

bool RiffChunkFile::ReadIndexRecord(FrameIndexEntry& entry) {
    const uint64_t chunkEnd = current_.dataOffset + current_.size;
    if (recordSize_ == 0 || recordPosition_ + recordSize_ > chunkEnd) return false;
    if (recordPosition_ < bufferedFrom_ || recordPosition_ + recordSize_ > bufferedFrom_ + buffered_) {
        if (!recordBuffer_) recordBuffer_.reset(new (std::nothrow) uint8_t[kRecordBufferSize]);
        if (!recordBuffer_) return false;
        const size_t want = static_cast<size_t>(std::min<uint64_t>(kRecordBufferSize, chunkEnd - recordPosition_));
        buffered_ = 0;
        if (!ReadAt(recordPosition_, recordBuffer_.get(), want)) return false;
        bufferedFrom_ = recordPosition_;
        buffered_ = want;
    }
    const uint8_t* r = recordBuffer_.get() + (recordPosition_ - bufferedFrom_);
    recordPosition_ += recordSize_;
    if (recordSize_ == kFrameIndexEntryBytes) {
        entry = DecodeFrameIndexEntry(r);
    } else {
        entry.bitOffset = GetLE32(r + 0);
        entry.level = GetLE16(r + 4);
        entry.sampleRate = GetLE32(r + 6);
        entry.mode = GetLE16(r + 10);
        entry.bitrateKbps = GetLE16(r + 12);
        entry.durationMs = GetLE16(r + 14);
        entry.endTimeMs = GetLE32(r + 16);
    }
    return true;
}

uint32_t RiffChunkFile::ReadIndexRecords(FrameIndexEntry* out, uint32_t max) {
    const uint64_t chunkEnd = current_.dataOffset + current_.size;
    if (recordSize_ != kFrameIndexEntryBytes) {
        uint32_t n = 0;
        while (n < max && ReadIndexRecord(out[n])) ++n;
        return n;
    }
    if (recordPosition_ >= chunkEnd) return 0;
    const uint64_t records = std::min<uint64_t>(max, (chunkEnd - recordPosition_) / kFrameIndexEntryBytes);
    auto* bytes = reinterpret_cast<uint8_t*>(out);
    const size_t want = static_cast<size_t>(records * kFrameIndexEntryBytes);
    size_t got = 0;
    while (got < want) {
        const ssize_t k = ::pread(readFile_, bytes + got, want - got, static_cast<off_t>(recordPosition_ + got));
        if (k <= 0) break;
        got += static_cast<size_t>(k);
    }
    const auto n = static_cast<uint32_t>(got / kFrameIndexEntryBytes);
    recordPosition_ += uint64_t{n} * kFrameIndexEntryBytes;
    if constexpr (std::endian::native != std::endian::little) {
        for (uint32_t i = 0; i < n; ++i) out[i] = DecodeFrameIndexEntry(bytes + i * kFrameIndexEntryBytes);
    }
    return n;
}

bool RiffChunkFile::ReadMarkers(uint8_t* buffer, uint32_t& length) {
    const uint32_t capacity = length;
    length = 0;
    Chunk c;
    if (!FindChunk("mark", c)) {
        position_ = formDataOffset_;
        return false;
    }
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(c.size, capacity));
    if (n > 0 && !ReadAt(c.dataOffset, buffer, n)) return false;
    length = n;
    return true;
}

bool RiffChunkFile::FindChunkFromStart(const char* id, uint64_t& offset, uint64_t& size) {
    position_ = formDataOffset_;
    Chunk c;
    if (!FindChunk(id, c)) return false;
    offset = c.dataOffset;
    size = c.size;
    return true;
}

bool RiffChunkFile::CreateWrite(const char* path, const char* formType) {
    Close();
    return writer_.Create(path) && WriteRiffHeader(formType);
}

bool RiffChunkFile::CreateWrite(bitstream::FileHandle file, const char* formType) {
    Close();
    return writer_.Attach(file, 0) && WriteRiffHeader(formType);
}

bool RiffChunkFile::WriteRiffHeader(const char* formType) {
    std::memcpy(writeForm_, formType, 4);
    uint8_t header[12];
    std::memcpy(header, "RIFF", 4);
    PutLE32(header + 4, 0);
    std::memcpy(header + 8, formType, 4);
    dataHeaderOffset_ = 0;
    frameBytes_ = 0;
    return writer_.Write(header, sizeof header);
}

bool RiffChunkFile::WriteFormat(const uint8_t* bytes, size_t n) {
    uint8_t h[8];
    std::memcpy(h, "fmt ", 4);
    PutLE32(h + 4, static_cast<uint32_t>(n));
    return writer_.Write(h, 8) && writer_.Write(bytes, n);
}

uint64_t RiffChunkFile::BeginData() {
    if (dataHeaderOffset_ == 0) {
        if (!PadOddChunk()) return 0;
        dataHeaderOffset_ = writer_.Offset();
        uint8_t h[8];
        std::memcpy(h, "data", 4);
        PutLE32(h + 4, 0);
        if (!writer_.Write(h, 8)) return 0;
    }
    return dataHeaderOffset_ + 8 + frameBytes_;
}

uint64_t RiffChunkFile::AppendData(const uint8_t* bytes, size_t n) {
    if (BeginData() == 0) return 0;
    const uint64_t at = writer_.Offset();
    frameBytes_ += n;
    if (!writer_.Write(bytes, n)) return 0;
    return at;
}

// Every chunk starts at an even offset, so an odd offset means the chunk
// just written has an odd size: the pad byte a RIFF reader steps over
// follows it.
bool RiffChunkFile::PadOddChunk() { return writer_.Offset() % 2 == 0 || writer_.WriteFill(0, 1); }

// Ends the chunk just written and brings the next chunk to a multiple of 4
// with what a reader that walks chunks by their sizes steps over: the pad
// byte, then, at 2 modulo 4, a 'JUNK' chunk of 2 bytes.  The frames keep
// their offsets and the 'data' size stays the frame bytes exactly.
bool RiffChunkFile::AlignNextChunk() {
    if (!PadOddChunk()) return false;
    return writer_.Offset() % 4 == 0 || writer_.Write(kFillerChunk, sizeof kFillerChunk);
}

bool RiffChunkFile::WriteIndex(const FrameIndex& index) {
    const uint32_t n = index.Count();
    uint8_t h[8];
    std::memcpy(h, "syn1", 4);
    PutLE32(h + 4, static_cast<uint32_t>(uint64_t{n} * kFrameIndexEntryBytes));
    if (!AlignNextChunk() || !writer_.Write(h, 8)) return false;
    for (uint32_t i = 0; i < n; ++i) {
        FrameIndexEntry e;
        index.EntryAt(i, e);
        uint8_t r[kFrameIndexEntryBytes];
        EncodeFrameIndexEntry(e, r);
        if (!writer_.Write(r, sizeof r)) return false;
    }
    return true;
}

bool RiffChunkFile::WriteMarkers(const uint8_t* bytes, uint32_t length) { return WriteChunk("mark", bytes, length); }

bool RiffChunkFile::WriteChunk(const char* id, const uint8_t* bytes, uint32_t length) {
    uint8_t h[8];
    std::memcpy(h, id, 4);
    PutLE32(h + 4, length);
    return AlignNextChunk() && writer_.Write(h, 8) && (length == 0 || writer_.Write(bytes, length));
}

bool RiffChunkFile::CopyOtherChunks(const char* sourcePath) {
    RiffChunkFile source;
    if (!source.OpenRead(sourcePath, "WAVE")) return true;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kCopyPiece]);
    if (!buffer) return false;
    source.position_ = source.formDataOffset_;
    Chunk c;
    while (source.NextChunk(c)) {
        const char* id = c.id;
        // Filler chunks carry nothing; this writer puts its own where the
        // layout needs them (copied, they would pile up save after save).
        if (SameId(id, "fmt ") || SameId(id, "data") || SameId(id, "mark") || SameId(id, "sync") ||
            SameId(id, "syn1") || SameId(id, "JUNK"))
            continue;
        uint8_t h[8];
        std::memcpy(h, c.id, 4);
        const uint64_t size = c.size, dataOffset = c.dataOffset;
        // A chunk cut short in the source is copied with the size it has.
        PutLE32(h + 4, static_cast<uint32_t>(size));
        if (!AlignNextChunk() || !writer_.Write(h, 8)) return false;
        uint64_t left = size, at = dataOffset;
        while (left > 0) {
            const size_t piece = static_cast<size_t>(std::min<uint64_t>(left, kCopyPiece));
            if (!source.ReadAt(at, buffer.get(), piece)) return false;
            if (!writer_.Write(buffer.get(), piece)) return false;
            left -= piece;
            at += piece;
        }
    }
    return true;
}

bool RiffChunkFile::Close() {
    bool ok = true;
    if (writer_.IsOpen()) {
        if (dataHeaderOffset_ != 0) {
            uint8_t size[4];
            PutLE32(size, static_cast<uint32_t>(frameBytes_));
            ok = writer_.Patch(dataHeaderOffset_ + 4, size, 4) && ok;
        }
        ok = PadOddChunk() && ok;  // the last chunk's pad byte belongs to the form
        uint8_t riff[8];
        std::memcpy(riff, "RIFF", 4);
        PutLE32(riff + 4, static_cast<uint32_t>(writer_.Offset() - 8));
        ok = writer_.Patch(0, riff, 8) && ok;
        ok = writer_.Close() && ok;
    }
    if (readFile_ != kNoFile) CloseFile(readFile_);
    readFile_ = kNoFile;
    fileSize_ = formDataOffset_ = formEnd_ = position_ = 0;
    current_ = Chunk{};
    recordSize_ = 0;
    recordPosition_ = 0;
    bufferedFrom_ = 0;
    buffered_ = 0;
    dataOffset_ = dataSize_ = 0;
    dataHeaderOffset_ = 0;
    frameBytes_ = 0;
    return ok;
}

}  // namespace miravel
