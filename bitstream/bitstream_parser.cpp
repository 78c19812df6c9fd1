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

// Reads the Layer III side information of the frame whose first bit is bit
// `startBit` of `src` and whose header is `h`.
void ReadSideInfo(const uint8_t* src, unsigned startBit, const FrameHeader& h, Layer3SideInfo& si) {
    const bool lsf = h.id == 0;
    const unsigned channels = ChannelCount(h);
    const unsigned granules = GranuleCount(h);
    LinearBitReader r{src, startBit + h.headerBits};
    si = Layer3SideInfo{};
    si.mainDataBegin = static_cast<uint16_t>(r.GetBits(lsf ? 8 : 9));
    si.privateBits = static_cast<uint16_t>(r.GetBits(lsf ? (channels == 1 ? 1 : 2) : (channels == 1 ? 5 : 3)));
    if (!lsf) {
        for (unsigned ch = 0; ch < channels; ++ch)
            for (uint16_t& s : si.channel[ch].scfsi) s = static_cast<uint16_t>(r.GetBits(1));
    }
    for (unsigned gr = 0; gr < granules; ++gr) {
        for (unsigned ch = 0; ch < channels; ++ch) {
            GranuleChannelInfo& g = si.channel[ch].granule[gr];
            g.part2_3Length = static_cast<uint16_t>(r.GetBits(12));
            g.bigValues = static_cast<uint16_t>(r.GetBits(9));
            g.globalGain = static_cast<uint16_t>(r.GetBits(8));
            g.scalefacCompress = static_cast<uint16_t>(r.GetBits(lsf ? 9 : 4));
            g.windowSwitchingFlag = static_cast<uint16_t>(r.GetBits(1));
            if (g.windowSwitchingFlag) {
                g.blockType = static_cast<uint16_t>(r.GetBits(2));
                g.mixedBlockFlag = static_cast<uint16_t>(r.GetBits(1));
                g.tableSelect[0] = static_cast<uint16_t>(r.GetBits(5));
                g.tableSelect[1] = static_cast<uint16_t>(r.GetBits(5));
                for (uint16_t& s : g.subblockGain) s = static_cast<uint16_t>(r.GetBits(3));
            } else {
                for (uint16_t& t : g.tableSelect) t = static_cast<uint16_t>(r.GetBits(5));
                g.region0Count = static_cast<uint16_t>(r.GetBits(4));
                g.region1Count = static_cast<uint16_t>(r.GetBits(3));
            }
            if (!lsf) g.preflag = static_cast<uint16_t>(r.GetBits(1));
            g.scalefacScale = static_cast<uint16_t>(r.GetBits(1));
            g.count1TableSelect = static_cast<uint16_t>(r.GetBits(1));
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
    p->writePtr = p->reader.cur;
    p->reader.bitsLeft = 8;
    p->reader.counter = 0;
    p->reader.Refresh();
}

int Fill(BitstreamParser* p, FileHandle file) {
    const size_t ringSize = p->ringSize;
    size_t writeAt;
    size_t count;
    if (!p->writePtr) {
        writeAt = 0;
        count = ringSize;
    } else {
        if (p->loadedBits >= p->bitPosition + kReadAheadBits) return 0;
        writeAt = static_cast<size_t>(p->writePtr - p->ring);
        const size_t readAt = static_cast<size_t>(p->reader.cur - p->ring);
        // Keep the last kKeepBehindBytes consumed bytes: they hold the frame a
        // caller is about to write or play.
        const size_t limit = (readAt + ringSize - kKeepBehindBytes) % ringSize;
        count = limit >= writeAt ? limit - writeAt : ringSize - writeAt;
    }
    if (count == 0) return 0;
    const int64_t n = ReadFile(file, p->ring + writeAt, count);
    if (n <= 0) return 0;
    writeAt += static_cast<size_t>(n);
    if (writeAt == ringSize) writeAt = 0;
    p->writePtr = p->ring + writeAt;
    p->loadedBits += static_cast<uint64_t>(n) * 8u;
    const uint64_t ringBits = static_cast<uint64_t>(ringSize) * 8u;
    if (p->loadedBits > ringBits) p->validFromBits = std::max(p->validFromBits, p->loadedBits - ringBits);
    return 1;
}

int NextFrame(BitstreamParser* p) {
    RingBitReader& r = p->reader;
    r.Refresh();
    if (!p->writePtr) return NeedData;

    const int64_t available = AvailableBits(*p) - 16;
    if (available <= 63) return NeedData;
    if (!FindSync(*p, static_cast<uint64_t>(available - 63))) return NeedData;

    // Decode the candidate header; `h` becomes the parser's header only when
    // a frame is handed out.
    FrameHeader h;
    const uint16_t counterAtStart = r.counter;
    const uint32_t word = (r.GetBits(16) << 16) | r.GetBits(16);
    SplitHeaderWord(word, h);
    h.crc = h.protectionBit == 0 ? static_cast<uint16_t>(r.GetBits(16)) : 0;
    h.frameBits = ValidateHeader(h);
    h.headerBits = static_cast<uint16_t>(r.counter - counterAtStart);
    r.RewindBits(h.headerBits);

    if (h.frameBits == 0) {
        r.SkipBits(1);
        p->bitPosition += 1;
        p->confirmedFrames = 0;
        return NoFrame;
    }
    if (AvailableBits(*p) - 8 < h.frameBits) return NeedData;

    if (p->framesInSequence > 0 && p->bitPosition != p->expectedPosition) {
        // Sync lost: search again from one bit after the last frame's start,
        // which may have been a false sync hiding real frames.  When the
        // ring no longer holds that position (a long run of junk was
        // searched through), the search restarts at this candidate instead.
        const uint64_t restart = p->lastFramePosition + 1;
        if (restart >= p->validFromBits && restart < p->bitPosition) {
            r.RewindBits(static_cast<uint32_t>(p->bitPosition - restart));
            p->bitPosition = restart;
        }
        p->framesInSequence = 0;
        p->confirmedFrames = 0;
        return NoFrame;
    }

    p->header = h;
    p->sampleRate = SamplingRateHz(h);
    p->bitrateKbps = static_cast<uint16_t>(BitrateKbps(h));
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
