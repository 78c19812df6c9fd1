// Chunk-level reading and writing of RIFF files over POSIX files.
//
// Reading descends into a RIFF form and searches its chunks forward from
// where the reader stands (chunks are word-aligned: an odd size is followed
// by a pad byte).  Files written by earlier versions put 1 to 3 spaces
// before a chunk to align it to 4, counted in the 'data' size after the
// frames and left uncounted after other chunks; the reader steps over such
// spaces, so both layouts open alike.  Chunk sizes that run past the end of
// the form or the file are cut to what the file holds.
//
// Writing produces the MPEG "WAVE" layout in this order: the RIFF header,
// 'fmt ' (40 bytes), 'data' (the frames, from offset 68), 'syn1' (the frame
// index), 'mark' (markers) and the other chunks of the source file.  Every
// chunk from 'syn1' on starts at an offset that is a multiple of 4, and the
// file stays a plain RIFF file for readers that walk chunks by their sizes:
// each size is the chunk's own bytes ('data' the frame bytes exactly), an
// odd-sized chunk is followed by its pad byte, and where 2 more bytes are
// needed for the alignment a 10-byte 'JUNK' filler chunk stands between.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "bitstream/file_io.h"
#include "stream/buffered_writer.h"
#include "stream/frame_index.h"

namespace miravel {

inline constexpr size_t kMpegFormatBytes = 40;
inline constexpr size_t kSyncRecordBytes = 20;  // the older index record with 32-bit offsets

class RiffChunkFile {
public:
    RiffChunkFile() = default;
    ~RiffChunkFile() { Close(); }
    RiffChunkFile(const RiffChunkFile&) = delete;
    RiffChunkFile& operator=(const RiffChunkFile&) = delete;

    // --- Reading ---

    // Opens `path` when it is a RIFF file of form `formType` (four
    // characters).  With `formatBuffer`, reads min(size, capacity) bytes of
    // the 'fmt ' chunk into it and leaves the chunk; without a 'fmt ' chunk
    // the reader returns to the start of the form's data and the call still
    // succeeds.
    bool OpenRead(const char* path, const char* formType, uint8_t* formatBuffer = nullptr, size_t capacity = 0);

    // Number of index records: a 'sync' chunk (20-byte records) is looked
    // for first, then, from the start of the form's data, a 'syn1' chunk
    // (24-byte records); 0 when neither exists.  With `leave` the reader
    // stands behind the chunk afterwards, else at its first record.
    uint32_t CountIndexRecords(bool leave);

    // Reads the next index record, widening a 'sync' record.
    bool ReadIndexRecord(FrameIndexEntry& entry);
    // Reads up to `max` next records into `out`; returns how many.  'syn1'
    // records are read straight into `out` (their disk form is the entry's
    // layout, decoded in place on a big-endian host).
    uint32_t ReadIndexRecords(FrameIndexEntry* out, uint32_t max);

    // Reads the 'mark' chunk into `buffer`: `length` gives the capacity on
    // entry and the bytes read on return.  False (length 0, reader back at
    // the start of the form's data) when there is none.
    bool ReadMarkers(uint8_t* buffer, uint32_t& length);

    // Finds the form's first chunk `id`, searching from the start of the
    // form's data, and gives where its bytes lie (its size cut to what the
    // file holds); false when there is none.
    bool FindChunkFromStart(const char* id, uint64_t& offset, uint64_t& size);

    // Where the 'data' chunk's bytes lie, when the reader has met one while
    // searching (0 and 0 otherwise).
    uint64_t DataOffset() const { return dataOffset_; }
    uint64_t DataSize() const { return dataSize_; }
    uint64_t FileSize() const { return fileSize_; }

    // --- Writing ---

    // Creates `path` (replacing any file) and writes the RIFF header.
    bool CreateWrite(const char* path, const char* formType);
    // Writes the RIFF header, and then the file, through `file`: open for
    // writing and empty.  The handle stays the caller's (Close() leaves it
    // open).
    bool CreateWrite(bitstream::FileHandle file, const char* formType);
    bool WriteFormat(const uint8_t* bytes, size_t n);
    // Starts the 'data' chunk unless it is started; returns the file offset
    // of its first byte, or 0 on a failed write.
    uint64_t BeginData();
    // Appends frame bytes to the 'data' chunk (started by the first call);
    // returns the file offset at which they begin, or 0 on a failed write.
    uint64_t AppendData(const uint8_t* bytes, size_t n);
    bool WriteIndex(const FrameIndex& index);
    bool WriteMarkers(const uint8_t* bytes, uint32_t length);
    // Writes a chunk `id` holding `length` bytes (at a 4-aligned offset).
    bool WriteChunk(const char* id, const uint8_t* bytes, uint32_t length);
    // Overwrites `n` bytes already written at file offset `offset`.
    bool Patch(uint64_t offset, const uint8_t* bytes, size_t n) { return writer_.Patch(offset, bytes, n); }
    // Copies every chunk of the RIFF "WAVE" file `sourcePath` other than
    // 'fmt ', 'data', 'mark', 'sync', 'syn1' and the 'JUNK' filler, in file
    // order, each at a 4-aligned offset.  A missing or unreadable source
    // copies nothing.
    bool CopyOtherChunks(const char* sourcePath);

    // Writing: completes the 'data' size, the last chunk's pad byte and the
    // RIFF header, then closes;
    // false when any write failed.  Reading: closes.
    bool Close();

    bool IsOpen() const { return readFile_ != bitstream::kNoFile || writer_.IsOpen(); }
    // Writing: the errno of the first failed write (see BufferedWriter::Error).
    int WriteError() const { return writer_.Error(); }

    // See BufferedWriter::BeginChecksum and EndChecksum.
    void BeginChecksum(BufferedWriter::Checksum checksum) { writer_.BeginChecksum(checksum); }
    uint16_t EndChecksum() { return writer_.EndChecksum(); }

    // See BufferedWriter::SetWriteBehind.
    void SetWriteBehind(bool on) { writer_.SetWriteBehind(on); }

private:
    struct Chunk {
        char id[4] = {};
        uint64_t size = 0;        // cut to what the file holds
        uint64_t dataOffset = 0;  // first byte of the chunk's data
    };

    bool NextChunk(Chunk& c);
    bool FindChunk(const char* id, Chunk& out);  // from the current position
    bool ReadAt(uint64_t offset, void* buffer, size_t n);
    bool PadOddChunk();
    bool AlignNextChunk();
    bool WriteRiffHeader(const char* formType);

    // Reading state.
    bitstream::FileHandle readFile_ = bitstream::kNoFile;
    uint64_t fileSize_ = 0;
    uint64_t formDataOffset_ = 0;  // first chunk of the form
    uint64_t formEnd_ = 0;
    uint64_t position_ = 0;        // where the next chunk search starts
    Chunk current_;
    uint32_t recordSize_ = 0;      // 20 ('sync') or 24 ('syn1')
    uint64_t recordPosition_ = 0;
    // Index records are read through this buffer, many records per read.
    static constexpr size_t kRecordBufferSize = 61440;  // a multiple of 20 and of 24
    std::unique_ptr<uint8_t[]> recordBuffer_;
    uint64_t bufferedFrom_ = 0;  // file offset of recordBuffer_[0]
    size_t buffered_ = 0;
    uint64_t dataOffset_ = 0;
    uint64_t dataSize_ = 0;

    // Writing state.
    BufferedWriter writer_;
    uint64_t dataHeaderOffset_ = 0;  // 0 until the first frame is written
    uint64_t frameBytes_ = 0;
    char writeForm_[4] = {};
};

}  // namespace miravel
