/*
 * Splits a file into frames with the bitstream parser and decodes single frames for the tests.
 * ReadFrames keeps each ready frame's bytes and header facts in file order. FeedAndDecode hands a
 * frame to a decoder and then decodes once into a fixed buffer, keeping the PCM only on success.
 */
#include "tests/playback_devices/decoder_support.h"

#include <cstring>

#include "bitstream/bitstream_parser.h"
#include "bitstream/frame_header.h"

namespace miravel::playback_test {

using namespace miravel::bitstream;

std::vector<ParsedFrame> ReadFrames(const std::string& path) {
    std::vector<ParsedFrame> frames;
    const FileHandle file = OpenForRead(path.c_str());
    if (file == kNoFile) return frames;
    BitstreamParser* p = Create(kIndexRingSize);
    if (!p) {
        CloseFile(file);
        return frames;
    }
    std::vector<uint8_t> buffer(kMaxFrameBytes + 1);
    // Primes the parser, so the first NextFrame has bytes to look at.
    Fill(p, file);
    for (;;) {
        const int rc = NextFrame(p);
        if (rc == NeedData) {
            // A Fill that yields nothing ends the loop at the end of the file.
            if (!Fill(p, file)) break;
            continue;
        }
        // Any other result is passed over and the parser is asked again.
        if (rc != FrameReady) continue;
        ParsedFrame f;
        const unsigned n = CopyFrameBytes(p, buffer.data());
        f.bytes.assign(buffer.begin(), buffer.begin() + n);
        f.layer = p->header.layer;
        f.version = VersionCode(p->header);
        f.sampleRate = SamplingRateHz(p->header);
        f.channels = ChannelCount(p->header);
        f.samples = SamplesPerFrame(p->header);
        frames.push_back(std::move(f));
    }
    Destroy(p);
    CloseFile(file);
    return frames;
}

DecodedFrame FeedAndDecode(Decoder& decoder, const std::vector<uint8_t>& frame) {
    size_t fed = 0;
    while (fed < frame.size()) {
        const size_t taken = decoder.Feed(frame.data() + fed, frame.size() - fed);
        // A Feed that takes nothing stops feeding, and the rest of the frame is left out.
        if (taken == 0) break;
        fed += taken;
    }
    DecodedFrame d;
    uint8_t out[kDecoderOutputBytes];
    size_t written = 0;
    d.result = decoder.Decode(out, sizeof out, &written);
    if (DecodeSucceeded(d.result)) {
        // The count is in bytes at two per 16-bit sample: 4608 bytes give 2304 samples.
        d.pcm.resize(written / 2);
        std::memcpy(d.pcm.data(), out, d.pcm.size() * 2);
        d.format = decoder.GetOutputFormat();
    }
    return d;
}

}  // namespace miravel::playback_test
