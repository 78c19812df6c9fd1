// Every Layer III corpus file's peaks against mpg123's own decode of the
// same frames.  `mpg123 --no-gapless --no-infoframe -e s16 -s` decodes every
// frame, the Info frame included, at its full length (1152 samples per
// channel for MPEG-1, 576 for MPEG-2 and 2.5) with the decoder's state
// carried across frames, so frame j of its output is samples [j n, (j + 1) n)
// and lines up with indexed frame j.  Both sides round to 16 bits in the
// same library, so the figures agree to within float rounding; a frame fed
// out of order, twice or not at all moves them by far more.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "document/audio_document.h"
#include "peaks/source_peaks.h"
#include "tests/crosscheck/corpus_table.h"
#include "tests/support/run_program.h"

namespace miravel {
namespace {

using crosscheck::CorpusFile;
using crosscheck::CorpusParamName;
using crosscheck::kCorpus;

class CorpusPeaks : public ::testing::TestWithParam<CorpusFile> {};

TEST_P(CorpusPeaks, EqualThePeaksOfMpg123sDecodeFrameByFrame) {
    const CorpusFile& f = GetParam();
    if (f.layer != bitstream::kLayerIII) GTEST_SKIP() << "no Layer III frames to measure";
    const std::string path = crosscheck::CorpusPath(f);
    AudioDocument doc;
    ASSERT_TRUE(doc.Load(path)) << path;
    ASSERT_GT(doc.GetFrameCount(), 0u);
    const FrameIndex& index = *doc.Frame(0)->index;

    PeaksOptions options;
    options.useCache = false;
    std::vector<FramePeak> ours;
    ASSERT_TRUE(MeasureSourcePeaks(index, options, ours).ok());

    const test::RunResult decoded =
        test::RunProgram({"mpg123", "--no-gapless", "--no-infoframe", "-q", "-e", "s16", "-s", path});
    ASSERT_EQ(decoded.exitStatus, 0) << test::Describe(decoded);
    const unsigned channels = f.mode == 3 ? 1 : 2;
    const size_t perFrame = (f.version == bitstream::kVersionMpeg1 ? 1152 : 576) * channels;
    std::vector<int16_t> pcm(decoded.out.size() / 2);
    std::memcpy(pcm.data(), decoded.out.data(), pcm.size() * 2);
    ASSERT_EQ(pcm.size(), perFrame * ours.size()) << "mpg123 gave " << pcm.size() / double(perFrame) << " frames";

    constexpr double kTolerance = 1e-6;  // float rounding of the same 16-bit samples
    int differing = 0;
    for (size_t j = 0; j < ours.size(); ++j) {
        const FramePeak theirs = MeasurePcm(&pcm[j * perFrame], perFrame);
        if (std::fabs(theirs.peak - ours[j].peak) > kTolerance || std::fabs(theirs.rms - ours[j].rms) > kTolerance) {
            if (++differing <= 5)
                ADD_FAILURE() << "frame " << j << ": peak " << ours[j].peak << " vs " << theirs.peak << ", rms "
                              << ours[j].rms << " vs " << theirs.rms;
        }
    }
    EXPECT_EQ(differing, 0) << "of " << ours.size() << " frames";
    // Something was measured: the corpus is not silent.
    float loudest = 0;
    for (const FramePeak& p : ours) loudest = std::max(loudest, p.peak);
    EXPECT_GT(loudest, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusPeaks, ::testing::ValuesIn(kCorpus), CorpusParamName());

}  // namespace
}  // namespace miravel
