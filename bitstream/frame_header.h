// MPEG audio frame header and Layer III side information.
//
// The 32-bit header, most significant bit first:
//
//   AAAAAAAA AAABCDDE FFFFGGHI JJKKLMNN
//
//   A sync (11 bits, all ones)     G samplingIndex (2)
//   B syncBit12 (0 = MPEG-2.5)     H paddingBit
//   C id (1 = MPEG-1)              I privateBit
//   D layer (1 = III, 2 = II)      J mode (3 = single channel)
//   E protectionBit (0 = CRC)      K modeExtension
//   F bitrateIndex (4)             L copyright, M original, N emphasis
//
// A protected frame carries a 16-bit CRC right after the header.  Layer III
// frames then carry the side information, whose per-granule `globalGain`
// fields are what this editor measures and rewrites.
//
// Everything here is pure: no allocation, no I/O.
#pragma once

#include <cstdint>
#include <optional>

namespace miravel::bitstream {

struct FrameHeader {
    uint16_t sync = 0;
    uint16_t syncBit12 = 0;
    uint16_t id = 0;
    uint16_t layer = 0;
    uint16_t protectionBit = 0;
    uint16_t bitrateIndex = 0;
    uint16_t samplingIndex = 0;
    uint16_t paddingBit = 0;
    uint16_t privateBit = 0;
    uint16_t mode = 0;
    uint16_t modeExtension = 0;
    uint16_t copyright = 0;
    uint16_t original = 0;
    uint16_t emphasis = 0;
    uint16_t crc = 0;         // 0 when the frame has no CRC
    uint16_t headerBits = 0;  // 32, or 48 with a CRC
    uint16_t frameBits = 0;   // whole frame incl. header; 0 = invalid header
};

struct GranuleChannelInfo {
    uint16_t part2_3Length = 0;
    uint16_t bigValues = 0;
    uint16_t globalGain = 0;
    uint16_t scalefacCompress = 0;
    uint16_t windowSwitchingFlag = 0;
    uint16_t blockType = 0;
    uint16_t mixedBlockFlag = 0;
    uint16_t tableSelect[3] = {};
    uint16_t subblockGain[3] = {};
    uint16_t region0Count = 0;
    uint16_t region1Count = 0;
    uint16_t preflag = 0;
    uint16_t scalefacScale = 0;
    uint16_t count1TableSelect = 0;
};

struct Layer3ChannelInfo {
    uint16_t scfsi[4] = {};
    GranuleChannelInfo granule[2];
};

// Stored channel-major: channel[c].granule[g].  The bitstream order is
// granule-major; the reader maps it onto this layout.
struct Layer3SideInfo {
    uint16_t mainDataBegin = 0;
    uint16_t privateBits = 0;
    Layer3ChannelInfo channel[2];
};

// Raw layer codes as they appear in the header.
inline constexpr uint16_t kLayerIII = 1;
inline constexpr uint16_t kLayerII = 2;
inline constexpr uint16_t kLayerI = 3;

// Version codes stored with a frame index: 1 = MPEG-1, 0 = MPEG-2, 2 = MPEG-2.5.
inline constexpr uint16_t kVersionMpeg2 = 0;
inline constexpr uint16_t kVersionMpeg1 = 1;
inline constexpr uint16_t kVersionMpeg25 = 2;

inline constexpr uint16_t kModeSingleChannel = 3;

// The largest frame the tables allow, padding slot included: MPEG-2.5
// Layer II, 160 kbit/s, 8 kHz, 2880 bytes plus one.  (The largest Layer III
// frame is 1441 bytes.)  A frame that does not start on a byte boundary
// touches one byte more.
inline constexpr unsigned kMaxFrameBytes = 2881;
inline constexpr unsigned kMaxLayer3FrameBytes = 1441;

// Splits a 32-bit header word (first byte in the top bits) into the fields
// of `h`.  Leaves crc, headerBits and frameBits alone.
void SplitHeaderWord(uint32_t word, FrameHeader& h);

// Validates the header fields and returns the frame length in bits;
// nothing when the header is not acceptable (Layer I, reserved layer, free
// format, bad bitrate or sampling index, MPEG-1 id with MPEG-2.5 sync).
// Defined below, inline: the parser asks it for nearly every frame.
std::optional<uint16_t> ValidateHeader(const FrameHeader& h);

// Version code as defined above (id when syncBit12 is 1, else id + 2).
inline uint16_t VersionCode(const FrameHeader& h) {
    return h.syncBit12 ? h.id : static_cast<uint16_t>(h.id + 2);
}
inline unsigned ChannelCount(const FrameHeader& h) { return h.mode == kModeSingleChannel ? 1 : 2; }
inline unsigned GranuleCount(const FrameHeader& h) { return h.id ? 2 : 1; }

// Table look-ups.  Values outside the tables yield 0 (sampling rate,
// samples per frame); the bitrate is 0 for free format (index 0) and
// nothing for index 15 and the reserved layer.
// The tables behind them, inline so that the parser's per-frame look-ups
// compile to a few instructions.
namespace detail {
// Bitrates in kbit/s: [lsf][layer code][bitrateIndex].  lsf 0 is MPEG-1,
// lsf 1 the low-sampling-frequency table of MPEG-2 (also MPEG-2.5).
// Index 0 (free format) is 0, index 15 and the reserved layer are -1.
inline constexpr int16_t kBitrates[2][4][16] = {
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
inline constexpr uint32_t kSamplingHz[4][4] = {
    {22050, 24000, 16000, 0},
    {44100, 48000, 32000, 0},
    {11025, 12000, 8000, 0},
    {0, 0, 0, 0},
};

// Samples per frame: [lsf][layer code].
inline constexpr uint16_t kSamplesPerFrame[2][4] = {
    {0, 1152, 1152, 384},
    {0, 576, 1152, 384},
};

// Version slot for the sampling tables: 0..2 the version code, 3 invalid.
inline unsigned VersionSlot(const FrameHeader& h) {
    if (h.syncBit12) return h.id & 1u;
    return h.id ? 3u : 2u;
}

}  // namespace detail

inline unsigned SamplesPerFrame(const FrameHeader& h) { return detail::kSamplesPerFrame[h.id ? 0 : 1][h.layer & 3u]; }
inline unsigned SamplingRateHz(const FrameHeader& h) {
    return detail::kSamplingHz[detail::VersionSlot(h)][h.samplingIndex & 3u];
}
float SamplingRateKhz(const FrameHeader& h);
inline std::optional<unsigned> BitrateKbps(const FrameHeader& h) {
    const int kbps = detail::kBitrates[h.id ? 0 : 1][h.layer & 3u][h.bitrateIndex & 15u];
    if (kbps < 0) return std::nullopt;
    return static_cast<unsigned>(kbps);
}

inline std::optional<uint16_t> ValidateHeader(const FrameHeader& h) {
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

// The frame's duration in milliseconds, single precision as the running
// times of an index are built from it.  0 for an invalid header.
float FrameDurationMs(const FrameHeader& h);

// Number of side-information bits a protected Layer III frame's CRC covers
// (the whole side information): 136, 256, 72 or 136.
unsigned SideInfoBits(const FrameHeader& h);

// One step of the frame CRC: CRC-16, polynomial 0x8005, MSB first, no final
// inversion.  `crc` starts at kCrcInit.
inline constexpr uint16_t kCrcInit = 0xFFFF;
inline uint16_t CrcAddBit(uint16_t crc, unsigned bit) {
    const unsigned top = (crc >> 15) & 1u;
    crc = static_cast<uint16_t>(crc << 1);
    if (top != (bit & 1u)) crc ^= 0x8005;
    return crc;
}
// Adds the `nbits` low bits of `value`, most significant first.
uint16_t CrcAddBits(uint16_t crc, uint32_t value, unsigned nbits);
// Adds whole bytes (fast table path).
uint16_t CrcAddBytes(uint16_t crc, const uint8_t* data, unsigned count);

}  // namespace miravel::bitstream
