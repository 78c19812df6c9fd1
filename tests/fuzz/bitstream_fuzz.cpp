// libFuzzer target for the bitstream parser and the in-place frame rewrite.
//
// The input drives the parser the way the editor does: the stream bytes go
// into an in-memory file (memfd) so that Fill reads them through a real
// descriptor; NextFrame and Fill run in the usual loop; every Layer III frame
// handed out gets a new level (ApplyTargetGain, WriteGlobalGains, RenewCrc)
// and is copied out with CopyFrameBytes.
//
// Input layout: a knob header of kKnobBytes bytes, then the stream payload.
//   [0..1]  ring size, mapped onto 8000..60000
//   [2]     flags (see kFlag*)
//   [3]     how many times the payload is repeated (1..64), so that a tiny
//           input still makes a stream long enough to wrap around the ring
//   [4..5]  reposition offset, as a fraction of the stream length (+64 bytes,
//           so that it is sometimes past the end)
//   [6]     frames handed out before the mid-stream reposition
//   [7]     constant target level
//   [8..9]  seed of the per-frame target sequence
//
// What is checked, besides the sanitizers:
//   - the parser's positions: the reader stays within the loaded data and
//     within what the ring still holds, never goes back before the last
//     reposition, and its place in the ring agrees with bitPosition;
//   - every frame handed out lies within the loaded data, starts after the
//     previous one, has the header and side information that its bytes
//     carry (parsed here independently), and CopyFrameBytes returns exactly
//     the stream's bytes (with earlier rewrites) of the right length;
//   - the gain change gives the target level by a uniform shift, and the
//     rewrite touches only the globalGain and CRC bits, which read back as
//     written; the renewed CRC matches ComputeCrc and an independent CRC;
//   - a frame handed out is still intact in the ring when the next one,
//     starting right where it ended, is handed out (callers copy or decode
//     it one step later; after junk they must copy it out themselves);
//   - the loop ends, and only at the end of the file: too many calls without
//     progress, Fill refusing data that NextFrame waits for, or a whole frame
//     continuing the run left out at the end is reported.
//
// A violated check prints what failed and aborts, which libFuzzer reports
// as a crash and saves the input.  MIRAVEL_FUZZ_TOLERATE (a comma-separated
// list of check names printed in the failure message) lets a known, already
// reported fault pass so that fuzzing can look for others meanwhile.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#define MIRAVEL_FUZZ_TARGET "bitstream_fuzz"
#include "tests/fuzz/fuzz_check.h"

#include "bitstream/bitstream_parser.h"
#include "bitstream/frame_level.h"

using namespace miravel::bitstream;

namespace {

constexpr size_t kKnobBytes = 10;
constexpr size_t kMaxStreamBytes = 128 * 1024;  // more than twice the largest ring
constexpr unsigned kCopyCapacity = 4096;  // larger than any frame; the size contract is checked explicitly

constexpr uint8_t kFlagStartAtOffset = 1u << 0;   // Reposition before the first Fill
constexpr uint8_t kFlagRepositionMid = 1u << 1;   // Reposition after some frames
constexpr uint8_t kFlagResetSequence = 1u << 2;   // the caller clears framesInSequence after each frame
constexpr uint8_t kFlagSecondReposition = 1u << 3;
constexpr unsigned kTargetModeShift = 4;          // bits 4..5: how targets are chosen
constexpr uint8_t kFlagGainsOnly = 1u << 6;       // the parser reads only the gains of the side information

using ::miravel::fuzz::Fail;
using ::miravel::fuzz::Tolerated;

using u64 = unsigned long long;

// MSB-first bit access to a linear byte array.
unsigned BitsAt(const uint8_t* b, uint64_t bit, unsigned n) {
    unsigned v = 0;
    for (unsigned i = 0; i < n; ++i, ++bit) v = (v << 1) | ((b[bit >> 3] >> (7 - (bit & 7))) & 1u);
    return v;
}

// CRC-16, polynomial 0x8005, MSB first, initial value 0xFFFF, computed bit by
// bit without the library's helpers.
uint16_t Crc16Bits(uint16_t crc, const uint8_t* b, uint64_t bit, unsigned n) {
    for (unsigned i = 0; i < n; ++i, ++bit) {
        const unsigned in = (b[bit >> 3] >> (7 - (bit & 7))) & 1u;
        const bool flip = ((crc >> 15) & 1u) != in;
        crc = static_cast<uint16_t>(crc << 1);
        if (flip) crc ^= 0x8005;
    }
    return crc;
}

// Layer III side-information layout, as offsets from the frame's first bit.
struct SideLayout {
    bool lsf;
    unsigned channels, granules;
    unsigned sideStart;   // first bit after header (and CRC)
    unsigned blockStart;  // first bit of the first granule/channel block
    unsigned blockBits;   // bits per granule/channel block
};

SideLayout LayoutOf(const FrameHeader& h) {
    SideLayout s{};
    s.lsf = h.id == 0;
    s.channels = h.mode == 3 ? 1 : 2;
    s.granules = s.lsf ? 1 : 2;
    s.sideStart = h.protectionBit == 0 ? 48 : 32;
    const unsigned mdb = s.lsf ? 8 : 9;
    const unsigned priv = s.lsf ? (s.channels == 1 ? 1 : 2) : (s.channels == 1 ? 5 : 3);
    const unsigned scfsi = s.lsf ? 0 : 4 * s.channels;
    s.blockStart = s.sideStart + mdb + priv + scfsi;
    s.blockBits = s.lsf ? 63 : 59;
    return s;
}

// Offset of the globalGain field of block gr/ch (bitstream order is granule-major).
unsigned GainOffset(const SideLayout& s, unsigned gr, unsigned ch) {
    return s.blockStart + (gr * s.channels + ch) * s.blockBits + 21;
}

// Parses the side information of the frame whose first bit is `bit` of `b`.
Layer3SideInfo ParseSideInfo(const uint8_t* b, uint64_t bit, const FrameHeader& h) {
    const SideLayout s = LayoutOf(h);
    Layer3SideInfo si{};
    uint64_t pos = bit + s.sideStart;
    auto take = [&](unsigned n) {
        const unsigned v = BitsAt(b, pos, n);
        pos += n;
        return static_cast<uint16_t>(v);
    };
    si.mainDataBegin = take(s.lsf ? 8 : 9);
    si.privateBits = take(s.lsf ? (s.channels == 1 ? 1 : 2) : (s.channels == 1 ? 5 : 3));
    if (!s.lsf)
        for (unsigned ch = 0; ch < s.channels; ++ch)
            for (uint16_t& v : si.channel[ch].scfsi) v = take(1);
    for (unsigned gr = 0; gr < s.granules; ++gr) {
        for (unsigned ch = 0; ch < s.channels; ++ch) {
            GranuleChannelInfo& g = si.channel[ch].granule[gr];
            g.part2_3Length = take(12);
            g.bigValues = take(9);
            g.globalGain = take(8);
            g.scalefacCompress = take(s.lsf ? 9 : 4);
            g.windowSwitchingFlag = take(1);
            if (g.windowSwitchingFlag) {
                g.blockType = take(2);
                g.mixedBlockFlag = take(1);
                g.tableSelect[0] = take(5);
                g.tableSelect[1] = take(5);
                for (uint16_t& v : g.subblockGain) v = take(3);
            } else {
                for (uint16_t& v : g.tableSelect) v = take(5);
                g.region0Count = take(4);
                g.region1Count = take(3);
            }
            if (!s.lsf) g.preflag = take(1);
            g.scalefacScale = take(1);
            g.count1TableSelect = take(1);
        }
    }
    return si;
}

bool SameGranule(const GranuleChannelInfo& a, const GranuleChannelInfo& b) {
    return a.part2_3Length == b.part2_3Length && a.bigValues == b.bigValues && a.globalGain == b.globalGain &&
           a.scalefacCompress == b.scalefacCompress && a.windowSwitchingFlag == b.windowSwitchingFlag &&
           a.blockType == b.blockType && a.mixedBlockFlag == b.mixedBlockFlag &&
           std::memcmp(a.tableSelect, b.tableSelect, sizeof a.tableSelect) == 0 &&
           std::memcmp(a.subblockGain, b.subblockGain, sizeof a.subblockGain) == 0 &&
           a.region0Count == b.region0Count && a.region1Count == b.region1Count && a.preflag == b.preflag &&
           a.scalefacScale == b.scalefacScale && a.count1TableSelect == b.count1TableSelect;
}

bool SameSideInfo(const Layer3SideInfo& a, const Layer3SideInfo& b) {
    if (a.mainDataBegin != b.mainDataBegin || a.privateBits != b.privateBits) return false;
    for (unsigned ch = 0; ch < 2; ++ch) {
        if (std::memcmp(a.channel[ch].scfsi, b.channel[ch].scfsi, sizeof a.channel[ch].scfsi) != 0) return false;
        for (unsigned gr = 0; gr < 2; ++gr)
            if (!SameGranule(a.channel[ch].granule[gr], b.channel[ch].granule[gr])) return false;
    }
    return true;
}

// mainDataBegin and the gains of the granules and channels `h` has.
bool SameGains(const Layer3SideInfo& a, const Layer3SideInfo& b, const FrameHeader& h) {
    if (a.mainDataBegin != b.mainDataBegin) return false;
    const unsigned granules = GranuleCount(h), channels = ChannelCount(h);
    for (unsigned gr = 0; gr < granules; ++gr)
        for (unsigned ch = 0; ch < channels; ++ch)
            if (a.channel[ch].granule[gr].globalGain != b.channel[ch].granule[gr].globalGain) return false;
    return true;
}

bool SameHeader(const FrameHeader& a, const FrameHeader& b) {
    return a.sync == b.sync && a.syncBit12 == b.syncBit12 && a.id == b.id && a.layer == b.layer &&
           a.protectionBit == b.protectionBit && a.bitrateIndex == b.bitrateIndex &&
           a.samplingIndex == b.samplingIndex && a.paddingBit == b.paddingBit && a.privateBit == b.privateBit &&
           a.mode == b.mode && a.modeExtension == b.modeExtension && a.copyright == b.copyright &&
           a.original == b.original && a.emphasis == b.emphasis;
}

// Per-frame target levels, including the edge values 0, 255, values above
// 255 and kTargetUnchanged.
struct Targets {
    unsigned mode;
    uint16_t constant;
    uint32_t state;
    unsigned index = 0;

    uint16_t Next() {
        static constexpr uint16_t kCycle[] = {0, kTargetUnchanged, 255, 256, 0xFFFE, 1, 128};
        switch (mode) {
            case 0: return constant;
            case 1: return kCycle[index++ % (sizeof kCycle / sizeof kCycle[0])];
            case 2: {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                const unsigned pick = state & 15u;
                if (pick == 0) return 0;
                if (pick == 1) return kTargetUnchanged;
                if (pick == 2) return 255;
                if (pick == 3) return static_cast<uint16_t>(256 + ((state >> 8) & 0x7FFF));
                return static_cast<uint16_t>((state >> 8) & 0xFF);
            }
            default: return kTargetUnchanged;
        }
    }
};

int StreamFile() {
    static const int fd = [] {
        const int f = memfd_create("bitstream_fuzz", MFD_CLOEXEC);
        if (f < 0) {
            std::perror("memfd_create");
            std::abort();
        }
        return f;
    }();
    return fd;
}

void LoadStream(int fd, const std::vector<uint8_t>& bytes) {
    // Written first and cut after, so the file keeps its pages between runs.
    if (pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()) ||
        ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 || lseek(fd, 0, SEEK_SET) != 0) {
        std::perror("bitstream_fuzz: preparing the memfd");
        std::abort();
    }
}

struct Harness {
    BitstreamParser* p = nullptr;
    int fd = -1;
    const std::vector<uint8_t>& original;
    std::vector<uint8_t> shadow;  // the stream with the rewrites made since the last reposition
    uint64_t totalBits = 0;
    uint64_t repoBits = 0;        // bit where the current range started
    size_t anchorIndex = 0;       // ring index of byte repoBits / 8
    bool framesSinceRepo = false;
    uint64_t prevFrameBit = 0;

    // Counts for MIRAVEL_FUZZ_VERBOSE, to see what an input exercises.
    unsigned frames = 0, layer3 = 0, wrapped = 0, rewritten = 0, protectedFrames = 0, unaligned = 0;

    // The frame handed out before, as it was left after its rewrite.
    bool havePrev = false;
    uint8_t* prevFirst = nullptr;
    uint8_t* prevEnd = nullptr;
    unsigned prevLen = 0;
    uint64_t prevBit = 0;
    uint64_t prevEndBit = 0;
    uint8_t prevBytes[kCopyCapacity];

    uint8_t before[kCopyCapacity];
    uint8_t after[kCopyCapacity];

    Harness(BitstreamParser* parser, int file, const std::vector<uint8_t>& data)
        : p(parser), fd(file), original(data), shadow(data), totalBits(uint64_t{data.size()} * 8u) {
        shadow.resize(data.size() + 8, 0);
    }

    void StartAt(int64_t offset) {
        Reposition(p, fd, offset);
        repoBits = uint64_t(offset < 0 ? 0 : offset) * 8u;
        anchorIndex = static_cast<size_t>(p->reader.cur - p->ring);
        if (!original.empty()) std::memcpy(shadow.data(), original.data(), original.size());
        framesSinceRepo = false;
        havePrev = false;
        CheckState("Reposition");
    }

    size_t RingIndexOfByte(uint64_t byte) const {
        return static_cast<size_t>((anchorIndex + (byte - repoBits / 8u)) % p->ringSize);
    }

    void CheckState(const char* after_call) {
        const uint64_t ringBits = uint64_t{p->ringSize} * 8u;
        CHECK("position", p->bitPosition <= p->loadedBits, "after %s: bitPosition %llu > loadedBits %llu", after_call,
              (u64)p->bitPosition, (u64)p->loadedBits);
        CHECK("position", p->bitPosition >= repoBits, "after %s: bitPosition %llu before the reposition point %llu",
              after_call, (u64)p->bitPosition, (u64)repoBits);
        CHECK("position", p->bitPosition >= p->validFromBits,
              "after %s: bitPosition %llu before the oldest bit the ring holds (%llu)", after_call, (u64)p->bitPosition,
              (u64)p->validFromBits);
        CHECK("position", p->loadedBits - p->validFromBits <= ringBits,
              "after %s: ring claims %llu valid bits, holds %llu", after_call, (u64)(p->loadedBits - p->validFromBits),
              (u64)ringBits);
        CHECK("position", p->loadedBits <= std::max(totalBits, repoBits),
              "after %s: loadedBits %llu beyond the %llu-bit stream", after_call, (u64)p->loadedBits, (u64)totalBits);
        CHECK("position", !framesSinceRepo || p->bitPosition > p->lastFramePosition,
              "after %s: bitPosition %llu at or before the last frame handed out (%llu)", after_call,
              (u64)p->bitPosition, (u64)p->lastFramePosition);
        const size_t readerIndex = static_cast<size_t>(p->reader.cur - p->ring);
        CHECK("reader", p->reader.cur >= p->ring && readerIndex < p->ringSize, "after %s: reader outside the ring",
              after_call);
        CHECK("reader",
              readerIndex == RingIndexOfByte(p->bitPosition / 8u) && p->reader.bitsLeft == 8u - p->bitPosition % 8u,
              "after %s: reader at ring byte %zu bit %u, bitPosition %llu says byte %zu bit %u", after_call, readerIndex,
              8u - p->reader.bitsLeft, (u64)p->bitPosition, RingIndexOfByte(p->bitPosition / 8u),
              unsigned(p->bitPosition % 8u));
    }

    // Copies a frame handed out earlier from where it lay in the ring.
    unsigned CopyPrevious(uint8_t* out) const {
        BitstreamParser view = *p;
        view.frameFirstByte = prevFirst;
        view.frameEndByte = prevEnd;
        return CopyFrameBytes(&view, out);
    }

    // Only for a frame followed directly by the next one (`nextBit` is where
    // the search ended): a caller that keeps a frame across junk copies it
    // out of the ring before calling Fill.
    void CheckPreviousIntact(const char* when, uint64_t nextBit) {
        if (!havePrev || nextBit != prevEndBit) return;
        uint8_t now[kCopyCapacity];
        const unsigned n = CopyPrevious(now);
        if (n != prevLen || std::memcmp(now, prevBytes, n) != 0) {
            unsigned firstDiff = 0;
            while (firstDiff < n && firstDiff < prevLen && now[firstDiff] == prevBytes[firstDiff]) ++firstDiff;
            CHECK("keep-behind", false,
                  "%s: the frame handed out at bit %llu (%u bytes) changed in the ring at its byte %u; "
                  "the reader is now at bit %llu, %llu bytes past the frame's start",
                  when, (u64)prevBit, prevLen, firstDiff, (u64)p->bitPosition,
                  (u64)(p->bitPosition / 8u - prevBit / 8u));
        }
    }

    void OnFrame(Targets& targets) {
        const FrameHeader ph = p->header;
        const uint64_t start = p->lastFramePosition;
        const unsigned startBit = static_cast<unsigned>(start % 8u);
        CheckPreviousIntact("next frame handed out", start);

        // Where the frame is.
        CHECK("frame", ph.frameBits > 0 && ph.frameBits % 8u == 0, "frameBits %u", ph.frameBits);
        CHECK("frame", !framesSinceRepo || start > prevFrameBit, "frame at bit %llu not after the previous one at %llu",
              (u64)start, (u64)prevFrameBit);
        CHECK("frame", start >= repoBits && start >= p->validFromBits,
              "frame at bit %llu before the range start %llu or the ring's oldest bit %llu", (u64)start, (u64)repoBits,
              (u64)p->validFromBits);
        CHECK("frame", start + ph.frameBits <= p->loadedBits && start + ph.frameBits <= totalBits,
              "frame at bit %llu of %u bits runs past the loaded data (%llu bits) or the stream (%llu bits)",
              (u64)start, ph.frameBits, (u64)p->loadedBits, (u64)totalBits);
        CHECK("frame", p->bitPosition == start + ph.frameBits, "bitPosition %llu is not the frame's end %llu",
              (u64)p->bitPosition, (u64)(start + ph.frameBits));
        CHECK("frame", p->frameFirstByte == p->ring + RingIndexOfByte(start / 8u),
              "frameFirstByte at ring byte %td, the frame starts at ring byte %zu", p->frameFirstByte - p->ring,
              RingIndexOfByte(start / 8u));
        CHECK("frame", p->frameStartReader.cur == p->frameFirstByte && p->frameStartReader.bitsLeft == 8u - startBit,
              "frameStartReader does not point at the frame's first bit");
        framesSinceRepo = true;
        prevFrameBit = start;
        ++frames;
        wrapped += p->frameEndByte <= p->frameFirstByte;
        unaligned += startBit != 0;
        protectedFrames += ph.protectionBit == 0;

        // What the frame's bytes say.
        FrameHeader fh{};
        SplitHeaderWord(BitsAt(shadow.data(), start, 16) << 16 | BitsAt(shadow.data(), start + 16, 16), fh);
        CHECK("header", SameHeader(fh, ph), "header fields differ from the bytes at bit %llu", (u64)start);
        CHECK("header", ph.headerBits == (ph.protectionBit == 0 ? 48u : 32u), "headerBits %u with protectionBit %u",
              ph.headerBits, ph.protectionBit);
        CHECK("header", ph.crc == (ph.protectionBit == 0 ? BitsAt(shadow.data(), start + 32, 16) : 0u),
              "crc field %04x differs from the bytes", ph.crc);
        CHECK("header", ph.frameBits == ValidateHeader(fh).value_or(0), "frameBits %u, the header gives %u",
              ph.frameBits, ValidateHeader(fh).value_or(0));
        CHECK("header", ph.layer == kLayerIII || ph.layer == kLayerII, "layer code %u handed out", ph.layer);

        // The copy, before any rewrite.
        const unsigned expectedLen = ph.frameBits / 8u + (startBit ? 1u : 0u);
        CHECK("copy-size", expectedLen <= kMaxFrameBytes + 1,
              "a %u-bit frame starting at bit %u of a byte takes %u bytes; CopyFrameBytes callers provide "
              "kMaxFrameBytes + 1 = %u",
              ph.frameBits, startBit, expectedLen, kMaxFrameBytes + 1);
        const unsigned n = CopyFrameBytes(p, before);
        CHECK("copy", n == expectedLen, "CopyFrameBytes gave %u bytes for a %u-bit frame at bit offset %u, expected %u",
              n, ph.frameBits, startBit, expectedLen);
        CHECK("copy", std::memcmp(before, shadow.data() + start / 8u, n) == 0,
              "copied bytes of the frame at bit %llu differ from the stream", (u64)start);

        if (ph.layer == kLayerIII) RewriteLayer3(targets, ph, start, n);

        // Keep the frame as left, to check that it stays intact in the ring.
        havePrev = true;
        prevFirst = p->frameFirstByte;
        prevEnd = p->frameEndByte;
        prevBit = start;
        prevEndBit = start + ph.frameBits;
        prevLen = CopyFrameBytes(p, prevBytes);
    }

    void RewriteLayer3(Targets& targets, const FrameHeader& ph, uint64_t start, unsigned n) {
        const unsigned startBit = static_cast<unsigned>(start % 8u);
        const Layer3SideInfo parsed = ParseSideInfo(shadow.data(), start, ph);
        CHECK("side-info", p->gainsOnly ? SameGains(parsed, p->sideInfo, ph) : SameSideInfo(parsed, p->sideInfo),
              "side information of the frame at bit %llu differs from its bytes (ring %u bytes, frame at ring byte %td)",
              (u64)start, p->ringSize, p->frameFirstByte - p->ring);

        FrameHeader h = ph;
        Layer3SideInfo si = p->sideInfo;
        const Layer3SideInfo old = si;
        const unsigned level = FrameLevel(h, si);
        const uint16_t target = targets.Next();
        const GainChange gc = ApplyTargetGain(h, si, target);
        const SideLayout s = LayoutOf(h);

        // The gain change.
        const unsigned goal = target == kTargetUnchanged ? level : (target > 255 ? 255u : target);
        CHECK("gain", gc.level == goal && FrameLevel(h, si) == goal, "target %u from level %u gave level %u / %u",
              target, level, gc.level, FrameLevel(h, si));
        bool anyChange = false;
        for (unsigned gr = 0; gr < s.granules; ++gr) {
            for (unsigned ch = 0; ch < s.channels; ++ch) {
                const int was = old.channel[ch].granule[gr].globalGain;
                const int now = si.channel[ch].granule[gr].globalGain;
                int want = was + static_cast<int>(goal) - static_cast<int>(level);
                want = want < 0 ? 0 : (want > 255 ? 255 : want);
                CHECK("gain", now == want, "gain %d shifted to %d, expected %d (level %u, target %u)", was, now, want,
                      level, target);
                anyChange |= now != was;
            }
        }
        CHECK("gain", gc.changed == anyChange, "changed flag %d, gains changed %d", gc.changed, anyChange);
        Layer3SideInfo rest = si;  // everything but the gains must be as it was
        for (unsigned gr = 0; gr < 2; ++gr)
            for (unsigned ch = 0; ch < 2; ++ch)
                rest.channel[ch].granule[gr].globalGain = old.channel[ch].granule[gr].globalGain;
        CHECK("gain", SameSideInfo(rest, old), "ApplyTargetGain changed more than globalGain");

        // The rewrite.
        ++layer3;
        rewritten += gc.changed;
        if (gc.changed) WriteGlobalGains(p->frameStartReader, h, si);
        RenewCrc(p->frameStartReader, h);
        if (h.protectionBit == 0) {
            const uint16_t recomputed = ComputeCrc(p->frameStartReader, h);
            CHECK("crc", recomputed == h.crc, "after RenewCrc, ComputeCrc gives %04x, header.crc is %04x", recomputed,
                  h.crc);
        } else {
            CHECK("crc", h.crc == 0, "RenewCrc set crc %04x on a frame without CRC", h.crc);
        }
        const unsigned m = CopyFrameBytes(p, after);
        CHECK("copy", m == n, "CopyFrameBytes gave %u bytes after the rewrite, %u before", m, n);

        // Only the gain and CRC bits may differ, and they read back as written.
        std::vector<uint8_t> mask(n + 8, 0);
        auto allow = [&](unsigned from, unsigned bits) {
            for (unsigned b = startBit + from; b < startBit + from + bits; ++b) mask[b >> 3] |= uint8_t(0x80u >> (b & 7));
        };
        for (unsigned gr = 0; gr < s.granules; ++gr) {
            for (unsigned ch = 0; ch < s.channels; ++ch) {
                allow(GainOffset(s, gr, ch), 8);
                const unsigned readBack = BitsAt(after, startBit + GainOffset(s, gr, ch), 8);
                CHECK("rewrite", readBack == si.channel[ch].granule[gr].globalGain,
                      "globalGain gr %u ch %u reads back %u, wrote %u (frame at bit %llu, ring byte %td of %u)", gr, ch,
                      readBack, si.channel[ch].granule[gr].globalGain, (u64)start, p->frameFirstByte - p->ring,
                      p->ringSize);
            }
        }
        if (h.protectionBit == 0) {
            allow(32, 16);
            const unsigned field = BitsAt(after, startBit + 32, 16);
            CHECK("crc", field == h.crc, "CRC field reads %04x, header.crc %04x", field, h.crc);
            // The CRC covers header bits 16..31 and the whole side information.
            const unsigned sideBits = s.blockStart - s.sideStart + s.granules * s.channels * s.blockBits;
            CHECK("crc", SideInfoBits(h) == sideBits, "SideInfoBits gives %u, the side information has %u bits",
                  SideInfoBits(h), sideBits);
            uint16_t crc = Crc16Bits(0xFFFF, after, startBit + 16, 16);
            crc = Crc16Bits(crc, after, startBit + 48, sideBits);
            CHECK("crc", crc == h.crc, "CRC over the rewritten bytes is %04x, RenewCrc wrote %04x", crc, h.crc);
            if (startBit == 0) {
                const uint16_t table = CrcAddBytes(CrcAddBytes(kCrcInit, after + 2, 2), after + 6, sideBits / 8u);
                CHECK("crc", table == crc, "CrcAddBytes gives %04x, bitwise %04x", table, crc);
            }
        }
        for (unsigned i = 0; i < n; ++i) {
            if (((before[i] ^ after[i]) & ~mask[i]) != 0) {
                CHECK("rewrite", false, "byte %u of the frame at bit %llu changed outside the gain and CRC fields (%02x -> %02x)",
                      i, (u64)start, before[i], after[i]);
            }
        }
        // Neighbouring frames share the partial first and last bytes; the
        // bits outside the frame were covered by the comparison above.
        std::memcpy(shadow.data() + start / 8u, after, n);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kKnobBytes) return 0;
    const uint16_t ringKnob = static_cast<uint16_t>(data[0] << 8 | data[1]);
    const uint8_t flags = data[2];
    const unsigned repeatKnob = 1u + data[3] % 64u;
    const unsigned offsetKnob = static_cast<unsigned>(data[4] << 8 | data[5]);
    const unsigned framesBeforeReposition = data[6];
    Targets targets{(flags >> kTargetModeShift) & 3u, data[7], static_cast<uint32_t>(data[8] << 8 | data[9]) | 1u};

    const uint8_t* payload = data + kKnobBytes;
    const size_t payloadSize = size - kKnobBytes;
    std::vector<uint8_t> stream;
    if (payloadSize > 0) {
        size_t repeat = repeatKnob;
        if (payloadSize * repeat > kMaxStreamBytes) repeat = kMaxStreamBytes / payloadSize + (payloadSize > kMaxStreamBytes);
        if (repeat == 0) repeat = 1;
        stream.reserve(payloadSize * repeat);
        for (size_t i = 0; i < repeat; ++i) stream.insert(stream.end(), payload, payload + payloadSize);
    }

    const int fd = StreamFile();
    LoadStream(fd, stream);
    const uint16_t ringSize = static_cast<uint16_t>(kMinRingSize + ringKnob % (kMaxRingSize - kMinRingSize + 1u));
    BitstreamParser* p = Create(ringSize);
    if (!p) Fail("create", "Create(%u) failed", ringSize);
    CHECK("create", p->ringSize == ringSize, "ring of %u bytes, asked for %u", p->ringSize, ringSize);
    p->gainsOnly = (flags & kFlagGainsOnly) != 0;

    Harness hz(p, fd, stream);
    const int64_t offset = static_cast<int64_t>(uint64_t{offsetKnob} * (stream.size() + 64) / 65536u);
    if (flags & kFlagStartAtOffset) hz.StartAt(offset);
    Fill(p, fd);
    hz.CheckState("the first Fill");

    const uint64_t stallLimit = 2 * hz.totalBits + 4096;
    uint64_t sinceProgress = 0;
    unsigned framesInRange = 0;
    unsigned repositions = 0;
    for (;;) {
        if (++sinceProgress > stallLimit)
            Fail("progress", "%llu NextFrame calls without a frame or new data (bitPosition %llu, loadedBits %llu)",
                 (u64)sinceProgress, (u64)p->bitPosition, (u64)p->loadedBits);
        const int rc = NextFrame(p);
        hz.CheckState("NextFrame");
        if (rc == NeedData) {
            const int filled = Fill(p, fd);
            hz.CheckState("Fill");
            if (!filled) break;
            sinceProgress = 0;
            continue;
        }
        if (rc == NoFrame) continue;
        if (rc != FrameReady) Fail("result", "NextFrame returned %d", rc);
        sinceProgress = 0;
        hz.OnFrame(targets);
        if (flags & kFlagResetSequence) p->framesInSequence = 0;
        ++framesInRange;
        const unsigned maxRepositions = (flags & kFlagSecondReposition) ? 2 : 1;
        if ((flags & kFlagRepositionMid) && repositions < maxRepositions && framesInRange > framesBeforeReposition) {
            ++repositions;
            framesInRange = 0;
            hz.StartAt(repositions == 1 ? offset : offset / 2);
            Fill(p, fd);
            hz.CheckState("Fill after Reposition");
        }
    }
    // The loop ends when Fill has nothing to add: that must be the end of
    // the file, not a parser waiting for more than Fill is willing to read.
    const uint64_t fileEnd = std::max(hz.totalBits, hz.repoBits);
    CHECK("end", p->loadedBits == fileEnd,
          "the loop stopped with %llu of %llu bits loaded: NextFrame asked for data that Fill would not read "
          "(reader at bit %llu, %llu bits buffered ahead)",
          (u64)p->loadedBits, (u64)fileEnd, (u64)p->bitPosition, (u64)(p->loadedBits - p->bitPosition));
    // Nor may it leave out a whole frame that continues the run: when a
    // header that NextFrame accepts stands where the last frame handed out
    // ended, and its frame fits in the file, that frame must have been
    // handed out too.
    const uint64_t at = p->expectedPosition;
    if (hz.framesSinceRepo && at + 48 <= hz.totalBits) {
        FrameHeader th{};
        SplitHeaderWord(BitsAt(hz.shadow.data(), at, 16) << 16 | BitsAt(hz.shadow.data(), at + 16, 16), th);
        const uint16_t bits = ValidateHeader(th).value_or(0);
        const bool ffRun = BitsAt(hz.shadow.data(), at + 11, 8) == 0xFF;
        CHECK("tail", !(th.sync == 0x7FF && !ffRun && bits > 0 && at + bits <= hz.totalBits),
              "the loop ended without the %u-bit frame at bit %llu (bit %u of a byte), which follows the last frame "
              "handed out and ends %llu bits before the end of the file",
              bits, (u64)at, unsigned(at % 8u), (u64)(hz.totalBits - at - bits));
    }
    hz.CheckPreviousIntact("end of the stream", p->loadedBits);
    static const bool verbose = std::getenv("MIRAVEL_FUZZ_VERBOSE") != nullptr;
    if (verbose)
        std::fprintf(stderr,
                     "bitstream_fuzz: ring %u, stream %zu bytes, %u repositions: %u frames (%u Layer III, %u rewritten, "
                     "%u with CRC, %u wrapping the ring end, %u not byte-aligned)\n",
                     ringSize, stream.size(), repositions, hz.frames, hz.layer3, hz.rewritten, hz.protectedFrames,
                     hz.wrapped, hz.unaligned);
    Destroy(p);
    return 0;
}
