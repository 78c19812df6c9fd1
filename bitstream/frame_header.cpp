/*
 * Decodes the fields of a 32-bit MPEG audio header word and derives the sampling rate in kHz, the
 * frame duration and the Layer III side-information size from them. It also feeds bits into the
 * frame's CRC-16, either bit by bit or a byte at a time through a lookup table built on first use.
 */
#include "bitstream/frame_header.h"

#include <array>

namespace miravel::bitstream {
namespace {

// Field masks of the 32-bit header word (see the bit map in the header file).
constexpr unsigned kSyncBit12Shift = 20;
constexpr unsigned kIdShift = 19;
constexpr unsigned kLayerShift = 17;
constexpr unsigned kProtectionShift = 16;
constexpr unsigned kBitrateShift = 12;
constexpr unsigned kSamplingShift = 10;
constexpr unsigned kPaddingShift = 9;
constexpr unsigned kPrivateShift = 8;
constexpr unsigned kModeShift = 6;
constexpr unsigned kModeExtShift = 4;
constexpr unsigned kCopyrightShift = 3;
constexpr unsigned kOriginalShift = 2;

// Rows follow detail::VersionSlot (0 MPEG-2, 1 MPEG-1, 2 MPEG-2.5, 3 invalid) and columns the
// samplingIndex; a zero marks a reserved index or an invalid version.
constexpr float kSamplingKhz[4][4] = {
    {22.05f, 24.0f, 16.0f, 0.0f},
    {44.1f, 48.0f, 32.0f, 0.0f},
    {11.025f, 12.0f, 8.0f, 0.0f},
    {0.0f, 0.0f, 0.0f, 0.0f},
};

}  // namespace

void SplitHeaderWord(uint32_t w, FrameHeader& h) {
    h.sync = static_cast<uint16_t>(w >> 21);
    h.syncBit12 = (w >> kSyncBit12Shift) & 1u;
    h.id = (w >> kIdShift) & 1u;
    h.layer = (w >> kLayerShift) & 3u;
    h.protectionBit = (w >> kProtectionShift) & 1u;
    h.bitrateIndex = (w >> kBitrateShift) & 15u;
    h.samplingIndex = (w >> kSamplingShift) & 3u;
    h.paddingBit = (w >> kPaddingShift) & 1u;
    h.privateBit = (w >> kPrivateShift) & 1u;
    h.mode = (w >> kModeShift) & 3u;
    h.modeExtension = (w >> kModeExtShift) & 3u;
    h.copyright = (w >> kCopyrightShift) & 1u;
    h.original = (w >> kOriginalShift) & 1u;
    h.emphasis = w & 3u;
}

float SamplingRateKhz(const FrameHeader& h) { return kSamplingKhz[detail::VersionSlot(h)][h.samplingIndex & 3u]; }

float FrameDurationMs(const FrameHeader& h) {
    const float khz = SamplingRateKhz(h);
    if (khz == 0.0f) return 0.0f;
    // Samples divided by kHz gives milliseconds: an MPEG-1 Layer III frame at 44.1 kHz lasts 1152
    // / 44.1 ≈ 26.12 ms.
    return static_cast<float>(SamplesPerFrame(h)) / khz;
}

unsigned SideInfoBits(const FrameHeader& h) {
    const bool mono = h.mode == kModeSingleChannel;
    // These are the side-information byte counts times 8: 17 or 32 bytes for MPEG-1, and 9 or 17
    // for MPEG-2 and MPEG-2.5.
    if (h.id) return mono ? 136 : 256;
    return mono ? 72 : 136;
}

uint16_t CrcAddBits(uint16_t crc, uint32_t value, unsigned nbits) {
    while (nbits > 0) {
        // nbits is counted down before the shift, so bit nbits-1 goes in first and bit 0 last; an
        // nbits of 0 returns crc unchanged.
        --nbits;
        crc = CrcAddBit(crc, (value >> nbits) & 1u);
    }
    return crc;
}

uint16_t CrcAddBytes(uint16_t crc, const uint8_t* data, unsigned count) {
    // CRC of a byte: crc' = (crc << 8) ^ T[(crc >> 8) ^ byte], the usual
    // MSB-first table form of the bitwise step above.
    static const std::array<uint16_t, 256> table = [] {
        std::array<uint16_t, 256> t{};
        for (unsigned b = 0; b < 256; ++b) {
            uint16_t r = static_cast<uint16_t>(b << 8);
            // Each entry is the register after byte b, placed in the top eight bits, has gone
            // through eight bitwise steps with zero input bits.
            for (int i = 0; i < 8; ++i) r = static_cast<uint16_t>((r & 0x8000) ? (r << 1) ^ 0x8005 : (r << 1));
            t[b] = r;
        }
        return t;
    }();
    for (unsigned i = 0; i < count; ++i)
        crc = static_cast<uint16_t>((crc << 8) ^ table[((crc >> 8) ^ data[i]) & 0xFF]);
    return crc;
}

}  // namespace miravel::bitstream
