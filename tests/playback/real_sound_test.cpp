// The whole chain with real sound: `miravel play` on a tone file made by
// lame, through the engine, libmpg123 and PortAudio into a private
// PulseAudio server (the `pulse` fixture), recorded from its null sink's
// monitor.  The tone must arrive whole: as long as the decoded file's tone,
// at its frequency, without a gap.
#include <gtest/gtest.h>

#include <thread>

#include "tests/playback/playback_fixture.h"
#include "tests/playback_devices/audio_support.h"

namespace miravel::playtest {
namespace {

using playback_test::FindExactly;
using playback_test::FindSound;
using playback_test::LongestQuietRun;
using playback_test::Recorder;
using playback_test::Span;
using playback_test::ZeroCrossingHz;

constexpr uint32_t kRate = 44100;
constexpr int kLoud = 1000;    // the tone (amplitude about 16000) away from its zero crossings
constexpr int kQuiet = 300;    // for finding gaps
constexpr double kTolerance = 0.05;

TEST(RealSound, MiravelPlayDeliversAToneFileWhole) {
    const std::string tone = MakeMp3("tone1k", {"-r", "44100", "-c", "2", "-b", "16", "synth", "3", "sine", "1000",
                                                "gain", "-6"},
                                     {"-b", "128"});
    ASSERT_FALSE(tone.empty());
    const std::vector<int16_t> reference = DecodeWithMpg123(tone);
    const Span expected = FindSound(reference, kLoud);
    ASSERT_GE(expected.first, 0);

    test::ScratchDir dir;
    Recorder recorder(dir.File("rec.wav"));
    const Status recording = recorder.Start();
    ASSERT_TRUE(recording.ok()) << recording.failure().reason;
    const test::RunResult run = roundtrip::Miravel({"play", tone}, 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const std::vector<int16_t> rec = recorder.Stop();
    ASSERT_EQ(run.exitStatus, 0) << test::Describe(run);
    EXPECT_NE(run.out.find("played "), std::string::npos) << run.out;

    const Span sound = FindSound(rec, kLoud);
    ASSERT_GE(sound.first, 0) << "nothing was recorded";
    EXPECT_NEAR(double(sound.last - sound.first) / kRate, double(expected.last - expected.first) / kRate, kTolerance);
    EXPECT_NEAR(ZeroCrossingHz(rec, sound.first, sound.last, kRate), 1000.0, 5.0);
    EXPECT_LT(LongestQuietRun(rec, sound.first, sound.last, kQuiet), 20u) << "a gap in the tone";
    // The first samples of the tone arrive exactly as decoded.
    const std::vector<int16_t> start(reference.begin() + 2 * expected.first, reference.end());
    EXPECT_GE(FindExactly(rec, start), 0);
}

}  // namespace
}  // namespace miravel::playtest
