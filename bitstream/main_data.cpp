/*
 * Reads a Layer III frame's header and locates and edits the side-information fields that tie its
 * main data to the bit reservoir, working on a byte array that holds the whole frame. MainDataWalk
 * chains the frames of a run. Each call to Next places the frame's area after the previous frame's
 * area in the main-data stream, then uses mainDataBegin and the part2_3Length sum to find where
 * the frame's data starts and ends. Restart begins a new run.
 */
#include "bitstream/main_data.h"

namespace miravel::bitstream {

namespace {

// Bits of `frame` from bit `at`, most significant first (n <= 16).
unsigned BitsAt(const uint8_t* frame, unsigned at, unsigned n) {
    unsigned value = 0;
    for (unsigned i = 0; i < n; ++i, ++at) value = (value << 1) | ((frame[at / 8] >> (7 - at % 8)) & 1u);
    return value;
}

void PutBitsAt(uint8_t* frame, unsigned at, unsigned n, unsigned value) {
    for (unsigned i = 0; i < n; ++i, ++at) {
        const unsigned bit = (value >> (n - 1 - i)) & 1u;
        const auto mask = static_cast<uint8_t>(0x80u >> (at % 8));
        frame[at / 8] = static_cast<uint8_t>(bit ? frame[at / 8] | mask : frame[at / 8] & ~mask);
    }
}

// The side information starts after the 32-bit header, or after the 16-bit CRC word that a
// protectionBit of 0 adds.
unsigned SideInfoStartBit(const FrameHeader& h) { return h.protectionBit == 0 ? 48u : 32u; }

}  // namespace

unsigned SideInfoBytes(const FrameHeader& h) {
    const bool mono = ChannelCount(h) == 1;
    if (h.id) return mono ? 17u : 32u;
    return mono ? 9u : 17u;
}

// For example, a protected MPEG-1 stereo frame gives 48 / 8 + 32 = 38 bytes.
unsigned MainDataOffset(const FrameHeader& h) { return SideInfoStartBit(h) / 8 + SideInfoBytes(h); }

unsigned MainDataAreaBytes(const FrameHeader& h, unsigned frameBytes) {
    const unsigned offset = MainDataOffset(h);
    return frameBytes > offset ? frameBytes - offset : 0u;
}

bool ReadLayer3Header(const uint8_t* frame, FrameHeader& h) {
    const uint32_t word = (uint32_t{frame[0]} << 24) | (uint32_t{frame[1]} << 16) | (uint32_t{frame[2]} << 8) | frame[3];
    // The 11 sync bits are checked before any field is split out.
    if ((word >> 21) != 0x7FFu) return false;
    SplitHeaderWord(word, h);
    if (h.layer != kLayerIII) return false;
    h.frameBits = ValidateHeader(h).value_or(0);
    h.headerBits = static_cast<uint16_t>(SideInfoStartBit(h));
    h.crc = h.protectionBit == 0 ? static_cast<uint16_t>((frame[4] << 8) | frame[5]) : 0;
    // On a false return for a bad bitrate or sampling index, the split fields have already been
    // written into h.
    return h.frameBits != 0;
}

unsigned ReadMainDataBegin(const uint8_t* frame, const FrameHeader& h) {
    return BitsAt(frame, SideInfoStartBit(h), h.id ? 9u : 8u);
}

void WriteMainDataBegin(uint8_t* frame, const FrameHeader& h, unsigned value) {
    PutBitsAt(frame, SideInfoStartBit(h), h.id ? 9u : 8u, value);
}

unsigned MainDataBits(const uint8_t* frame, const FrameHeader& h) {
    // The side information has fixed-length records per granule and
    // channel, each opening with part2_3Length: 59 bits after
    // mainDataBegin, privateBits and scfsi for MPEG-1, 63 bits after
    // mainDataBegin and privateBits for MPEG-2 and MPEG-2.5.
    const unsigned channels = ChannelCount(h);
    const bool mono = channels == 1;
    unsigned at = SideInfoStartBit(h);
    unsigned recordBits = 0;
    if (h.id) {
        // For example, in MPEG-1 stereo without a CRC the records start at bit 32 + 9 + 3 + 8 =
        // 52, then at 111, 170 and 229.
        at += 9 + (mono ? 5 : 3) + 4 * channels;
        recordBits = 59;
    } else {
        at += 8 + (mono ? 1 : 2);
        recordBits = 63;
    }
    unsigned total = 0;
    for (unsigned record = 0; record < GranuleCount(h) * channels; ++record, at += recordBits)
        total += BitsAt(frame, at, 12);
    return total;
}

bool SetBitrateIndex(uint8_t* frame, FrameHeader& h, uint16_t bitrateIndex) {
    FrameHeader changed = h;
    changed.bitrateIndex = bitrateIndex;
    const std::optional<uint16_t> bits = ValidateHeader(changed);
    if (!bits || bitrateIndex > 15) return false;
    changed.frameBits = *bits;
    h = changed;
    // The bitrate index is the top nibble of byte 2; the low nibble (sampling index, padding bit,
    // private bit) is kept. These bits lie within header bits 16..31, which ComputeCrc covers.
    frame[2] = static_cast<uint8_t>((frame[2] & 0x0Fu) | (bitrateIndex << 4));
    return true;
}

MainDataSpan MainDataWalk::Next(const uint8_t* frame, const FrameHeader& h, unsigned frameBytes) {
    MainDataSpan span;
    span.areaStart = position_;
    span.areaEnd = position_ + MainDataAreaBytes(h, frameBytes);
    span.begin = ReadMainDataBegin(frame, h);
    span.bytes = MainDataBytes(frame, h);
    // A mainDataBegin larger than the stream bytes before this frame reaches in front of the run:
    // the first frame, at 0, with a begin of 100 needs 100 bytes the run lacks.
    span.reachBeforeRun = span.begin > position_ ? static_cast<unsigned>(span.begin - position_) : 0u;
    span.overlapsPrevious = started_ && span.reachBeforeRun == 0 && span.DataStart() < previousEnd_;
    span.overrunsArea = span.reachBeforeRun == 0 && span.DataEnd() > span.areaEnd;
    if (span.reachBeforeRun == 0) {
        previousEnd_ = span.DataEnd();
    } else {
        // Here the data starts reachBeforeRun bytes before position 0, so it ends at bytes minus
        // that: at position 381 with begin 400, 300 bytes end at 281.
        previousEnd_ = span.bytes > span.reachBeforeRun ? span.bytes - span.reachBeforeRun : 0u;
        span.overrunsArea = previousEnd_ > span.areaEnd;
    }
    position_ = span.areaEnd;
    started_ = true;
    return span;
}

}  // namespace miravel::bitstream
