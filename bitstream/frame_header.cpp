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

// Bitrates in kbit/s: [lsf][layer code][bitrateIndex].  lsf 0 is MPEG-1,
// lsf 1 the low-sampling-frequency table of MPEG-2 (also MPEG-2.5).
// Index 0 (free format) is 0, index 15 and the reserved layer are -1.
constexpr int16_t kBitrates[2][4][16] = {
    {
        {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, -1},
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, -1},
    },
    {
        {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, -1},
    },
};

// Sampling rates by version slot: 0 MPEG-2, 1 MPEG-1, 2 MPEG-2.5, 3 invalid
// (id 1 with MPEG-2.5 sync).  Index 3 is reserved.
constexpr uint32_t kSamplingHz[4][4] = {
    {22050, 24000, 16000, 0},
    {44100, 48000, 32000, 0},
    {11025, 12000, 8000, 0},
    {0, 0, 0, 0},
};
constexpr float kSamplingKhz[4][4] = {
    {22.05f, 24.0f, 16.0f, 0.0f},
    {44.1f, 48.0f, 32.0f, 0.0f},
    {11.025f, 12.0f, 8.0f, 0.0f},
    {0.0f, 0.0f, 0.0f, 0.0f},
};

// Samples per frame: [lsf][layer code].
constexpr uint16_t kSamplesPerFrame[2][4] = {
    {0, 1152, 1152, 384},
    {0, 576, 1152, 384},
};

// Version slot for the sampling tables: 0..2 the version code, 3 invalid.
unsigned VersionSlot(const FrameHeader& h) {
    if (h.syncBit12) return h.id & 1u;
    return h.id ? 3u : 2u;
}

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

std::optional<unsigned> BitrateKbps(const FrameHeader& h) {
    const int kbps = kBitrates[h.id ? 0 : 1][h.layer & 3u][h.bitrateIndex & 15u];
    if (kbps < 0) return std::nullopt;
    return static_cast<unsigned>(kbps);
}

unsigned SamplingRateHz(const FrameHeader& h) { return kSamplingHz[VersionSlot(h)][h.samplingIndex & 3u]; }

float SamplingRateKhz(const FrameHeader& h) { return kSamplingKhz[VersionSlot(h)][h.samplingIndex & 3u]; }

unsigned SamplesPerFrame(const FrameHeader& h) { return kSamplesPerFrame[h.id ? 0 : 1][h.layer & 3u]; }

std::optional<uint16_t> ValidateHeader(const FrameHeader& h) {
    if (h.layer != kLayerIII && h.layer != kLayerII) return std::nullopt;
    if (h.samplingIndex == 3) return std::nullopt;
    const std::optional<unsigned> kbps = BitrateKbps(h);
    if (!kbps || *kbps == 0) return std::nullopt;
    const uint32_t hz = SamplingRateHz(h);
    if (hz == 0) return std::nullopt;
    uint32_t bits = SamplesPerFrame(h) * *kbps * 1000u / hz;
    bits &= ~7u;  // whole slots of 8 bits (Layers II and III)
    if (h.paddingBit) bits += 8;
    return static_cast<uint16_t>(bits);
}

float FrameDurationMs(const FrameHeader& h) {
    const float khz = SamplingRateKhz(h);
    if (khz == 0.0f) return 0.0f;
    return static_cast<float>(SamplesPerFrame(h)) / khz;
}

unsigned SideInfoBits(const FrameHeader& h) {
    const bool mono = h.mode == kModeSingleChannel;
    if (h.id) return mono ? 136 : 256;
    return mono ? 72 : 136;
}

uint16_t CrcAddBits(uint16_t crc, uint32_t value, unsigned nbits) {
    while (nbits > 0) {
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
