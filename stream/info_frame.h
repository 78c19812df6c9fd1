// The encoder's info frame: the first frame of many MPEG audio files holds
// no audio but a summary of the file for players (a "Xing" or "Info" tag,
// often followed by a LAME tag, or a "VBRI" tag): the number of audio
// frames, the number of bytes, a seek table, and in the LAME tag a CRC of
// the audio and one of the tag itself.  Players take the duration and the
// seek positions from it, so after an edit it must describe the file as
// saved, or be left out.  This file recognises such a frame and rewrites
// its figures for the frames that follow it in a saved file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "bitstream/frame_header.h"

namespace miravel {

enum class InfoFrameKind { Xing, Vbri };

// Where the figures of an info frame lie in its bytes.
struct InfoFrame {
    InfoFrameKind kind = InfoFrameKind::Xing;
    size_t tagOffset = 0;   // of "Xing", "Info" or "VBRI"
    // Xing: each field's offset, 0 when the flags say it is absent.
    size_t framesAt = 0, bytesAt = 0, tocAt = 0;
    // The LAME tag, when one with an intact CRC of its own follows: the
    // offset of its first byte.
    size_t lameAt = 0;
    // VBRI: the seek table.
    size_t tableAt = 0;
    uint16_t tableEntries = 0, entryBytes = 0;
};

// The info frame in `frame` (`bytes` bytes, header `h`), if it is one.
std::optional<InfoFrame> FindInfoFrame(const uint8_t* frame, size_t bytes, const bitstream::FrameHeader& h);

// What the info frame of a saved file describes: the audio frames written
// after it.
struct InfoTotals {
    uint32_t audioFrames = 0;
    uint64_t bytes = 0;  // every frame written, the info frame included
    // The offset of each audio frame from the info frame's first byte.
    const std::vector<uint32_t>* frameOffsets = nullptr;
    uint16_t audioCrc = 0;  // of the audio frames' bytes (InfoCrc)
    // The audio frames are the source's, one after another as the encoder
    // wrote them after this frame: a seek table that still counts as many
    // frames and bytes is kept.
    bool framesAsEncoded = false;
    // The first audio frame is the one the encoder wrote after this frame,
    // and the last the one it wrote last: the LAME tag's encoder delay
    // (the samples a player skips at the start) and padding (at the end)
    // still describe those ends.  At an end that is now another frame they
    // are set to 0, so that players do not cut real audio there.
    bool startAsEncoded = true;
    bool endAsEncoded = true;
};

// Rewrites the frame count, byte count and seek table of `frame` as
// `info` lays them out, and the LAME tag's delay, padding, length and CRCs;
// fields that already hold the right figures keep their bytes, and so does
// a seek table that still fits (InfoTotals::framesAsEncoded).
void RewriteInfoFrame(uint8_t* frame, size_t bytes, const InfoFrame& info, const InfoTotals& totals);

// The CRC of the LAME tag, over `n` bytes, continuing from `crc` (0 to
// start): polynomial 0x8005, reflected, no inversion.
uint16_t InfoCrc(const uint8_t* data, size_t n, uint16_t crc = 0);

}  // namespace miravel
