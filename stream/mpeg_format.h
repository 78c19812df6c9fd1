// The 40-byte MPEG format description of a RIFF "WAVE" file's 'fmt ' chunk
// (format tag 0x0050), built from a frame header.
#pragma once

#include <cstdint>

#include "bitstream/frame_header.h"

namespace miravel {

inline constexpr uint16_t kWaveFormatMpeg = 0x0050;
inline constexpr uint16_t kWaveFormatMpegLayer3 = 0x0055;

// Offsets of the fields the loader checks.
inline constexpr unsigned kFormatTagOffset = 0;
inline constexpr unsigned kHeadLayerOffset = 18;  // the identifier field for tag 0x0055
inline constexpr unsigned kHeadFlagsOffset = 30;
inline constexpr uint16_t kHeadFlagMpeg1 = 0x10;

void BuildMpegFormat(const bitstream::FrameHeader& h, uint32_t sampleRate, uint16_t bitrateKbps, uint8_t out[40]);

}  // namespace miravel
