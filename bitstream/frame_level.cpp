/*
 * Measures a Layer III frame's level as its largest globalGain and shifts all of the frame's
 * globalGain values toward a target. It writes them back into the frame's bits through a ring bit
 * reader, and recomputes and stores the CRC of a protected frame. Every per-gain pass goes through
 * ForEachGain, whose granule-then-channel order is the order in which the records lie in the
 * bitstream.
 */
#include "bitstream/frame_level.h"

#include <algorithm>

namespace miravel::bitstream {
namespace {

template <typename Fn>
void ForEachGain(const FrameHeader& h, Fn&& fn) {
    const unsigned granules = GranuleCount(h);
    const unsigned channels = ChannelCount(h);
    for (unsigned gr = 0; gr < granules; ++gr)
        for (unsigned ch = 0; ch < channels; ++ch) fn(gr, ch);
}

}  // namespace

unsigned FrameLevel(const FrameHeader& h, const Layer3SideInfo& si) {
    unsigned level = 0;
    ForEachGain(h, [&](unsigned gr, unsigned ch) { level = std::max<unsigned>(level, si.channel[ch].granule[gr].globalGain); });
    return level;
}

GainChange ApplyTargetGain(const FrameHeader& h, Layer3SideInfo& si, uint16_t target) {
    const unsigned level = FrameLevel(h, si);
    if (target == kTargetUnchanged || target == level) return {static_cast<uint16_t>(level), false};
    const unsigned goal = std::min<unsigned>(target, 255);
    bool changed = false;
    ForEachGain(h, [&](unsigned gr, unsigned ch) {
        uint16_t& g = si.channel[ch].granule[gr].globalGain;
        uint16_t v;
        // Lowering moves every gain down by the same d and clamps at 0: with level 180 and target
        // 170, gains 180, 150 and 5 become 170, 140 and 0.
        if (level > goal) {
            const unsigned d = level - goal;
            v = static_cast<uint16_t>(g > d ? g - d : 0);
        } else {
            v = static_cast<uint16_t>(std::min<unsigned>(g + (goal - level), 255));
        }
        changed |= v != g;
        g = v;
    });
    return {static_cast<uint16_t>(goal), changed};
}

void WriteGlobalGains(RingBitReader r, const FrameHeader& h, const Layer3SideInfo& si) {
    const bool lsf = h.id == 0;
    const bool mono = h.mode == kModeSingleChannel;
    // Header, mainDataBegin, then private bits together with the scfsi bits
    // of MPEG-1.
    unsigned skip = h.headerBits + (lsf ? 8u : 9u);
    // MPEG-1 has 5 or 3 private bits plus 4 scfsi bits per channel, so 9 for mono and 11 for
    // stereo; MPEG-2 and MPEG-2.5 have 1 or 2 private bits and no scfsi.
    skip += lsf ? (mono ? 1u : 2u) : (mono ? 9u : 11u);
    r.SkipBits(skip);
    ForEachGain(h, [&](unsigned gr, unsigned ch) {
        // The skips in each record add up to 59 bits (MPEG-1) or 63 bits (MPEG-2, MPEG-2.5); if
        // any width changed, later gains would land in other fields.
        r.SkipBits(21);  // part2_3Length, bigValues
        r.PutBits(si.channel[ch].granule[gr].globalGain & 0xFFu, 8);
        r.SkipBits(lsf ? 9u : 4u);  // scalefacCompress
        r.SkipBits(1 + 22);         // windowSwitchingFlag and either branch
        r.SkipBits(lsf ? 2u : 3u);  // preflag (MPEG-1), scalefacScale, count1TableSelect
    });
}

uint16_t ComputeCrc(RingBitReader r, const FrameHeader& h) {
    // The first 16 bits (sync, syncBit12, id, layer, protection bit) are outside the CRC; only
    // header bits 16..31 are covered.
    r.SkipBits(16);
    uint16_t crc = kCrcInit;
    crc = CrcAddBits(crc, r.GetBits(16), 16);
    r.SkipBits(16);  // the CRC field itself is not covered
    unsigned bits = SideInfoBits(h);
    while (bits >= 16) {
        crc = CrcAddBits(crc, r.GetBits(16), 16);
        bits -= 16;
    }
    if (bits > 0) crc = CrcAddBits(crc, r.GetBits(bits), bits);
    return crc;
}

void RenewCrc(RingBitReader r, FrameHeader& h) {
    if (h.protectionBit != 0) return;
    // ComputeCrc works on its own copy of r, so r still stands at the frame's start for the 32-bit
    // skip to the CRC field.
    const uint16_t crc = ComputeCrc(r, h);
    r.SkipBits(32);
    r.PutBits(crc, 16);
    h.crc = crc;
}

}  // namespace miravel::bitstream
