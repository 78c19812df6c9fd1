// What playback sounds like: the PCM the engine queues, recorded by the
// virtual device, against mpg123 decoding the same files.  A whole
// document played from its first frame is the file decoded from its first
// byte, so every frame must come out sample for sample as mpg123 gives it
// (mpg123's command line skips an encoder's Info frame, which the engine
// plays as one frame of silence, so a sample may round one unit apart).  Mono frames come out as stereo with
// equal channels; a lowered frame comes out 2^(-d/4) as loud.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/playback/playback_fixture.h"

namespace miravel::playtest {
namespace {

using test::RecordingUserInterface;

struct Played {
    std::vector<int16_t> ours;    // what the device got
    std::vector<int16_t> theirs;  // mpg123, aligned with ours (Info frame added as silence)
    size_t frameSamples = 0;      // interleaved stereo samples per frame
    std::vector<uint32_t> bufferLengths;
};

// Plays the whole file through a document prepared by `edit` and decodes
// the file with mpg123.
Played PlayWhole(const std::string& path, const std::function<void(AudioDocument&)>& edit = {}) {
    Played p;
    RecordingUserInterface ui;
    VirtualWaveOutput output;
    CountingView view;
    PlayDocument doc(ui, &output);
    EXPECT_TRUE(doc.Load(path));
    if (edit) edit(doc);
    doc.SetPlaybackView(&view);
    doc.Play(0, doc.GetFrameCount() - 1);
    EXPECT_TRUE(view.WaitEnded(1, 60s));
    p.ours = output.Played();
    const auto sessions = output.Sessions();
    for (const auto& s : sessions) p.bufferLengths.insert(p.bufferLengths.end(), s.bufferLengths.begin(), s.bufferLengths.end());
    EXPECT_EQ(p.bufferLengths.size(), doc.GetFrameCount());
    p.frameSamples = p.bufferLengths.empty() ? 0 : p.bufferLengths[0] / 2;
    p.theirs = DecodeWithMpg123(path);
    // One frame fewer from mpg123: the Info frame, which we play as silence.
    if (p.theirs.size() + p.frameSamples == p.ours.size()) {
        EXPECT_TRUE(std::all_of(p.ours.begin(), p.ours.begin() + p.frameSamples, [](int16_t s) { return s == 0; }));
        p.theirs.insert(p.theirs.begin(), p.frameSamples, 0);
    }
    return p;
}

class WholeFileTest : public ::testing::TestWithParam<const char*> {};

TEST_P(WholeFileTest, PlaysEveryFrameAsMpg123DecodesIt) {
    const std::string path = roundtrip::CorpusFilePath(GetParam());
    const Played p = PlayWhole(path);
    ASSERT_EQ(p.ours.size(), p.theirs.size());
    size_t differing = 0;
    for (size_t i = 0; i < p.ours.size(); ++i) {
        const int d = std::abs(int(p.ours[i]) - int(p.theirs[i]));
        ASSERT_LE(d, 1) << "sample " << i << " in frame " << i / p.frameSamples;
        differing += d != 0;
    }
    // The engine decodes the Info frame, mpg123's command line skips it:
    // that moves the synthesis filter's ring by one frame, and its
    // floating-point sums now and then round a sample the other way.
    EXPECT_LT(differing, p.ours.size() / 1000);
}

INSTANTIATE_TEST_SUITE_P(Corpus, WholeFileTest,
                         ::testing::Values("m1-44k-joint-cbr128.mp3", "m1-48k-stereo-crc.mp3", "m1-44k-joint-vbr.mp3",
                                           "m2-22k-stereo-cbr160.mp3", "m2-24k-joint-crc.mp3",
                                           "m25-12k-joint-cbr32.mp3", "m25-11k-mono-crc.mp3",
                                           "m1-48k-mono-vbr.mp3", "m1-48k-joint-cbr64-notag.mp3"),
                         [](const auto& p) {
                             std::string name = p.param;
                             std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

TEST(MonoPlayback, GivesStereoBuffersWithEqualChannels) {
    for (const char* file : {"m1-32k-mono-cbr32.mp3", "m2-16k-mono-cbr8.mp3", "m25-8k-mono-cbr8.mp3"}) {
        SCOPED_TRACE(file);
        const Played p = PlayWhole(roundtrip::CorpusFilePath(file));
        ASSERT_FALSE(p.ours.empty());
        const uint32_t expected = std::string(file).rfind("m1", 0) == 0 ? 4608 : 2304;  // 1152 or 576 pairs
        for (uint32_t length : p.bufferLengths) ASSERT_EQ(length, expected);
        long differing = 0, loud = 0;
        for (size_t i = 0; i + 1 < p.ours.size(); i += 2) {
            differing += p.ours[i] != p.ours[i + 1];
            loud += std::abs(p.ours[i]) > 100;
        }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(loud, 1000);  // not silence
        ASSERT_EQ(p.ours.size(), p.theirs.size());
        for (size_t i = 0; i < p.ours.size(); ++i) ASSERT_LE(std::abs(int(p.ours[i]) - int(p.theirs[i])), 1) << i;
    }
}

// Frames 200 on are lowered by d steps: where the frames around are
// lowered alike (the decoder's state reaches two frames back), each frame
// decodes to the original's samples times 2^(-d/4).
TEST(FadedPlayback, ALevelShiftScalesTheAmplitude) {
    const std::string path = ToneFile44k();
    ASSERT_FALSE(path.empty());
    std::vector<int> steps;
    const Played p = PlayWhole(path, [&](AudioDocument& doc) {
        doc.GainDown(200, doc.GetFrameCount() - 1);
        doc.GainDown(200, doc.GetFrameCount() - 1);
        for (uint32_t i = 0; i < doc.GetFrameCount(); ++i) {
            uint16_t unfaded = 0;
            const uint16_t level = doc.GetFrameGain(i, &unfaded);
            steps.push_back(int(unfaded) - int(level));
        }
    });
    ASSERT_EQ(p.ours.size(), p.theirs.size());
    const size_t n = p.frameSamples;
    int checked = 0;
    for (size_t f = 3; f + 1 < steps.size(); ++f) {
        if (steps[f] == 0 || steps[f - 1] != steps[f] || steps[f - 2] != steps[f] || steps[f + 1] != steps[f]) continue;
        const double original = Rms(&p.theirs[f * n], n);
        if (original < 1000) continue;
        const double ratio = Rms(&p.ours[f * n], n) / original;
        ASSERT_NEAR(ratio, std::pow(2.0, -steps[f] / 4.0), 0.01) << "frame " << f << " lowered by " << steps[f];
        ++checked;
    }
    EXPECT_GT(checked, 500);
    // The frames before the fade are untouched.
    EXPECT_TRUE(std::equal(p.ours.begin(), p.ours.begin() + 198 * n, p.theirs.begin()));
}

}  // namespace
}  // namespace miravel::playtest
