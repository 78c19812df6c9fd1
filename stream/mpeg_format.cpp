/*
 * Fills the 40-byte MPEG 'fmt ' description from a frame header, a sample rate and a bitrate,
 * writing each field little-endian at a fixed offset. Bytes not written, such as the PTS fields,
 * stay zero from the initial clear.
 */
#include "stream/mpeg_format.h"

#include <cstring>

#include "stream/little_endian.h"

namespace miravel {

void BuildMpegFormat(const bitstream::FrameHeader& h, uint32_t sampleRate, uint16_t bitrateKbps, uint8_t out[40]) {
    std::memset(out, 0, 40);
    PutLE16(out + 0, kWaveFormatMpeg);
    PutLE16(out + 2, h.mode == bitstream::kModeSingleChannel ? 1 : 2);
    PutLE32(out + 4, sampleRate);
    // Average bytes per second: 128 kbps gives 128 * 1000 / 8 = 16000.
    PutLE32(out + 8, uint32_t{bitrateKbps} * 1000u / 8u);
    // The MPEG-1 frame size formula, used for every version.
    PutLE16(out + 12, static_cast<uint16_t>(sampleRate ? uint32_t{bitrateKbps} * 144000u / sampleRate : 0));
    PutLE16(out + 14, 0);   // bits per sample
    PutLE16(out + 16, 22);  // extra size
    // Layer III maps to 4, Layer II to 2, and any other layer to 1.
    const uint16_t layer = h.layer == bitstream::kLayerIII ? 4 : h.layer == bitstream::kLayerII ? 2 : 1;
    PutLE16(out + 18, layer);
    PutLE32(out + 20, uint32_t{bitrateKbps} * 1000u);
    // Mode and mode extension become one-hot bits: mode 3 gives 1 << 3 = 8.
    PutLE16(out + 24, static_cast<uint16_t>(1u << (h.mode & 3u)));
    PutLE16(out + 26, static_cast<uint16_t>(1u << (h.modeExtension & 3u)));
    PutLE16(out + 28, static_cast<uint16_t>(h.emphasis + 1));
    uint16_t flags = 0;
    if (h.privateBit) flags |= 0x01;
    if (h.copyright) flags |= 0x02;
    if (h.original) flags |= 0x04;
    if (h.protectionBit == 0) flags |= 0x08;
    if (h.id == 1) flags |= kHeadFlagMpeg1;
    PutLE16(out + 30, flags);
    // PTS low and high stay 0.
}

}  // namespace miravel
