// The decoder we ship: one MPEG audio Layer III frame in, one frame of
// signed 16-bit PCM out, on libmpg123.
//
// libmpg123 runs in feed mode without read-ahead, so a frame decodes as soon
// as its last byte has been fed, and without gapless trimming, so every frame
// gives its full 1152 (MPEG-1) or 576 (MPEG-2, MPEG-2.5) samples per
// channel.  An encoder's Info/Xing frame is decoded like any other frame (it
// gives a frame of silence): the engine counts one output buffer per frame it
// feeds.  Mono frames give mono PCM; the caller widens it.  Frames of any
// sampling rate may follow each other: GetOutputFormat follows the last
// frame decoded.
//
// Besides libmpg123's own results, Decode reports two things it works out
// from the frame's bytes: a CRC that does not match the header and side
// information (kDecodeCrcError), and a bit reservoir reaching back before
// the first byte fed (kDecodeMainDataMissing; libmpg123 then gives a frame
// of silence).  Both are information: the output is used.  A frame that is
// not Layer III is not decoded (kDecodeWrongLayer).  An output area too
// small for the frame gives kDecodeOutputTooSmall and keeps the decoded
// frame for the next Decode.
#pragma once

#include <cstddef>
#include <cstdint>

#include "playback/decoder.h"

struct mpg123_handle_struct;

namespace miravel {

class Mpg123Decoder final : public Decoder {
public:
    // A decoder ready for its first frame; null when libmpg123 cannot make
    // a handle.
    static std::unique_ptr<Mpg123Decoder> Create();

    ~Mpg123Decoder() override;
    Mpg123Decoder(const Mpg123Decoder&) = delete;
    Mpg123Decoder& operator=(const Mpg123Decoder&) = delete;

    size_t Feed(const uint8_t* bytes, size_t count) override;
    DecodeResult Decode(uint8_t* out, size_t capacity, size_t* written) override;
    DecoderOutputFormat GetOutputFormat() const override { return format_; }

private:
    Mpg123Decoder() = default;

    // Finds the next whole frame and takes note of a new output format.
    // MPG123_OK when a frame is ready to decode, else libmpg123's result.
    int NextFrame();
    // What Decode reports for a frame that is ready: kDecodeOk, an
    // information code, or kDecodeWrongLayer.
    DecodeResult InspectFrame();

    mpg123_handle_struct* handle_ = nullptr;
    DecoderOutputFormat format_;     // of the last successful Decode
    DecoderOutputFormat announced_;  // as libmpg123 last announced it
    // Main-data bytes the frames decoded so far leave for the next frame's
    // bit reservoir, counted the way libmpg123 counts them.
    unsigned reservoirBytes_ = 0;
    // A decoded frame that did not fit into the caller's output area; the
    // next Decode hands it out before decoding anything else.
    uint8_t held_[kDecoderOutputBytes];
    size_t heldBytes_ = 0;
    DecodeResult heldResult_ = kDecodeOk;
};

// The DecoderFactory of Mpg123Decoder: CreateMpg123Decoder (decoder.h).

}  // namespace miravel
