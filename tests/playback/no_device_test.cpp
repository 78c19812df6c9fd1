// No sound server and no sound card: a play through PortAudio shows the
// "No valid audio devices!" message once per start and ends; nothing hangs
// or crashes, and the command-line tool says so in one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "playback/portaudio_output.h"
#include "tests/playback/playback_fixture.h"

namespace miravel::playtest {
namespace {

TEST(NoDevice, EveryPlayShowsTheMessageOnceAndEnds) {
    const std::string path = ToneFile22k();
    ASSERT_FALSE(path.empty());
    test::RecordingUserInterface ui;
    PortAudioOutput output;
    CountingView view;
    PlayDocument doc(ui, &output);
    ASSERT_TRUE(doc.Load(path));
    doc.SetPlaybackView(&view);
    for (size_t start = 1; start <= 2; ++start) {
        EXPECT_FALSE(doc.Play(0, 99));
        EXPECT_FALSE(doc.IsPlaying());
        ASSERT_EQ(ui.boxes.size(), start);
        EXPECT_EQ(ui.boxes.back().id, kStrNoAudioDevice);
    }
    EXPECT_EQ(doc.BuffersInExistence(), 1);
    EXPECT_FALSE(doc.DeviceOpen());
}

TEST(NoDevice, MiravelPlayFailsWithOneLine) {
    const test::RunResult run = roundtrip::Miravel({"play", ToneFile22k()}, 60);
    EXPECT_EQ(run.exitStatus, 1) << test::Describe(run);
    std::istringstream lines(run.err);
    std::string line;
    int ours = 0;
    while (std::getline(lines, line)) ours += line.rfind("miravel", 0) == 0;
    EXPECT_EQ(ours, 1) << run.err;
    EXPECT_NE(run.err.find("miravel play: No valid audio devices!"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace miravel::playtest
