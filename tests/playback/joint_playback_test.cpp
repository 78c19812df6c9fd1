// What plays at a joint is what a save writes there: a document with an
// erase in the middle is played through the virtual device and compared,
// sample for sample, with mpg123 decoding the same edit saved by the tool.
// Both go through the joint repair; without it in playback, the frame after
// the joint would play as silence or noise while the saved file decodes it
// whole.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/playback/playback_fixture.h"

namespace miravel::playtest {
namespace {

using test::RecordingUserInterface;

class JointPlaybackTest : public ::testing::TestWithParam<const char*> {};

TEST_P(JointPlaybackTest, AnErasedRangePlaysAsItsSaveDecodes) {
    const std::string path = roundtrip::CorpusFilePath(GetParam());
    RecordingUserInterface ui;
    VirtualWaveOutput output;
    CountingView view;
    PlayDocument doc(ui, &output);
    ASSERT_TRUE(doc.Load(path));
    const uint32_t n = doc.GetFrameCount();
    const uint32_t first = n / 3, last = n / 2;
    doc.EraseFrames(first, last);
    doc.SetPlaybackView(&view);
    doc.Play(0, doc.GetFrameCount() - 1);
    ASSERT_TRUE(view.WaitEnded(1, 60s));
    const std::vector<int16_t> ours = output.Played();
    size_t buffers = 0;
    for (const auto& s : output.Sessions()) buffers += s.bufferLengths.size();
    ASSERT_EQ(buffers, doc.GetFrameCount());
    const size_t frameSamples = ours.size() / buffers;

    test::ScratchDir dir;
    const std::string saved = dir.File("saved.mp3");
    const auto r = roundtrip::Miravel(
        {"edit", path, "-o", saved, "--erase", std::to_string(first) + "-" + std::to_string(last)});
    ASSERT_EQ(r.exitStatus, 0) << test::Describe(r);
    std::vector<int16_t> theirs = DecodeWithMpg123(saved);
    // mpg123's command line skips the encoder's Info frame, which the
    // engine plays as one frame of silence.
    if (theirs.size() + frameSamples == ours.size()) theirs.insert(theirs.begin(), frameSamples, 0);
    ASSERT_EQ(ours.size(), theirs.size());

    const size_t joint = first * frameSamples;  // the first sample of the frame after the joint
    ASSERT_GT(std::count_if(ours.begin() + joint, ours.begin() + joint + frameSamples, [](int16_t s) { return s != 0; }),
              0)
        << "the frame after the joint plays as silence";
    size_t differing = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        const int d = std::abs(int(ours[i]) - int(theirs[i]));
        ASSERT_LE(d, 1) << "sample " << i << " in frame " << i / frameSamples << " (the joint is before frame "
                        << first << ")";
        differing += d != 0;
    }
    // The decoders' synthesis rings stand one frame apart (the Info frame),
    // so a sample now and then rounds the other way.
    EXPECT_LT(differing, ours.size() / 1000);
}

INSTANTIATE_TEST_SUITE_P(Corpus, JointPlaybackTest,
                         ::testing::Values("m1-44k-joint-vbr.mp3", "m1-44k-mono-crc.mp3", "m2-22k-joint-vbr.mp3",
                                           "m25-12k-joint-crc-vbr.mp3", "m1-48k-joint-cbr64-notag.mp3",
                                           "m1-32k-stereo-cbr320.mp3"),
                         [](const auto& p) {
                             std::string name = p.param;
                             std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

}  // namespace
}  // namespace miravel::playtest
