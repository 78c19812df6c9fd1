// The libmpg123 decoder fed one frame at a time, as playback feeds it:
// frames found by our own bitstream parser in the generated corpus, their
// PCM against what the mpg123 tool makes of the whole file, formats and
// frame counts, rate changes inside one stream, starts in the middle of a
// stream, and what it does with input that is not Layer III.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bitstream/frame_header.h"
#include "playback/mpg123_decoder.h"
#include "tests/crosscheck/corpus_table.h"
#include "tests/playback_devices/decoder_support.h"
#include "tests/roundtrip/roundtrip_support.h"
#include "tests/support/test_frames.h"

namespace miravel::playback_test {
namespace {

using crosscheck::CorpusFile;
using crosscheck::Layer3Files;
using DecoderPtr = std::unique_ptr<Decoder>;

DecoderPtr NewDecoder() {
    DecoderPtr d = CreateMpg123Decoder();
    EXPECT_TRUE(d);
    return d;
}

std::string Hex(DecodeResult r) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", r);
    return buf;
}

bool AllZero(const std::vector<int16_t>& pcm) {
    return std::all_of(pcm.begin(), pcm.end(), [](int16_t s) { return s == 0; });
}

// The first sample where two PCM streams differ, or -1.
long FirstDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return static_cast<long>(i);
    return a.size() == b.size() ? -1 : static_cast<long>(n);
}

// The largest difference between two PCM frames of the same length.
int MaxDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    int most = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) most = std::max(most, std::abs(a[i] - b[i]));
    return most;
}

// Frames after which a decode that started elsewhere has forgotten the
// frames before: the IMDCT overlap and the 512 samples of synthesis history
// reach one granule back, and an MPEG-2 or MPEG-2.5 frame holds one granule,
// an MPEG-1 frame two.  From there on the PCM is the same up to the last
// bit: the synthesis rounds a little differently depending on how many
// frames the decoder has seen.
size_t SettlingFrames(const ParsedFrame& f) { return f.version == bitstream::kVersionMpeg1 ? 2 : 3; }
constexpr int kRoundingTolerance = 1;

// Decodes every frame of `frames` in one decoder.
std::vector<DecodedFrame> DecodeAll(const std::vector<ParsedFrame>& frames, size_t first = 0) {
    std::vector<DecodedFrame> out;
    DecoderPtr d = NewDecoder();
    if (!d) return out;
    for (size_t i = first; i < frames.size(); ++i) out.push_back(FeedAndDecode(*d, frames[i].bytes));
    return out;
}

// main_data_begin of a Layer III frame, read straight from its bytes.
unsigned MainDataBegin(const ParsedFrame& f) {
    const uint8_t* b = f.bytes.data();
    const unsigned side = (b[1] & 1u) ? 4 : 6;  // after the CRC when protected
    return f.version == bitstream::kVersionMpeg1 ? (unsigned{b[side]} << 1) | (b[side + 1] >> 7) : b[side];
}

// ---- Whole corpus files against the mpg123 tool ------------------------------

class DecodeCorpusFile : public ::testing::TestWithParam<CorpusFile> {};

// Every frame gives one whole frame of PCM in its own format; together they
// are sample for sample what mpg123 decodes from the file without gapless
// trimming, the encoder's Info frame included as one frame of silence.
TEST_P(DecodeCorpusFile, FrameByFrameMatchesTheMpg123Tool) {
    const CorpusFile& file = GetParam();
    const std::string path = crosscheck::CorpusPath(file);
    const std::vector<ParsedFrame> frames = ReadFrames(path);
    ASSERT_FALSE(frames.empty()) << path;

    DecoderPtr d = NewDecoder();
    ASSERT_TRUE(d);
    std::vector<int16_t> ours;
    for (size_t i = 0; i < frames.size(); ++i) {
        const ParsedFrame& f = frames[i];
        ASSERT_EQ(f.layer, bitstream::kLayerIII) << "frame " << i;
        const DecodedFrame out = FeedAndDecode(*d, f.bytes);
        // The corpus is intact and every file starts at its first frame:
        // nothing to report.
        ASSERT_EQ(out.result, kDecodeOk) << "frame " << i << ": " << Hex(out.result);
        ASSERT_EQ(out.pcm.size(), size_t{f.samples} * f.channels) << "frame " << i;
        EXPECT_EQ(out.format.channels, static_cast<int>(f.channels)) << "frame " << i;
        EXPECT_EQ(out.format.sampleRate, file.sampleRate) << "frame " << i;
        if (i == 0 && file.infoFrame) {
            EXPECT_TRUE(AllZero(out.pcm)) << "the Info frame decodes as silence";
        }
        ours.insert(ours.end(), out.pcm.begin(), out.pcm.end());
    }
    EXPECT_EQ(frames.front().channels, file.mode == crosscheck::table::M ? 1u : 2u);

    // The tool told to decode the Info frame as a frame, as we do.
    const roundtrip::RunResult tool =
        roundtrip::RunProgram({"mpg123", "-q", "-s", "--no-gapless", "--no-infoframe", path});
    ASSERT_EQ(tool.exitStatus, 0) << roundtrip::Describe(tool);
    std::vector<int16_t> reference(tool.out.size() / 2);
    std::memcpy(reference.data(), tool.out.data(), reference.size() * 2);
    ASSERT_EQ(ours.size(), reference.size()) << "samples, ours against the tool's";
    const long diff = FirstDifference(ours, reference);
    EXPECT_EQ(diff, -1) << "first difference at sample " << diff << " (frame "
                        << diff / static_cast<long>(frames.front().samples * frames.front().channels) << ")";

    // By default the tool skips the Info frame: one frame less.
    const roundtrip::RunResult plain = roundtrip::RunProgram({"mpg123", "-q", "-s", "--no-gapless", path});
    ASSERT_EQ(plain.exitStatus, 0) << roundtrip::Describe(plain);
    const size_t infoSamples = file.infoFrame ? size_t{frames.front().samples} * frames.front().channels : 0;
    EXPECT_EQ(ours.size(), plain.out.size() / 2 + infoSamples);
}

INSTANTIATE_TEST_SUITE_P(Corpus, DecodeCorpusFile, ::testing::ValuesIn(Layer3Files()),
                         crosscheck::CorpusParamName());

// ---- One stream, several formats ---------------------------------------------

// Frames of different versions, sampling rates and channel counts follow
// each other in one decoder: each comes out in its own format, and soon
// after a change the PCM is that of the file's own decode.
TEST(Mpg123Decoder, FollowsRateAndChannelChangesBetweenFrames) {
    const char* names[] = {"m1-44k-joint-cbr128.mp3", "m25-8k-mono-cbr8.mp3", "m2-22k-stereo-cbr160.mp3",
                           "m1-48k-mono-vbr.mp3", "m25-12k-joint-cbr32.mp3"};
    constexpr size_t kTake = 12;
    DecoderPtr mixed = NewDecoder();
    ASSERT_TRUE(mixed);
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::vector<ParsedFrame> frames = ReadFrames(roundtrip::CorpusFilePath(name));
        ASSERT_GE(frames.size(), kTake);
        const std::vector<DecodedFrame> alone = DecodeAll(frames);
        for (size_t i = 0; i < kTake; ++i) {
            const DecodedFrame out = FeedAndDecode(*mixed, frames[i].bytes);
            ASSERT_TRUE(DecodeSucceeded(out.result)) << "frame " << i << ": " << Hex(out.result);
            EXPECT_EQ(out.format.sampleRate, frames[i].sampleRate) << "frame " << i;
            EXPECT_EQ(out.format.channels, static_cast<int>(frames[i].channels)) << "frame " << i;
            ASSERT_EQ(out.pcm.size(), size_t{frames[i].samples} * frames[i].channels) << "frame " << i;
            if (i >= SettlingFrames(frames[i])) {
                EXPECT_LE(MaxDifference(out.pcm, alone[i].pcm), kRoundingTolerance) << "frame " << i;
            }
        }
    }
}

// ---- Starting inside a stream --------------------------------------------------

// Playback starts at the first frame of a range, without the frames before
// it.  A frame whose bit reservoir reaches back before the first byte fed
// is reported as missing main data and decodes as silence; every other frame
// has sound, and soon after the last silent one the PCM is that of a
// decode from the file's start.
TEST(Mpg123Decoder, StartInsideAStreamReportsMissingMainData) {
    struct Case {
        const char* name;
        size_t from;  // look for a start with a non-zero main_data_begin from here
    };
    const Case cases[] = {
        {"m1-44k-joint-vbr.mp3", 30}, {"m1-32k-dual-crc-vbr.mp3", 40}, {"m2-22k-joint-vbr.mp3", 20},
        {"m25-12k-joint-crc-vbr.mp3", 20}, {"m1-44k-joint-cbr128.mp3", 50}, {"m2-24k-joint-crc.mp3", 35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ParsedFrame> frames = ReadFrames(roundtrip::CorpusFilePath(c.name));
        size_t start = c.from;
        while (start < frames.size() && MainDataBegin(frames[start]) == 0) ++start;
        ASSERT_LT(start + 8, frames.size()) << "no frame with a bit reservoir in use";
        const std::vector<DecodedFrame> whole = DecodeAll(frames);
        const std::vector<DecodedFrame> part = DecodeAll(frames, start);
        ASSERT_EQ(part.size(), frames.size() - start);

        EXPECT_EQ(part[0].result, kDecodeMainDataMissing) << Hex(part[0].result);
        size_t lastMissing = 0;
        for (size_t i = 0; i < part.size(); ++i) {
            const size_t n = start + i;
            ASSERT_TRUE(DecodeSucceeded(part[i].result)) << "frame " << n;
            ASSERT_EQ(part[i].pcm.size(), whole[n].pcm.size()) << "frame " << n;
            if (part[i].result == kDecodeMainDataMissing) {
                lastMissing = i;
                EXPECT_TRUE(AllZero(part[i].pcm)) << "frame " << n << " reported missing main data";
            } else {
                EXPECT_EQ(part[i].result, kDecodeOk) << "frame " << n;
                if (!AllZero(whole[n].pcm)) {
                    EXPECT_FALSE(AllZero(part[i].pcm)) << "frame " << n << " silent without a report";
                }
                // One frame more than after a plain start: libmpg123 may
                // spoil the first bytes of a silenced frame's main data,
                // which the frame after it may take from the reservoir.
                if (i >= lastMissing + 1 + SettlingFrames(frames[n])) {
                    EXPECT_LE(MaxDifference(part[i].pcm, whole[n].pcm), kRoundingTolerance) << "frame " << n;
                }
            }
        }
        EXPECT_LT(lastMissing, 4u);
    }
}

// ---- Reports worked out from the frame's bytes ---------------------------------

// A protected frame whose stored CRC does not match decodes all the same
// (information); a matching CRC is not reported.  Built frames, whose CRC is
// computed apart from the code under test, in the three versions and both
// channel counts.
TEST(Mpg123Decoder, ReportsAMismatchedCrcAndDecodesAnyway) {
    struct Case {
        int version, samplingIndex, bitrateIndex, mode;
        size_t bytes;
    };
    const Case cases[] = {
        {1, 0, 9, 1, 417}, {1, 1, 5, 3, 192}, {0, 0, 8, 0, 208}, {0, 2, 4, 3, 144}, {2, 0, 4, 2, 208},
    };
    for (const Case& c : cases) {
        for (bool corrupt : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "version " << c.version << " mode " << c.mode
                                              << (corrupt ? " wrong CRC" : " right CRC"));
            test::TestFrame tf;
            tf.version = c.version;
            tf.samplingIndex = c.samplingIndex;
            tf.bitrateIndex = c.bitrateIndex;
            tf.mode = c.mode;
            tf.bytes = c.bytes;
            tf.protect = true;
            tf.corruptCrc = corrupt;
            const std::vector<uint8_t> bytes = test::BuildFrame(tf);
            DecoderPtr d = NewDecoder();
            ASSERT_TRUE(d);
            const DecodedFrame out = FeedAndDecode(*d, bytes);
            // The built frame's main_data_begin points before the stream:
            // with a good CRC that is what is reported.
            EXPECT_EQ(out.result, corrupt ? kDecodeCrcError : kDecodeMainDataMissing) << Hex(out.result);
            EXPECT_EQ(SeverityOf(out.result), Severity::Information);
            EXPECT_EQ(out.pcm.size(), (c.version == 1 ? 1152u : 576u) * (c.mode == 3 ? 1u : 2u));
        }
    }

    // In a real stream: the same frame with its CRC bytes changed gives the
    // same PCM, reported.
    const std::vector<ParsedFrame> frames = ReadFrames(roundtrip::CorpusFilePath("m1-48k-stereo-crc.mp3"));
    ASSERT_GT(frames.size(), 12u);
    const std::vector<DecodedFrame> intact = DecodeAll(frames);
    DecoderPtr d = NewDecoder();
    ASSERT_TRUE(d);
    for (size_t i = 0; i < 12; ++i) {
        std::vector<uint8_t> bytes = frames[i].bytes;
        if (i == 10) bytes[5] ^= 0x01;
        const DecodedFrame out = FeedAndDecode(*d, bytes);
        EXPECT_EQ(out.result, i == 10 ? kDecodeCrcError : kDecodeOk) << "frame " << i << ": " << Hex(out.result);
        EXPECT_EQ(out.pcm, intact[i].pcm) << "frame " << i;
    }
}

// ---- Input that is not one Layer III frame --------------------------------------

// What goes wrong gives a warning or an error and no output, never a
// crash; the decoder takes the next Layer III frame as usual afterwards.
TEST(Mpg123Decoder, RejectsInputThatIsNotALayer3Frame) {
    const std::vector<ParsedFrame> layer2 = ReadFrames(roundtrip::CorpusFilePath("l2-48k-stereo-192.mp2"));
    const std::vector<ParsedFrame> layer3 = ReadFrames(roundtrip::CorpusFilePath("m1-44k-joint-cbr128.mp3"));
    ASSERT_GT(layer2.size(), 5u);
    ASSERT_GT(layer3.size(), 5u);
    std::vector<uint8_t> garbage(700);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>((i * 37 + 11) % 0xF0);
    std::vector<uint8_t> truncated(layer3[3].bytes.begin(), layer3[3].bytes.begin() + 100);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        DecodeResult expected;
    };
    const Case cases[] = {
        {"a Layer II frame", layer2[3].bytes, kDecodeWrongLayer},
        {"bytes without a sync word", garbage, kDecodeNeedMoreData},
        {"the first 100 bytes of a frame", truncated, kDecodeNeedMoreData},
        {"nothing", {}, kDecodeNeedMoreData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DecoderPtr d = NewDecoder();
        ASSERT_TRUE(d);
        // A frame before it, so that the decoder has an output format.
        const DecodedFrame first = FeedAndDecode(*d, layer3[1].bytes);
        ASSERT_EQ(first.result, kDecodeOk);
        const DecodedFrame bad = FeedAndDecode(*d, c.bytes);
        EXPECT_EQ(bad.result, c.expected) << Hex(bad.result);
        EXPECT_FALSE(DecodeSucceeded(bad.result));
        EXPECT_TRUE(bad.pcm.empty());
        EXPECT_EQ(d->GetOutputFormat().sampleRate, 44100u) << "the format of the last frame decoded stays";
        // Afterwards: a whole frame decodes (behind the truncated one it
        // may take a second attempt, as the decoder looks for the next
        // header in what it holds).
        DecodedFrame next = FeedAndDecode(*d, layer3[2].bytes);
        uint8_t out[kDecoderOutputBytes];
        size_t written = 0;
        for (int retry = 0; retry < 3 && !DecodeSucceeded(next.result); ++retry) {
            next.result = d->Decode(out, sizeof out, &written);
            if (DecodeSucceeded(next.result)) next.pcm.assign(written / 2, 0);
        }
        EXPECT_TRUE(DecodeSucceeded(next.result)) << Hex(next.result);
        EXPECT_EQ(next.pcm.size(), 2304u);
    }

    // A whole Layer II file: no frame decodes.
    DecoderPtr d = NewDecoder();
    ASSERT_TRUE(d);
    for (size_t i = 0; i < layer2.size(); ++i) {
        const DecodedFrame out = FeedAndDecode(*d, layer2[i].bytes);
        ASSERT_EQ(out.result, kDecodeWrongLayer) << "frame " << i << ": " << Hex(out.result);
    }
}

TEST(Mpg123Decoder, RefusesBadArguments) {
    DecoderPtr d = NewDecoder();
    ASSERT_TRUE(d);
    const std::vector<ParsedFrame> frames = ReadFrames(roundtrip::CorpusFilePath("m1-44k-joint-cbr128.mp3"));
    ASSERT_GT(frames.size(), 3u);
    uint8_t out[kDecoderOutputBytes];
    size_t written = 99;
    EXPECT_EQ(d->Feed(nullptr, 10), 0u);
    EXPECT_EQ(d->Feed(frames[1].bytes.data(), 0), 0u);
    EXPECT_EQ(d->Decode(out, sizeof out, &written), kDecodeNeedMoreData) << "nothing fed yet";
    EXPECT_EQ(written, 0u);

    const std::vector<uint8_t>& frame = frames[1].bytes;
    EXPECT_EQ(d->Feed(frame.data(), frame.size()), frame.size());
    struct Case {
        const char* what;
        uint8_t* out;
        size_t* written;
    };
    const Case cases[] = {
        {"no output area", nullptr, &written},
        {"no place for the count", out, nullptr},
    };
    for (const Case& c : cases) {
        written = 99;
        EXPECT_EQ(d->Decode(c.out, sizeof out, c.written), kDecodeBadParameter) << c.what;
        if (c.written) {
            EXPECT_EQ(written, 0u) << c.what;
        }
    }
    // The frame fed is still there.
    EXPECT_EQ(d->Decode(out, sizeof out, &written), kDecodeOk);
    EXPECT_EQ(written, 4608u);
}

// Too small an output area is an error that keeps the frame: the next
// Decode with room enough gives it.
TEST(Mpg123Decoder, OutputTooSmallKeepsTheFrame) {
    struct Case {
        const char* name;
        size_t frameBytes;  // PCM bytes of one frame
    };
    const Case cases[] = {{"m1-44k-joint-cbr128.mp3", 4608}, {"m2-16k-mono-cbr8.mp3", 1152},
                          {"m25-11k-stereo-cbr64.mp3", 2304}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ParsedFrame> frames = ReadFrames(roundtrip::CorpusFilePath(c.name));
        ASSERT_GT(frames.size(), 6u);
        const std::vector<DecodedFrame> reference = DecodeAll(frames);
        DecoderPtr d = NewDecoder();
        ASSERT_TRUE(d);
        std::vector<uint8_t> out(kDecoderOutputBytes);
        for (size_t i = 0; i < 6; ++i) {
            d->Feed(frames[i].bytes.data(), frames[i].bytes.size());
            size_t written = 99;
            if (i % 2 == 1) {
                EXPECT_EQ(d->Decode(out.data(), c.frameBytes - 2, &written), kDecodeOutputTooSmall);
                EXPECT_EQ(written, 0u);
                EXPECT_EQ(SeverityOf(kDecodeOutputTooSmall), Severity::Error);
            }
            ASSERT_EQ(d->Decode(out.data(), c.frameBytes, &written), kDecodeOk) << "frame " << i;
            ASSERT_EQ(written, c.frameBytes);
            std::vector<int16_t> pcm(written / 2);
            std::memcpy(pcm.data(), out.data(), written);
            EXPECT_EQ(pcm, reference[i].pcm) << "frame " << i;
        }
    }
}

// A frame that wraps around the end of the parser's ring is fed in two
// pieces: the first Decode asks for more, the second gives the frame.
TEST(Mpg123Decoder, FrameFedInTwoPieces) {
    const std::vector<ParsedFrame> frames = ReadFrames(roundtrip::CorpusFilePath("m1-44k-joint-vbr.mp3"));
    ASSERT_GT(frames.size(), 20u);
    const std::vector<DecodedFrame> reference = DecodeAll(frames);
    DecoderPtr d = NewDecoder();
    ASSERT_TRUE(d);
    uint8_t out[kDecoderOutputBytes];
    for (size_t i = 0; i < 20; ++i) {
        const std::vector<uint8_t>& f = frames[i].bytes;
        const size_t split = std::min<size_t>(f.size() - 1, 1 + i * 13 % f.size());
        size_t written = 0;
        ASSERT_EQ(d->Feed(f.data(), split), split);
        ASSERT_EQ(d->Decode(out, sizeof out, &written), kDecodeNeedMoreData) << "frame " << i;
        ASSERT_EQ(d->Feed(f.data() + split, f.size() - split), f.size() - split);
        ASSERT_EQ(d->Decode(out, sizeof out, &written), kDecodeOk) << "frame " << i;
        ASSERT_EQ(written, reference[i].pcm.size() * 2);
        EXPECT_EQ(std::memcmp(out, reference[i].pcm.data(), written), 0) << "frame " << i;
    }
}

}  // namespace
}  // namespace miravel::playback_test
