// Helpers of the decoder tests: a corpus file split into its frames by our
// own bitstream parser, and a whole file decoded frame by frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "playback/decoder.h"

namespace miravel::playback_test {

struct ParsedFrame {
    std::vector<uint8_t> bytes;
    uint16_t layer = 0;    // raw layer code (bitstream::kLayerIII, ...)
    uint16_t version = 0;  // bitstream::kVersionMpeg1, ...
    unsigned sampleRate = 0;
    unsigned channels = 0;
    unsigned samples = 0;  // per channel
};

// Every frame the parser hands out, in order; empty when the file cannot be
// read.
std::vector<ParsedFrame> ReadFrames(const std::string& path);

struct DecodedFrame {
    DecodeResult result = 0;
    std::vector<int16_t> pcm;  // empty unless the result succeeded
    DecoderOutputFormat format;
};

// Feeds `frame` (all of it) and decodes once.
DecodedFrame FeedAndDecode(Decoder& decoder, const std::vector<uint8_t>& frame);

}  // namespace miravel::playback_test
