#include "stream/tags.h"

#include <cstring>
#include <new>
#include <unistd.h>

#include "stream/little_endian.h"
#include "stream/riff_chunk_file.h"

namespace miravel {

namespace {

constexpr uint8_t kId3v2FooterFlag = 0x10;
constexpr uint32_t kApeHasHeader = 0x80000000u;

// Reads `n` bytes at `offset` without moving the file's offset.
bool ReadAt(bitstream::FileHandle file, uint64_t offset, void* into, size_t n) {
    auto* out = static_cast<uint8_t*>(into);
    while (n > 0) {
        const ssize_t got = ::pread(file, out, n, static_cast<off_t>(offset));
        if (got <= 0) return false;
        out += got;
        offset += static_cast<uint64_t>(got);
        n -= static_cast<size_t>(got);
    }
    return true;
}

// `bytes` bytes at `offset` into `out`; false when memory or the read fails.
bool Take(bitstream::FileHandle file, uint64_t offset, uint64_t bytes, std::vector<uint8_t>& out) {
    try {
        out.resize(bytes);
    } catch (const std::bad_alloc&) {
        out.clear();
        return false;
    }
    if (ReadAt(file, offset, out.data(), out.size())) return true;
    out.clear();
    return false;
}

// The size of an APEv2 tag whose 32-byte footer is `f`, header included;
// 0 when `f` is no such footer.
uint64_t ApeTagBytes(const uint8_t* f) {
    if (std::memcmp(f, "APETAGEX", 8) != 0) return 0;
    const uint32_t version = GetLE32(f + 8);
    if (version != 1000 && version != 2000) return 0;
    const uint32_t size = GetLE32(f + 12);  // items and footer
    if (size < kApeFooterBytes) return 0;
    return uint64_t{size} + ((GetLE32(f + 20) & kApeHasHeader) ? kApeFooterBytes : 0);
}

// The ID3v2 tag that a RIFF WAVE file's "id3 " chunk (or "ID3 ", as some
// writers spell it) opens: the tag's own bytes, without what the chunk may
// hold after it.  Empty when there is no such chunk or it opens no whole
// tag.
std::vector<uint8_t> RiffId3v2Tag(const char* path, bitstream::FileHandle file) {
    RiffChunkFile riff;
    if (!riff.OpenRead(path, "WAVE")) return {};
    uint64_t offset = 0, size = 0;
    if (!riff.FindChunkFromStart("id3 ", offset, size) && !riff.FindChunkFromStart("ID3 ", offset, size)) return {};
    uint8_t head[kId3v2HeaderBytes];
    if (size < sizeof head || !ReadAt(file, offset, head, sizeof head)) return {};
    const uint64_t bytes = Id3v2TagBytes(head, sizeof head);
    std::vector<uint8_t> tag;
    if (bytes == 0 || bytes > size || !Take(file, offset, bytes, tag)) return {};
    return tag;
}

}  // namespace

uint64_t Id3v2TagBytes(const uint8_t* head, size_t n) {
    if (n < kId3v2HeaderBytes || std::memcmp(head, "ID3", 3) != 0) return 0;
    const uint8_t major = head[3];
    if (major < 2 || major > 4 || head[4] == 0xFF) return 0;
    uint32_t body = 0;
    for (int i = 6; i < 10; ++i) {
        if (head[i] & 0x80) return 0;  // sizes are stored seven bits a byte
        body = (body << 7) | head[i];
    }
    const bool footer = major == 4 && (head[5] & kId3v2FooterFlag);
    return kId3v2HeaderBytes + body + (footer ? kId3v2HeaderBytes : 0);
}

uint64_t LeadingTagBytes(bitstream::FileHandle file) {
    uint8_t head[kId3v2HeaderBytes];
    if (!ReadAt(file, 0, head, sizeof head)) return 0;
    const uint64_t bytes = Id3v2TagBytes(head, sizeof head);
    const int64_t size = bitstream::FileSize(file);
    return size >= 0 && bytes <= static_cast<uint64_t>(size) ? bytes : 0;
}

FileTags ReadTags(const char* path) {
    FileTags tags;
    const bitstream::UniqueFile file(bitstream::OpenForRead(path));
    if (!file) return tags;
    const int64_t signedSize = bitstream::FileSize(file.get());
    if (signedSize <= 0) return tags;
    const auto size = static_cast<uint64_t>(signedSize);
    uint8_t head[kId3v2HeaderBytes] = {};
    if (size >= 4 && ReadAt(file.get(), 0, head, 4) && std::memcmp(head, "RIFF", 4) == 0) {
        tags.id3v2 = RiffId3v2Tag(path, file.get());
        tags.inRiffChunk = true;
        return tags;
    }

    const uint64_t front = LeadingTagBytes(file.get());
    if (front > 0 && !Take(file.get(), 0, front, tags.id3v2)) return {};

    // The end: an ID3v1 tag last, an APEv2 tag before it; neither reaches
    // into the ID3v2 tag.
    uint64_t end = size;
    uint8_t last[kId3v1Bytes];
    if (end >= front + kId3v1Bytes && ReadAt(file.get(), end - kId3v1Bytes, last, sizeof last) &&
        std::memcmp(last, "TAG", 3) == 0) {
        tags.id3v1.assign(last, last + kId3v1Bytes);
        end -= kId3v1Bytes;
    }
    uint8_t footer[kApeFooterBytes];
    if (end >= front + kApeFooterBytes && ReadAt(file.get(), end - kApeFooterBytes, footer, sizeof footer)) {
        const uint64_t ape = ApeTagBytes(footer);
        if (ape > 0 && ape <= end - front && !Take(file.get(), end - ape, ape, tags.ape)) return {};
    }
    return tags;
}

void ExpectFramesAfterLeadingTag(bitstream::BitstreamParser* parser, bitstream::FileHandle file) {
    const uint64_t bytes = LeadingTagBytes(file);
    if (bytes > 0) parser->expectedPosition = bytes * 8u;
}

}  // namespace miravel
