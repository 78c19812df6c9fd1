// `miravel edit` and `miravel convert` from a source that is not what the
// tool indexed or began to read: a raw or RIFF file cut short or
// overwritten while the tool saves (a preloaded shim,
// change_on_create_shim.cpp, changes it as the tool creates its output),
// and a RIFF file whose index chunk points at zeroed audio or lists its
// frames backwards.  The tool must fail with exit status 1, name the source
// and the reason, and leave OUT as it was; for the index chunk the message
// tells how to recover, and that way indeed works.  The commands that only
// read such a file (info, peaks, silences, joints, a split at silences)
// say the same and exit with status 1.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "tests/roundtrip/roundtrip_support.h"
#include "tests/support/test_frames.h"

namespace miravel::roundtrip {
namespace {

constexpr size_t kFrameBytes = 417;
constexpr int kFrames = 300;

std::vector<uint8_t> Frames(int count) { return test::BuildFrameRun(0, count, test::DistinctFrame); }

// The tool with the shim changing the source as OUT is written.
test::RunResult RunWhileChanging(const std::string& folder, const std::string& change,
                                         const std::vector<std::string>& args) {
    // A sanitizer runtime wants to be loaded first; the shim comes first.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asanOptions =
        std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0";
    std::vector<std::string> argv{"/usr/bin/env",
                                  std::string("LD_PRELOAD=") + MIRAVEL_CHANGE_SHIM_PATH,
                                  asanOptions,
                                  "MIRAVEL_SHIM_FOLDER=" + folder,
                                  "MIRAVEL_SHIM_CHANGE=" + change,
                                  MIRAVEL_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::RunProgram(argv, 60);
}

struct ChangeCase {
    const char* name;
    const char* change;   // what the shim does to IN ("%s" stands for its path)
    const char* command;  // "edit" (erasing 10 frames) or "convert"
    bool riff;            // IN is a RIFF file with an index chunk, else raw
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class EditSourceChanged : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(EditSourceChanged, FailsAndLeavesOut) {
    const ChangeCase& c = GetParam();
    ScratchDir dir;
    const std::string raw = dir.File("raw.mp3"), in = dir.File(c.riff ? "in.wav" : "in.mp3");
    const std::string outDir = dir.File("out"), out = outDir + "/out.mp3";
    // IN as it is before every run.
    auto writeIn = [&] {
        WriteAll(raw, Frames(kFrames));
        if (!c.riff) {
            WriteAll(in, Frames(kFrames));
            return true;
        }
        const auto converted = Miravel({"convert", raw, in, "--riff"}, 60);
        EXPECT_EQ(converted.exitStatus, 0) << test::Describe(converted);
        return converted.exitStatus == 0;
    };
    ASSERT_TRUE(writeIn());
    ASSERT_EQ(::mkdir(outDir.c_str(), 0755), 0);
    const bool edit = std::string(c.command) == "edit";
    const std::vector<std::string> args = edit ? std::vector<std::string>{"edit", in, "-o", out, "--erase", "100-109"}
                                               : std::vector<std::string>{"convert", in, out};
    const std::vector<uint8_t> original = {'o', 'l', 'd'};
    WriteAll(out, original);

    std::string change = c.change;
    change.replace(change.find("%s"), 2, in);
    const auto r = RunWhileChanging(outDir + "/", change, args);
    EXPECT_EQ(r.exitStatus, 1) << test::Describe(r);
    EXPECT_NE(r.err.find(in), std::string::npos) << test::Describe(r);
    EXPECT_NE(r.err.find("has changed since it was opened"), std::string::npos) << test::Describe(r);
    EXPECT_TRUE(ReadAll(out) == original) << "OUT changed";

    // Without a change the same command succeeds: the shim alone is harmless.
    ASSERT_TRUE(writeIn());
    const auto ok = RunWhileChanging(outDir + "/", "zero /nonexistent 0 0", args);
    EXPECT_EQ(ok.exitStatus, 0) << test::Describe(ok);
    const int written = edit ? kFrames - 10 : kFrames;
    EXPECT_EQ(ok.out, std::to_string(written) + " frames written to " + out + "\n");
    if (!c.riff) {
        EXPECT_EQ(ReadAll(out).size(), static_cast<size_t>(written) * kFrameBytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Edit, EditSourceChanged,
                         ::testing::Values(ChangeCase{"truncated", "truncate %s 40000", "edit", false},
                                           ChangeCase{"zeroed_in_place", "zero %s 60000 20000", "edit", false},
                                           ChangeCase{"convert_raw_truncated", "truncate %s 40000", "convert", false},
                                           ChangeCase{"convert_raw_zeroed_in_place", "zero %s 60000 20000", "convert", false},
                                           ChangeCase{"convert_riff_truncated", "truncate %s 40000", "convert", true},
                                           ChangeCase{"convert_riff_zeroed_in_place", "zero %s 60000 20000", "convert", true}),
                         [](const auto& p) { return std::string(p.param.name); });

struct IndexCase {
    const char* name;
    bool reverse;  // the records reversed, else audio zeroed in the middle
};

void PrintTo(const IndexCase& c, std::ostream* os) { *os << c.name; }

// Writes at `x` a RIFF file that `miravel convert` made, then damaged as
// `c` says with its size kept, so that its index chunk no longer matches
// its audio; returns the file's bytes.
std::vector<uint8_t> WriteStaleIndexFile(const ScratchDir& dir, const std::string& x, const IndexCase& c) {
    const std::string raw = dir.File("s.mp3");
    WriteAll(raw, Frames(kFrames));
    const auto converted = Miravel({"convert", raw, x, "--riff"}, 60);
    EXPECT_EQ(converted.exitStatus, 0) << test::Describe(converted);
    std::vector<uint8_t> bytes = ReadAll(x);
    const auto chunks = WalkChunks(bytes);
    const ChunkSpan* data = FindChunk(chunks, "data");
    const ChunkSpan* index = FindChunk(chunks, "syn1");
    EXPECT_TRUE(data && index);
    if (!data || !index) return {};
    EXPECT_EQ(data->headerOffset + 8, 68u) << "the frames no longer start at byte 68, as the message says";
    if (c.reverse) {
        const size_t first = index->headerOffset + 8, n = index->size / 24;
        for (size_t i = 0; i < n / 2; ++i)
            std::swap_ranges(bytes.begin() + static_cast<long>(first + i * 24),
                             bytes.begin() + static_cast<long>(first + i * 24 + 24),
                             bytes.begin() + static_cast<long>(first + (n - 1 - i) * 24));
    } else {
        const size_t from = 68 + 100 * kFrameBytes;
        std::fill(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(from + 40 * kFrameBytes), 0);
    }
    WriteAll(x, bytes);
    return bytes;
}

class EditIndexMismatch : public ::testing::TestWithParam<IndexCase> {};

TEST_P(EditIndexMismatch, FailsTellingHowToRecover) {
    const IndexCase& c = GetParam();
    ScratchDir dir;
    const std::string x = dir.File("x.wav"), y = dir.File("y.wav");
    const std::vector<uint8_t> bytes = WriteStaleIndexFile(dir, x, c);
    ASSERT_FALSE(bytes.empty());
    const std::vector<uint8_t> original = {'o', 'l', 'd'};
    WriteAll(y, original);

    const auto r = Miravel({"edit", x, "-o", y, "--erase", "0-0"}, 60);
    EXPECT_EQ(r.exitStatus, 1) << test::Describe(r);
    EXPECT_NE(r.err.find(x), std::string::npos) << test::Describe(r);
    EXPECT_NE(r.err.find("does not match its audio"), std::string::npos) << test::Describe(r);
    EXPECT_NE(r.err.find("bs=68 skip=1"), std::string::npos) << test::Describe(r);
    EXPECT_TRUE(ReadAll(y) == original) << "y.wav changed";

    // The way out the message gives: the frame data from byte 68 on, in a
    // file of its own, opens by a scan and saves.
    const std::string copy = dir.File("copy.mp3"), saved = dir.File("saved.mp3");
    WriteAll(copy, std::vector<uint8_t>(bytes.begin() + 68, bytes.end()));
    const auto recovered = Miravel({"edit", copy, "-o", saved, "--erase", "0-0"}, 60);
    EXPECT_EQ(recovered.exitStatus, 0) << test::Describe(recovered);
    const size_t expectedFrames = c.reverse ? kFrames - 1 : kFrames - 40 - 1;
    EXPECT_EQ(ReadAll(saved).size(), expectedFrames * kFrameBytes);
}

INSTANTIATE_TEST_SUITE_P(Edit, EditIndexMismatch,
                         ::testing::Values(IndexCase{"audio_zeroed", false}, IndexCase{"records_reversed", true}),
                         [](const auto& p) { return std::string(p.param.name); });

// The other commands that read such a file's frames say what edit says,
// not that the file changed while it was read, and exit with status 1:
// `info` prints none of the index's figures, `split` writes no part.
class ReadersOfAStaleIndex : public ::testing::TestWithParam<IndexCase> {};

TEST_P(ReadersOfAStaleIndex, SayTheIndexDoesNotMatch) {
    ScratchDir dir;
    const std::string x = dir.File("x.wav"), parts = dir.File("parts");
    ASSERT_FALSE(WriteStaleIndexFile(dir, x, GetParam()).empty());
    const std::vector<std::vector<std::string>> commands = {
        {"info", x},
        {"peaks", x},
        {"silences", x},
        {"joints", x},
        {"joints", "--summary", x},
        {"split", x, "-o", parts, "--at-silences"},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const auto r = Miravel(args, 60);
        EXPECT_EQ(r.exitStatus, 1) << test::Describe(r);
        EXPECT_NE(r.err.find(x), std::string::npos) << test::Describe(r);
        EXPECT_NE(r.err.find("does not match its audio"), std::string::npos) << test::Describe(r);
        EXPECT_EQ(r.err.find("changed while it was read"), std::string::npos) << test::Describe(r);
        if (args[0] == "info" || args[0] == "joints") {
            EXPECT_EQ(r.out, "") << "figures of a stale index";
        }
    }
    EXPECT_TRUE(test::FolderNames(parts).empty()) << "split wrote a part";
}

INSTANTIATE_TEST_SUITE_P(Commands, ReadersOfAStaleIndex,
                         ::testing::Values(IndexCase{"audio_zeroed", false}, IndexCase{"records_reversed", true}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace miravel::roundtrip
