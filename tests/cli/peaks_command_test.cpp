// `miravel peaks` through the built tool: the figures it prints (text and
// JSON, in dBFS) are those the core measures, it fills the same cache, and
// it refuses what it cannot do with the tool's exit codes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "document/audio_document.h"
#include "peaks/peak_cache.h"
#include "peaks/source_peaks.h"
#include "tests/peaks/peaks_test_support.h"
#include "tests/support/run_program.h"
#include "tests/support/sound_files.h"

namespace miravel {
namespace {

using test::Describe;
using test::RunProgram;
using test::RunResult;

// A printed dBFS figure ("-inf" and null are silence) against the figure
// it stands for, printed with two decimals.
::testing::AssertionResult PrintedAs(const std::string& printed, float amplitude) {
    // The expected figure is the core's linear amplitude converted by ToDbfs; silence converts to
    // an infinite value.
    const double want = ToDbfs(amplitude);
    const bool silence = printed == "-inf" || printed == "null";
    // An infinite expected figure passes only when silence was printed; any other passes only when
    // a number was printed within 0.006 dB of it. A two-decimal print is off by at most 0.005, so
    // -6.0206 printed as "-6.02" passes, while "-6.03" fails.
    if (std::isinf(want) ? silence : !silence && std::fabs(std::stod(printed) - want) <= 0.006)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << printed << " printed for " << want << " dBFS";
}

// The tone is 2 s of a 300 Hz sine faded out, so the figures fall frame by frame toward silence.
TEST(PeaksCommand, PrintsTheCoresFiguresInDecibelsAndFillsTheCache) {
    peakstest::ScratchCache cache;
    test::ScratchDir dir;
    const std::string mp3 = dir.File("tone.mp3");
    ASSERT_TRUE(test::MakeSoundFile(mp3, {"2", "sine", "300", "fade", "t", "1.5", "0", "0"}));
    AudioDocument doc;
    ASSERT_TRUE(doc.Load(mp3));
    const FrameIndex& index = *doc.Frame(0)->index;
    PeaksOptions options;
    // With the cache off, the core's figures are measured from the audio and not read back from a
    // cache file.
    options.useCache = false;
    std::vector<FramePeak> core;
    ASSERT_TRUE(MeasureSourcePeaks(index, options, core).ok());

    const RunResult text = RunProgram({MIRAVEL_CLI_PATH, "peaks", mp3});
    ASSERT_EQ(text.exitStatus, 0) << Describe(text);
    struct stat st;
    // The cache file exists at the path derived from the index's identity once the text run has
    // finished.
    EXPECT_EQ(::stat(PeakCachePath(*index.Identity()).c_str(), &st), 0);
    const RunResult json = RunProgram({MIRAVEL_CLI_PATH, "peaks", "--json", mp3});
    ASSERT_EQ(json.exitStatus, 0) << Describe(json);

    std::istringstream lines(text.out);
    std::string line;
    size_t n = 0;
    while (std::getline(lines, line)) {
        unsigned frame = 0;
        char peak[32] = {}, rms[32] = {};
        // Each text line holds the frame number, the peak and the RMS; %31s keeps each figure
        // within its 32-byte buffer.
        ASSERT_EQ(std::sscanf(line.c_str(), "%u %31s %31s", &frame, peak, rms), 3) << line;
        // Frames are listed from 0 upward, with none skipped or repeated.
        ASSERT_EQ(frame, n);
        ASSERT_LT(n, core.size());
        EXPECT_TRUE(PrintedAs(peak, core[n].peak)) << line;
        EXPECT_TRUE(PrintedAs(rms, core[n].rms)) << line;
        ++n;
    }
    // The text lists exactly as many frames as the core measured.
    EXPECT_EQ(n, core.size());

    std::istringstream objects(json.out);
    // The JSON has "[" alone on its first line, then one object per line, then "]".
    ASSERT_TRUE(std::getline(objects, line));
    EXPECT_EQ(line, "[");
    n = 0;
    while (std::getline(objects, line) && line != "]") {
        unsigned frame = 0;
        char peak[32] = {}, rms[32] = {};
        // The peak is read up to its comma and the RMS up to the closing brace, so either can be a
        // number or null.
        ASSERT_EQ(std::sscanf(line.c_str(), " {\"frame\": %u, \"peakDb\": %31[^,], \"rmsDb\": %31[^}]}", &frame, peak, rms),
                  3)
            << line;
        ASSERT_EQ(frame, n);
        ASSERT_LT(n, core.size());
        EXPECT_TRUE(PrintedAs(peak, core[n].peak)) << line;
        EXPECT_TRUE(PrintedAs(rms, core[n].rms)) << line;
        // Every object but the last ends with a comma.
        EXPECT_EQ(line.back() == ',', n + 1 < core.size()) << line;
        ++n;
    }
    // The loop stopped at the closing "]", not at the end of the output.
    EXPECT_EQ(line, "]");
    EXPECT_EQ(n, core.size());
}

TEST(PeaksCommand, RefusesWithTheToolsExitCodes) {
    peakstest::ScratchCache cache;
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // Status 2 is for a usage error (no file, an unknown option, two files), 1 for a file that
    // cannot be opened, and 0 for --help.
    const Case cases[] = {
        {{"peaks"}, 2},
        {{"peaks", "--loud", "x.mp3"}, 2},
        {{"peaks", "a.mp3", "b.mp3"}, 2},
        {{"peaks", "/nonexistent/file.mp3"}, 1},
        {{"peaks", "--help"}, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {MIRAVEL_CLI_PATH};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const RunResult r = RunProgram(argv);
        // The last argument names the failing case in the message.
        EXPECT_EQ(r.exitStatus, c.status) << c.args.back() << ": " << Describe(r);
    }
}

}  // namespace
}  // namespace miravel
