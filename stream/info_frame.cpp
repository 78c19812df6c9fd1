#include "stream/info_frame.h"

#include <algorithm>
#include <cstring>

namespace miravel {

namespace {

constexpr uint32_t kXingFrames = 1, kXingBytes = 2, kXingToc = 4, kXingQuality = 8;
constexpr size_t kTocEntries = 100;
constexpr size_t kLameTagBytes = 36;
constexpr size_t kLameDelayPaddingAt = 21, kLameLengthAt = 28, kLameAudioCrcAt = 32, kLameTagCrcAt = 34;
constexpr size_t kVbriAt = 36;  // header and 32 bytes, whatever the frame's side information
constexpr size_t kVbriFixedBytes = 26;

uint32_t GetBE32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
uint16_t GetBE16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
void PutBE32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
void PutBE16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
// A big-endian number of `n` bytes (1 to 4).
void PutBE(uint8_t* p, uint32_t v, unsigned n) {
    for (unsigned i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(v >> (8 * (n - 1 - i)));
}


std::optional<InfoFrame> FindXing(const uint8_t* f, size_t bytes, size_t at) {
    if (at + 8 > bytes || (std::memcmp(f + at, "Xing", 4) != 0 && std::memcmp(f + at, "Info", 4) != 0))
        return std::nullopt;
    InfoFrame info;
    info.kind = InfoFrameKind::Xing;
    info.tagOffset = at;
    const uint32_t flags = GetBE32(f + at + 4);
    size_t next = at + 8;
    if (flags & kXingFrames) info.framesAt = next, next += 4;
    if (flags & kXingBytes) info.bytesAt = next, next += 4;
    if (flags & kXingToc) info.tocAt = next, next += kTocEntries;
    if (flags & kXingQuality) next += 4;
    if (next > bytes) return std::nullopt;
    // A LAME tag is taken as one when its own CRC holds.
    if (next + kLameTagBytes <= bytes && InfoCrc(f, next + kLameTagCrcAt) == GetBE16(f + next + kLameTagCrcAt))
        info.lameAt = next;
    return info;
}

std::optional<InfoFrame> FindVbri(const uint8_t* f, size_t bytes) {
    const size_t t = kVbriAt;
    if (t + kVbriFixedBytes > bytes || std::memcmp(f + t, "VBRI", 4) != 0) return std::nullopt;
    InfoFrame info;
    info.kind = InfoFrameKind::Vbri;
    info.tagOffset = t;
    info.tableEntries = GetBE16(f + t + 18);
    info.entryBytes = GetBE16(f + t + 22);
    info.tableAt = t + kVbriFixedBytes;
    if (info.entryBytes < 1 || info.entryBytes > 4 ||
        info.tableAt + size_t{info.tableEntries} * info.entryBytes > bytes)
        info.tableEntries = 0;  // a table that does not fit is left alone
    return info;
}

// Byte offset, from the info frame, of audio frame `i` (the end for i = n).
uint64_t OffsetOf(const InfoTotals& t, uint64_t i) {
    return i < t.audioFrames ? (*t.frameOffsets)[i] : t.bytes;
}

void RewriteXing(uint8_t* f, const InfoFrame& info, const InfoTotals& t) {
    const bool sameCounts = (!info.framesAt || GetBE32(f + info.framesAt) == t.audioFrames) &&
                            (!info.bytesAt || GetBE32(f + info.bytesAt) == t.bytes);
    if (info.framesAt) PutBE32(f + info.framesAt, t.audioFrames);
    if (info.bytesAt) PutBE32(f + info.bytesAt, static_cast<uint32_t>(t.bytes));
    // The seek table: entry i is where the audio i percent in begins, in
    // 256ths of the bytes.  An encoder's own table is kept while the frames
    // are the ones it was made for.
    if (info.tocAt && t.frameOffsets && t.audioFrames > 0 && t.bytes > 0 && !(sameCounts && t.framesAsEncoded)) {
        for (size_t i = 0; i < kTocEntries; ++i) {
            const uint64_t frame = uint64_t{t.audioFrames} * i / kTocEntries;
            f[info.tocAt + i] = static_cast<uint8_t>(std::min<uint64_t>(255, OffsetOf(t, frame) * 256 / t.bytes));
        }
    }
    if (info.lameAt) {
        // Twelve bits of encoder delay, then twelve of padding.
        uint8_t* ends = f + info.lameAt + kLameDelayPaddingAt;
        if (!t.startAsEncoded) {
            ends[0] = 0;
            ends[1] &= 0x0F;
        }
        if (!t.endAsEncoded) {
            ends[1] &= 0xF0;
            ends[2] = 0;
        }
        PutBE32(f + info.lameAt + kLameLengthAt, static_cast<uint32_t>(t.bytes));
        PutBE16(f + info.lameAt + kLameAudioCrcAt, t.audioCrc);
        PutBE16(f + info.lameAt + kLameTagCrcAt, InfoCrc(f, info.lameAt + kLameTagCrcAt));
    }
}

void RewriteVbri(uint8_t* f, const InfoFrame& info, const InfoTotals& t) {
    const size_t at = info.tagOffset;
    const bool sameCounts = GetBE32(f + at + 10) == t.bytes && GetBE32(f + at + 14) == t.audioFrames;
    PutBE32(f + at + 10, static_cast<uint32_t>(t.bytes));
    PutBE32(f + at + 14, t.audioFrames);
    if (info.tableEntries == 0 || !t.frameOffsets || (sameCounts && t.framesAsEncoded)) return;
    // Entry k holds the bytes of `perEntry` frames, divided by the scale;
    // the scale grows when a block would not fit in an entry.
    const uint32_t n = info.tableEntries;
    const uint64_t perEntry = std::clamp<uint64_t>((uint64_t{t.audioFrames} + n - 1) / n, 1, 0xFFFF);
    auto blockBytes = [&](uint32_t k) {
        const uint64_t a = std::min<uint64_t>(k * perEntry, t.audioFrames);
        const uint64_t b = std::min<uint64_t>((k + 1) * perEntry, t.audioFrames);
        return (b < t.audioFrames ? OffsetOf(t, b) : t.bytes) - (a < t.audioFrames ? OffsetOf(t, a) : t.bytes);
    };
    uint64_t largest = 0;
    for (uint32_t k = 0; k < n; ++k) largest = std::max(largest, blockBytes(k));
    const uint64_t entryMax = info.entryBytes == 4 ? 0xFFFFFFFFull : (1ull << (8 * info.entryBytes)) - 1;
    uint64_t scale = std::max<uint64_t>(GetBE16(f + at + 20), 1);
    scale = std::max(scale, (largest + entryMax - 1) / entryMax);
    if (scale > 0xFFFF) return;  // cannot be told in this table
    PutBE16(f + at + 20, static_cast<uint16_t>(scale));
    PutBE16(f + at + 24, static_cast<uint16_t>(perEntry));
    for (uint32_t k = 0; k < n; ++k)
        PutBE(f + info.tableAt + size_t{k} * info.entryBytes, static_cast<uint32_t>(blockBytes(k) / scale),
              info.entryBytes);
}

}  // namespace

std::optional<InfoFrame> FindInfoFrame(const uint8_t* frame, size_t bytes, const bitstream::FrameHeader& h) {
    if (h.layer != bitstream::kLayerIII) return std::nullopt;
    const size_t side = bitstream::SideInfoBits(h) / 8u;
    const size_t header = h.protectionBit == 0 ? 6 : 4;
    if (auto x = FindXing(frame, bytes, header + side)) return x;
    if (header != 4)
        if (auto x = FindXing(frame, bytes, 4 + side)) return x;
    return FindVbri(frame, bytes);
}

void RewriteInfoFrame(uint8_t* frame, size_t, const InfoFrame& info, const InfoTotals& totals) {
    if (info.kind == InfoFrameKind::Xing)
        RewriteXing(frame, info, totals);
    else
        RewriteVbri(frame, info, totals);
}

}  // namespace miravel
