#include "bitstream/bitstream_parser.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace miravel::bitstream {
namespace {

constexpr unsigned kSyncPattern = 0x7FF;
constexpr unsigned kSyncBits = 11;

int64_t AvailableBits(const BitstreamParser& p) {
    return static_cast<int64_t>(p.loadedBits - p.bitPosition) + p.reader.bitsLeft;
}

// Up to 64 bits starting at bit `bit` of `src`, left-aligned.  Reads nine
// bytes from the byte holding that bit (buffers are padded for it).
uint64_t Window64(const uint8_t* src, unsigned bit) {
    const uint8_t* b = src + (bit >> 3);
    uint64_t w;
    std::memcpy(&w, b, 8);
    w = __builtin_bswap64(w);
    const unsigned shift = bit & 7u;
    if (shift) w = (w << shift) | (b[8] >> (8u - shift));
    return w;
}

// `n` bits at `offset` from the top of a left-aligned window.
inline uint16_t Field(uint64_t w, unsigned offset, unsigned n) {
    return static_cast<uint16_t>((w << offset) >> (64u - n));
}

// Reads the Layer III side information of the frame whose first bit is bit
// `startBit` of `src` and whose header is `h`.  Each granule and channel
// record (59 bits for MPEG-1, 63 otherwise) is taken from one 64-bit window.
void ReadSideInfo(const uint8_t* src, unsigned startBit, const FrameHeader& h, Layer3SideInfo& si) {
    const bool lsf = h.id == 0;
    const unsigned channels = ChannelCount(h);
    const unsigned granules = GranuleCount(h);
    unsigned bit = startBit + h.headerBits;
    uint64_t w = Window64(src, bit);
    const unsigned mdbBits = lsf ? 8u : 9u;
    const unsigned privBits = lsf ? (channels == 1 ? 1u : 2u) : (channels == 1 ? 5u : 3u);
    si.mainDataBegin = Field(w, 0, mdbBits);
    si.privateBits = Field(w, mdbBits, privBits);
    unsigned at = mdbBits + privBits;
    for (unsigned ch = 0; ch < 2; ++ch) {
        for (unsigned band = 0; band < 4; ++band)
            si.channel[ch].scfsi[band] = (!lsf && ch < channels) ? Field(w, at + ch * 4 + band, 1) : 0;
    }
    if (!lsf) at += 4 * channels;
    bit += at;
    if (channels == 1) si.channel[1] = Layer3ChannelInfo{};
    if (granules == 1) {
        si.channel[0].granule[1] = GranuleChannelInfo{};
        si.channel[1].granule[1] = GranuleChannelInfo{};
    }
    const unsigned sfcBits = lsf ? 9u : 4u;
    for (unsigned gr = 0; gr < granules; ++gr) {
        for (unsigned ch = 0; ch < channels; ++ch) {
            GranuleChannelInfo& g = si.channel[ch].granule[gr];
            w = Window64(src, bit);
            g.part2_3Length = Field(w, 0, 12);
            g.bigValues = Field(w, 12, 9);
            g.globalGain = Field(w, 21, 8);
            g.scalefacCompress = Field(w, 29, sfcBits);
            unsigned o = 29 + sfcBits;
            g.windowSwitchingFlag = Field(w, o, 1);
            ++o;
            if (g.windowSwitchingFlag) {
                g.blockType = Field(w, o, 2);
                g.mixedBlockFlag = Field(w, o + 2, 1);
                g.tableSelect[0] = Field(w, o + 3, 5);
                g.tableSelect[1] = Field(w, o + 8, 5);
                g.tableSelect[2] = 0;
                g.subblockGain[0] = Field(w, o + 13, 3);
                g.subblockGain[1] = Field(w, o + 16, 3);
                g.subblockGain[2] = Field(w, o + 19, 3);
                g.region0Count = 0;
                g.region1Count = 0;
            } else {
                g.blockType = 0;
                g.mixedBlockFlag = 0;
                g.tableSelect[0] = Field(w, o, 5);
                g.tableSelect[1] = Field(w, o + 5, 5);
                g.tableSelect[2] = Field(w, o + 10, 5);
                g.subblockGain[0] = g.subblockGain[1] = g.subblockGain[2] = 0;
                g.region0Count = Field(w, o + 15, 4);
                g.region1Count = Field(w, o + 19, 3);
            }
            o += 22;
            if (!lsf) {
                g.preflag = Field(w, o, 1);
                ++o;
            } else {
                g.preflag = 0;
            }
            g.scalefacScale = Field(w, o, 1);
            g.count1TableSelect = Field(w, o + 1, 1);
            bit += o + 2;
        }
    }
}

// Reads mainDataBegin and the globalGain of every granule and channel of
// the Layer III frame whose first bit is bit `startBit` of `src`: each
// granule and channel record has a fixed length, with its globalGain 21 bits
// into it.
void ReadGains(const uint8_t* src, unsigned startBit, const FrameHeader& h, Layer3SideInfo& si) {
    const bool lsf = h.id == 0;
    const unsigned channels = ChannelCount(h);
    const unsigned granules = GranuleCount(h);
    unsigned bit = startBit + h.headerBits;
    const unsigned mdbBits = lsf ? 8u : 9u;
    si.mainDataBegin = Field(Window64(src, bit), 0, mdbBits);
    // mainDataBegin, private bits and (MPEG-1) the scfsi bits.
    bit += lsf ? (channels == 1 ? 9u : 10u) : (channels == 1 ? 18u : 20u);
    const unsigned record = lsf ? 63u : 59u;
    for (unsigned gr = 0; gr < granules; ++gr) {
        for (unsigned ch = 0; ch < channels; ++ch) {
            si.channel[ch].granule[gr].globalGain = Field(Window64(src, bit), 21, 8);
            bit += record;
        }
    }
}

// Sync search from the reader's position.  Returns true with the reader
// at a candidate sync (the 11 sync bits not consumed), or false when the
// buffered data ran out; either way bitPosition has moved by the bits passed.
bool FindSync(BitstreamParser& p, uint64_t limit) {
    RingBitReader& r = p.reader;
    uint64_t passed = 0;
    unsigned window = r.GetBits(kSyncBits);
    for (;;) {
        if (window == kSyncPattern) {
            // A run of 0xFF bytes is not a sync: reject a window followed by
            // eight more ones.
            const unsigned next = r.GetBits(8);
            r.RewindBits(8);
            if (next != 0xFF) break;
        }
        if (passed >= limit) {
            p.bitPosition += passed;
            r.RewindBits(kSyncBits);
            return false;
        }
        window = ((window << 1) & kSyncPattern) | r.GetBit();
        ++passed;
    }
    p.bitPosition += passed;
    r.RewindBits(kSyncBits);
    return true;
}

// Splits and validates a header word.  Consecutive frames mostly share
// their header word, so the last result is kept.
void DecodeHeaderWord(BitstreamParser& p, uint32_t word, FrameHeader& h) {
    if (word != p.lastHeaderWord || p.lastHeader.sync != kSyncPattern) {
        FrameHeader fresh;
        SplitHeaderWord(word, fresh);
        fresh.headerBits = fresh.protectionBit == 0 ? 48 : 32;
        fresh.frameBits = ValidateHeader(fresh).value_or(0);
        p.lastHeaderWord = word;
        p.lastHeader = fresh;
    }
    h = p.lastHeader;
}

// The common case, a frame starting on a byte boundary right where the
// reader stands: reads its header straight from the ring.  Returns false,
// with nothing consumed, when the bit-level search has to run.  Requires at
// least 64 buffered bits ahead of the reader.
bool ReadAlignedHeader(BitstreamParser& p, FrameHeader& h) {
    const RingBitReader& r = p.reader;
    if (r.bitsLeft != 8) return false;
    const size_t at = static_cast<size_t>(r.cur - p.ring);
    if (at + 6 > p.ringSize) return false;
    uint32_t word;
    std::memcpy(&word, r.cur, 4);
    word = __builtin_bswap32(word);
    // Eleven sync bits, not followed by eight more ones.
    if ((word >> 21) != kSyncPattern || ((word >> 13) & 0xFFu) == 0xFFu) return false;
    DecodeHeaderWord(p, word, h);
    h.crc = h.protectionBit == 0 ? static_cast<uint16_t>((r.cur[4] << 8) | r.cur[5]) : 0;
    return true;
}

// Passes over a candidate that is not a frame: one bit on.
int SkipCandidate(BitstreamParser& p) {
    p.reader.SkipBits(1);
    p.bitPosition += 1;
    p.confirmedFrames = 0;
    return NoFrame;
}

// The header `bits` after the reader's position, or an invalid header.
FrameHeader HeaderAt(const BitstreamParser& p, uint32_t bits) {
    RingBitReader r = p.reader;
    r.SkipBits(bits);
    const uint32_t word = (r.GetBits(16) << 16) | r.GetBits(16);
    FrameHeader h;
    if ((word >> 21) == kSyncPattern) {
        SplitHeaderWord(word, h);
        h.frameBits = ValidateHeader(h).value_or(0);
    }
    return h;
}

bool SameKind(const FrameHeader& a, const FrameHeader& b) {
    return b.frameBits != 0 && a.id == b.id && a.syncBit12 == b.syncBit12 && a.layer == b.layer &&
           a.samplingIndex == b.samplingIndex;
}

enum class Followed { Yes, No, NotYetKnown };

// Whether the candidate `h` at the reader is followed by a frame header of
// its kind, and that one by another.  The answer depends on the file's
// contents alone, not on how much of it the ring holds: what is not loaded
// yet is waited for, except that the second header is not asked for when
// the two frames are longer than Fill reads ahead (large Layer II frames).
// A frame that ends where the file ends counts as followed.
Followed LookAhead(const BitstreamParser& p, const FrameHeader& h, int64_t availableFromStart) {
    const int64_t first = h.frameBits;
    if (availableFromStart < first + 32) return p.atEnd ? Followed::Yes : Followed::NotYetKnown;
    const FrameHeader next = HeaderAt(p, h.frameBits);
    if (!SameKind(h, next)) return Followed::No;
    const int64_t second = first + next.frameBits;
    if (second + 32 > kReadAheadBits) return Followed::Yes;
    if (availableFromStart < second + 32) return p.atEnd ? Followed::Yes : Followed::NotYetKnown;
    return SameKind(h, HeaderAt(p, static_cast<uint32_t>(second))) ? Followed::Yes : Followed::No;
}

}  // namespace

BitstreamParser* Create(uint16_t ringSize) {
    const uint16_t size = std::clamp(ringSize, kMinRingSize, kMaxRingSize);
    auto* p = new (std::nothrow) BitstreamParser;
    if (!p) return nullptr;
    p->ring = new (std::nothrow) uint8_t[size + kBufferPadding]();
    p->linear = new (std::nothrow) uint8_t[kLinearBufferSize + kBufferPadding]();
    if (!p->ring || !p->linear) {
        Destroy(p);
        return nullptr;
    }
    p->ringSize = size;
    p->reader.Init(p->ring, p->ring + size - 1);
    p->frameStartReader = p->reader;
    return p;
}

void Destroy(BitstreamParser* parser) {
    if (!parser) return;
    delete[] parser->ring;
    delete[] parser->linear;
    delete parser;
}

int64_t SeekFile(FileHandle file, int64_t offset, SeekOrigin origin) { return SeekTo(file, offset, origin); }

void Reposition(BitstreamParser* p, FileHandle file, int64_t byteOffset) {
    p->lsfMode = 0;
    p->framesInSequence = 0;
    p->confirmedFrames = 0;
    p->lastFramePosition = 0;
    p->expectedPosition = 0;
    int64_t pos = SeekFile(file, std::max<int64_t>(byteOffset, 0), SeekOrigin::Begin);
    if (pos < 0) pos = std::max<int64_t>(byteOffset, 0);
    p->bitPosition = p->loadedBits = p->validFromBits = static_cast<uint64_t>(pos) * 8u;
    p->trustedPosition = p->bitPosition;
    p->atEnd = false;
    p->writePtr = p->reader.cur;
    p->reader.bitsLeft = 8;
    p->reader.counter = 0;
    p->reader.Refresh();
}

namespace {

// Fill's work; `read(buffer, count, buffer2, count2)` reads like ReadFileInto.
template <typename ReadFn>
int FillFrom(BitstreamParser* p, ReadFn&& read) {
    const size_t ringSize = p->ringSize;
    size_t writeAt = 0;
    size_t count = ringSize;  // first fill: the whole ring
    size_t wrapCount = 0;     // a second piece from the ring's first byte
    if (p->writePtr) {
        if (p->loadedBits >= p->bitPosition + kReadAheadBits) return 0;
        writeAt = static_cast<size_t>(p->writePtr - p->ring);
        const size_t readAt = static_cast<size_t>(p->reader.cur - p->ring);
        // Keep the last kKeepBehindBytes consumed bytes: they hold the frame a
        // caller is about to write or play.
        const size_t limit = (readAt + ringSize - kKeepBehindBytes) % ringSize;
        if (limit >= writeAt) {
            count = limit - writeAt;
        } else {
            count = ringSize - writeAt;
            wrapCount = limit;
        }
    }
    if (count == 0) return 0;
    // Both free pieces in one system call when the free region wraps.
    const int64_t n = read(p->ring + writeAt, count, p->ring, wrapCount);
    if (n == 0 && !p->atEnd) {
        // The end of the file: the buffered data is all there is, which
        // NextFrame now takes into account; report it as progress once.
        p->atEnd = true;
        return 1;
    }
    if (n <= 0) return 0;
    writeAt = (writeAt + static_cast<size_t>(n)) % ringSize;
    p->writePtr = p->ring + writeAt;
    p->loadedBits += static_cast<uint64_t>(n) * 8u;
    const uint64_t ringBits = static_cast<uint64_t>(ringSize) * 8u;
    if (p->loadedBits > ringBits) p->validFromBits = std::max(p->validFromBits, p->loadedBits - ringBits);
    return 1;
}

}  // namespace

int Fill(BitstreamParser* p, FileHandle file) {
    return FillFrom(p, [file](void* a, size_t n, void* b, size_t n2) { return ReadFileInto(file, a, n, b, n2); });
}

int Fill(BitstreamParser* p, ReadAheadFile& file) {
    return FillFrom(p, [&file](void* a, size_t n, void* b, size_t n2) { return file.Read(a, n, b, n2); });
}

int NextFrame(BitstreamParser* p) {
    RingBitReader& r = p->reader;
    r.Refresh();
    if (!p->writePtr) return NeedData;

    const int64_t available = AvailableBits(*p) - 16;
    if (available <= 63) return NeedData;

    // Decode the candidate header; `h` becomes the parser's header only when
    // a frame is handed out.
    FrameHeader h;
    if (!ReadAlignedHeader(*p, h)) {
        if (!FindSync(*p, static_cast<uint64_t>(available - 63))) return NeedData;
        const uint32_t word = (r.GetBits(16) << 16) | r.GetBits(16);
        DecodeHeaderWord(*p, word, h);
        h.crc = h.protectionBit == 0 ? static_cast<uint16_t>(r.GetBits(16)) : 0;
        r.RewindBits(h.headerBits);
    }

    if (h.frameBits == 0) return SkipCandidate(*p);

    if (p->framesInSequence > 0 && p->bitPosition != p->expectedPosition) {
        // Sync lost: the last frame may have been a false sync hiding real
        // frames, so the search goes back to one bit after its start.  This
        // is checked before waiting for the rest of the candidate, while the
        // ring still holds that position.  When it no longer does (a long
        // run of junk was searched through), the search restarts at this
        // candidate instead.
        const uint64_t restart = p->lastFramePosition + 1;
        if (restart >= p->validFromBits && restart < p->bitPosition) {
            r.RewindBits(static_cast<uint32_t>(p->bitPosition - restart));
            p->bitPosition = restart;
        }
        p->framesInSequence = 0;
        p->confirmedFrames = 0;
        return NoFrame;
    }

    // Bits loaded from the candidate's first bit on; the byte holding a
    // frame's last bit is always loaded whole.
    const auto availableFromStart = static_cast<int64_t>(p->loadedBits - p->bitPosition);
    if (availableFromStart < h.frameBits) {
        // At the end of the file the frame can never be completed: a false
        // header, passed over like an invalid one.
        if (!p->atEnd) return NeedData;
        return SkipCandidate(*p);
    }

    // A frame that neither continues the current run nor starts where
    // reading was positioned must be followed by frames of its kind;
    // otherwise it is a false sync in junk or inside another frame, and
    // handing it out would hide the real frames it covers.
    if (p->bitPosition != p->expectedPosition && p->bitPosition != p->trustedPosition) {
        switch (LookAhead(*p, h, availableFromStart)) {
            case Followed::Yes: break;
            case Followed::No: return SkipCandidate(*p);
            case Followed::NotYetKnown: return NeedData;
        }
    }

    p->header = h;
    p->sampleRate = SamplingRateHz(h);
    p->bitrateKbps = static_cast<uint16_t>(BitrateKbps(h).value_or(0));
    p->mode = h.mode;
    p->frameFirstByte = r.cur;

    if (h.layer == kLayerIII) {
        p->lsfMode = h.id == 0 ? 1 : 0;
        const size_t firstIndex = static_cast<size_t>(r.cur - p->ring);
        const size_t frameBytes = h.frameBits / 8u + 1u;
        const uint8_t* src = r.cur;
        if (firstIndex + frameBytes > p->ringSize) {
            const size_t head = p->ringSize - firstIndex;
            std::memcpy(p->linear, r.cur, head);
            std::memcpy(p->linear + head, p->ring, frameBytes - head);
            src = p->linear;
        }
        if (p->gainsOnly)
            ReadGains(src, 8u - r.bitsLeft, h, p->sideInfo);
        else
            ReadSideInfo(src, 8u - r.bitsLeft, h, p->sideInfo);
    }

    p->frameStartReader = r;
    r.SkipBits(h.frameBits);
    // The byte after the frame; for a frame that does not start on a byte
    // boundary, the byte after the one holding its last bit.
    p->frameEndByte = r.cur;
    if (r.bitsLeft != 8) p->frameEndByte = r.cur == r.last ? r.first : r.cur + 1;

    p->framesInSequence += 1;
    p->lastFramePosition = p->bitPosition;
    if (p->bitPosition == p->expectedPosition) p->confirmedFrames += 1;
    p->bitPosition += h.frameBits;
    p->expectedPosition = p->bitPosition;
    return FrameReady;
}

unsigned CopyFrameBytes(const BitstreamParser* p, uint8_t* out) {
    const uint8_t* first = p->frameFirstByte;
    const uint8_t* end = p->frameEndByte;
    if (!first || !end) return 0;
    if (first < end) {
        const auto n = static_cast<unsigned>(end - first);
        std::memcpy(out, first, n);
        return n;
    }
    const auto head = static_cast<unsigned>(p->ring + p->ringSize - first);
    const auto tail = static_cast<unsigned>(end - p->ring);
    std::memcpy(out, first, head);
    std::memcpy(out + head, p->ring, tail);
    return head + tail;
}

}  // namespace miravel::bitstream
