// `miravel edit` through the built tool: sequences of operations on a
// generated file, checked against the frames of the output (located with
// `miravel frames --json` and compared byte for byte with the frames they
// must be), ranges and positions as frame numbers and as times, frames
// copied from another file, undo and redo, the output form, fades with the settings
// given on the command line, and bad arguments that must end in a one-line
// error, a non-zero status and OUT as it was.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/roundtrip/roundtrip_support.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/riff_builder.h"
#include "tests/support/test_frames.h"

namespace miravel::roundtrip {
namespace {

constexpr size_t kSideInfoEnd = 4 + 32;  // header and side information of an unprotected MPEG-1 stereo frame

// Frame i of file 'a' (50 frames, level 60 + i) or 'b' (12 frames, level 150 + i).
// A frame lasts 1152 / 44100 s = 26.12 ms: frame k starts at k * 26.12 ms,
// truncated to whole milliseconds.
std::vector<uint8_t> MakeFrame(char file, int i) {
    test::TestFrame f;
    const int level = (file == 'a' ? 60 : 150) + i;
    f.gains[0][0] = 40;
    f.gains[0][1] = 50;
    f.gains[1][0] = 55;
    f.gains[1][1] = level;
    f.fill = static_cast<uint8_t>((file == 'a' ? 0x10 : 0x80) + i);
    return test::BuildFrame(f);
}

unsigned LevelOf(char file, int i) { return static_cast<unsigned>((file == 'a' ? 60 : 150) + i); }

struct Want {
    char file;
    int index;
};

// "a0-9,b2-4,a10-49": frames of a and b in that order.
std::vector<Want> Spec(const std::string& spec) {
    std::vector<Want> out;
    size_t at = 0;
    while (at < spec.size()) {
        size_t end = spec.find(',', at);
        if (end == std::string::npos) end = spec.size();
        const std::string part = spec.substr(at, end - at);
        const char file = part[0];
        const size_t dash = part.find('-');
        const int first = std::atoi(part.substr(1, dash - 1).c_str());
        const int last = dash == std::string::npos ? first : std::atoi(part.substr(dash + 1).c_str());
        for (int i = first; i <= last; ++i) out.push_back({file, i});
        at = end + 1;
    }
    return out;
}

struct OutputFrame {
    std::vector<uint8_t> bytes;
    unsigned level = 0;
};

// The frames of `path` as the tool lists them, with their bytes.
std::vector<OutputFrame> ListFrames(const std::string& path) {
    const RunResult r = Miravel({"frames", path, "--json"});
    EXPECT_EQ(r.exitStatus, 0) << Describe(r);
    bool ok = false;
    const std::vector<ListedFrame> listed = ParseFramesJson(r.out, ok);
    EXPECT_TRUE(ok) << r.out.substr(0, 300);
    const std::vector<uint8_t> bytes = ReadAll(path);
    std::vector<OutputFrame> frames;
    for (size_t k = 0; k < listed.size(); ++k) {
        const size_t at = static_cast<size_t>(listed[k].bitOffset / 8);
        const size_t n = listed[k].bitOffset % 8 == 0 && at + 4 <= bytes.size() ? Layer3FrameBytes(bytes.data() + at) : 0;
        EXPECT_TRUE(n > 0 && at + n <= bytes.size()) << "frame " << k << " is not where the tool lists it";
        if (n == 0 || at + n > bytes.size()) return {};
        frames.push_back({std::vector<uint8_t>(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + n)),
                          listed[k].level});
    }
    return frames;
}

// "RIFF WAVE with index" or "raw", read from the file's bytes.
std::string Form(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadAll(path);
    if (bytes.size() >= 12 && std::equal(bytes.begin(), bytes.begin() + 4, "RIFF") &&
        std::equal(bytes.begin() + 8, bytes.begin() + 12, "WAVE"))
        return FindChunk(WalkChunks(bytes), "syn1") ? "RIFF WAVE with index" : "RIFF WAVE without index";
    return bytes.size() >= 2 && bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0 ? "raw" : "neither";
}

class EditTest : public ::testing::Test {
protected:
    void SetUp() override {
        a_ = dir_.File("a.mp3");
        b_ = dir_.File("b.mp3");
        std::vector<uint8_t> a, b;
        for (int i = 0; i < 50; ++i) test::Append(a, MakeFrame('a', i));
        for (int i = 0; i < 12; ++i) test::Append(b, MakeFrame('b', i));
        WriteAll(a_, a);
        WriteAll(b_, b);
    }

    // Placeholders in arguments: {a} {b} the two files, {dir} the scratch folder.
    std::vector<std::string> Expand(std::vector<std::string> args) const {
        for (std::string& s : args) {
            for (const auto& [key, value] : {std::pair<std::string, std::string>{"{a}", a_}, {"{b}", b_}, {"{dir}", dir_.Path()}}) {
                const size_t at = s.find(key);
                if (at != std::string::npos) s.replace(at, key.size(), value);
            }
        }
        return args;
    }

    ScratchDir dir_;
    std::string a_, b_;
};

// ---- Operation sequences -------------------------------------------------------

struct SequenceCase {
    const char* name;
    const char* input;  // "{a}", or a RIFF copy of it made first ("riff")
    std::vector<std::string> ops;
    const char* frames;  // what OUT holds, unchanged frames of a and b
    bool riff;           // OUT is a RIFF WAVE file with an index chunk
    bool inPlace;        // OUT is IN
};

// Test names and messages show the case by its name.
void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

class EditSequence : public EditTest, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(EditSequence, WritesTheExpectedFrames) {
    const SequenceCase& c = GetParam();
    std::string in = Expand({c.input})[0];
    if (in == "riff") {
        in = dir_.File("a.wav");
        const RunResult made = Miravel({"convert", a_, in, "--riff"});
        ASSERT_EQ(made.exitStatus, 0) << Describe(made);
    }
    const std::string out = c.inPlace ? in : dir_.File(c.riff ? "out.wav" : "out.mp3");
    std::vector<std::string> args{"edit", in, "-o", out};
    for (const std::string& op : Expand(c.ops)) args.push_back(op);
    const RunResult r = Miravel(args);
    ASSERT_EQ(r.exitStatus, 0) << Describe(r);
    const std::vector<Want> want = Spec(c.frames);
    EXPECT_EQ(r.out, std::to_string(want.size()) + " frames written to " + out + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(TemporaryFileNextTo(out));
    EXPECT_EQ(Form(out), c.riff ? "RIFF WAVE with index" : "raw");
    const std::vector<OutputFrame> got = ListFrames(out);
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
        EXPECT_TRUE(got[k].bytes == MakeFrame(want[k].file, want[k].index))
            << "output frame " << k << " is not frame " << want[k].index << " of " << want[k].file;
        EXPECT_EQ(got[k].level, LevelOf(want[k].file, want[k].index)) << "output frame " << k;
    }
    if (!c.riff) {
        EXPECT_EQ(ReadAll(out).size(), want.size() * 417) << "a raw file holds nothing but the frames";
    }
}

// 500 ms lies in frame 19 (starting at 496 ms), 1000 ms in frame 38 (992 ms);
// in b, 30 ms lies in frame 1 and 100 ms in frame 3.
INSTANTIATE_TEST_SUITE_P(
    Cli, EditSequence,
    ::testing::Values(
        SequenceCase{"erase", "{a}", {"--erase", "10-19"}, "a0-9,a20-49", false, false},
        SequenceCase{"crop", "{a}", {"--crop", "5-14"}, "a5-14", false, false},
        SequenceCase{"cut_and_paste_later", "{a}", {"--cut", "0-4", "--paste-at", "10"}, "a5-14,a0-4,a15-49", false, false},
        SequenceCase{"copy_and_paste_at_the_end", "{a}", {"--copy", "0-1", "--paste-at", "50"}, "a0-49,a0-1", false, false},
        SequenceCase{"paste_twice", "{a}", {"--copy", "48-49", "--paste-at", "0", "--paste-at", "1"}, "a48,a48-49,a49,a0-49", false, false},
        SequenceCase{"erase_by_times", "{a}", {"--erase", "00:00.500-00:01.000"}, "a0-18,a39-49", false, false},
        SequenceCase{"erase_by_long_times", "{a}", {"--erase", "00:00:00.500-00:00:01.000"}, "a0-18,a39-49", false, false},
        SequenceCase{"copy_from_another_file", "{a}", {"--copy-from", "{b}:2-4", "--paste-at", "0"}, "b2-4,a0-49", false, false},
        // Times hold colons too: FILE is the part before the first colon
        // that names an existing file.
        SequenceCase{"copy_from_another_file_by_times", "{a}", {"--copy-from", "{b}:00:00.030-00:00.100", "--paste-at", "00:00.500"},
                     "a0-18,b1-3,a19-49", false, false},
        SequenceCase{"paste_at_a_time", "{a}", {"--copy", "0-0", "--paste-at", "00:00.496"}, "a0-18,a0,a19-49", false, false},
        SequenceCase{"undo_an_erase", "{a}", {"--erase", "10-19", "--undo"}, "a0-49", false, false},
        SequenceCase{"undo_half_a_crop", "{a}", {"--crop", "10-19", "--undo"}, "a0-19", false, false},
        SequenceCase{"undo_a_whole_crop", "{a}", {"--crop", "10-19", "--undo", "--undo"}, "a0-49", false, false},
        SequenceCase{"undo_a_paste", "{a}", {"--cut", "0-4", "--paste-at", "10", "--undo"}, "a5-49", false, false},
        SequenceCase{"undo_then_paste_again", "{a}", {"--cut", "0-4", "--undo", "--paste-at", "50"}, "a0-49,a0-4", false, false},
        SequenceCase{"redo_an_erase", "{a}", {"--erase", "10-19", "--undo", "--redo"}, "a0-9,a20-49", false, false},
        SequenceCase{"redo_a_cut_of_a_cut_and_paste", "{a}", {"--cut", "0-4", "--paste-at", "10", "--undo", "--undo", "--redo"},
                     "a5-49", false, false},
        SequenceCase{"redo_half_a_crop", "{a}", {"--crop", "10-19", "--undo", "--undo", "--redo"}, "a0-19", false, false},
        SequenceCase{"gain_down_and_up_again", "{a}", {"--depth", "30", "--gain-down", "0-9", "--gain-up", "0-9"}, "a0-49", false, false},
        SequenceCase{"raw_to_riff", "{a}", {"--erase", "0-9", "--riff"}, "a10-49", true, false},
        SequenceCase{"riff_stays_riff", "riff", {"--erase", "0-0"}, "a1-49", true, false},
        SequenceCase{"riff_to_raw", "riff", {"--erase", "0-0", "--raw"}, "a1-49", false, false},
        SequenceCase{"in_place", "{a}", {"--erase", "0-39"}, "a40-49", false, true},
        SequenceCase{"in_place_riff", "riff", {"--copy-from", "{b}:0-0", "--paste-at", "50"}, "a0-49,b0", true, true}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- Fades ---------------------------------------------------------------------------

struct FadeCase {
    const char* name;
    std::vector<std::string> ops;
    // Expected level of output frame k whose unfaded level is `unfaded`:
    // exact, or within one of it where float steps may round either way.
    int (*level)(size_t k, int unfaded, bool& exact);
};

// Test names and messages show the case by its name.
void PrintTo(const FadeCase& c, std::ostream* os) { *os << c.name; }

class EditFades : public EditTest, public ::testing::WithParamInterface<FadeCase> {};

TEST_P(EditFades, LowerTheLevelsOfTheRange) {
    const FadeCase& c = GetParam();
    const std::string out = dir_.File("out.mp3");
    std::vector<std::string> args{"edit", a_, "-o", out};
    for (const std::string& op : c.ops) args.push_back(op);
    const RunResult r = Miravel(args);
    ASSERT_EQ(r.exitStatus, 0) << Describe(r);
    const std::vector<OutputFrame> got = ListFrames(out);
    ASSERT_EQ(got.size(), 50u);
    for (size_t k = 0; k < got.size(); ++k) {
        const std::vector<uint8_t> source = MakeFrame('a', static_cast<int>(k));
        bool exact = true;
        const int want = c.level(k, static_cast<int>(LevelOf('a', static_cast<int>(k))), exact);
        if (want == static_cast<int>(LevelOf('a', static_cast<int>(k)))) {
            EXPECT_TRUE(got[k].bytes == source) << "frame " << k << " changed";
            continue;
        }
        if (exact) {
            EXPECT_EQ(static_cast<int>(got[k].level), want) << "frame " << k;
        } else {
            EXPECT_NEAR(static_cast<int>(got[k].level), want, 1) << "frame " << k;
        }
        // Only the side information changes: header and main data stay.
        ASSERT_EQ(got[k].bytes.size(), source.size());
        EXPECT_TRUE(std::equal(source.begin(), source.begin() + 4, got[k].bytes.begin())) << "frame " << k;
        EXPECT_TRUE(std::equal(source.begin() + kSideInfoEnd, source.end(), got[k].bytes.begin() + kSideInfoEnd)) << "frame " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cli, EditFades,
    ::testing::Values(
        // Depth 50 %: every level of frames 0..9 halved (truncated).
        FadeCase{"gain_down_by_half", {"--depth", "50", "--gain-down", "0-9"},
                 [](size_t k, int unfaded, bool&) { return k <= 9 ? unfaded / 2 : unfaded; }},
        // Depth 100 %, straight: frame k of a fade in over 0..10 keeps k/10 of its level.
        FadeCase{"fade_in_straight", {"--depth", "100", "--fade-in", "0-10"},
                 [](size_t k, int unfaded, bool& exact) {
                     exact = k == 0 || k >= 10;
                     return k <= 10 ? static_cast<int>(unfaded * static_cast<int>(k) / 10) : unfaded;
                 }},
        // Curve 4 (the fourth, "flat then steep", x^5) over a fade out of 40..49.
        FadeCase{"fade_out_flat_then_steep", {"--depth", "100", "--curve", "4", "--fade-out", "40-49"},
                 [](size_t k, int unfaded, bool& exact) {
                     if (k < 40) return unfaded;
                     const double x = (static_cast<double>(k) - 40) / 9;
                     exact = k == 40 || k == 49;
                     return static_cast<int>(unfaded * (1 - x * x * x * x * x));
                 }},
        // Leads of 5 frames at both ends of 0..49.
        FadeCase{"auto_fade", {"--depth", "100", "--lead-in", "5", "--lead-out", "5", "--auto-fade", "0-49"},
                 [](size_t k, int unfaded, bool& exact) {
                     exact = k == 0 || k == 49 || (k >= 5 && k <= 44);
                     if (k < 5) return static_cast<int>(unfaded * static_cast<int>(k) / 5);
                     if (k > 44) return static_cast<int>(unfaded * static_cast<int>(49 - k) / 5);
                     return unfaded;
                 }},
        // A fade undone leaves every frame as it was; redone, it is back.
        FadeCase{"fade_undone", {"--depth", "100", "--fade-in", "0-10", "--undo"},
                 [](size_t, int unfaded, bool&) { return unfaded; }},
        FadeCase{"fade_undone_and_redone", {"--depth", "100", "--fade-in", "0-10", "--undo", "--redo"},
                 [](size_t k, int unfaded, bool& exact) {
                     exact = k == 0 || k >= 10;
                     return k <= 10 ? static_cast<int>(unfaded * static_cast<int>(k) / 10) : unfaded;
                 }},
        // A curve choice undone: the fade follows the first curve again.
        FadeCase{"curve_undone", {"--depth", "100", "--curve", "4", "--undo", "--fade-in", "0-10"},
                 [](size_t k, int unfaded, bool& exact) {
                     exact = k == 0 || k >= 10;
                     return k <= 10 ? static_cast<int>(unfaded * static_cast<int>(k) / 10) : unfaded;
                 }},
        // A fade removed again leaves every frame as it was.
        FadeCase{"fade_deleted", {"--depth", "100", "--fade-in", "0-10", "--fade-delete", "0-49"},
                 [](size_t, int unfaded, bool&) { return unfaded; }}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- Refusals ----------------------------------------------------------------------------

struct RefusalCase {
    const char* name;
    std::vector<std::string> ops;
    const char* says;  // part of the one-line error ({a} {b} {dir} as in the arguments)
};

// Test names and messages show the case by its name.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class EditRefusal : public EditTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(EditRefusal, OneLineErrorAndOutUntouched) {
    const RefusalCase& c = GetParam();
    const std::string out = dir_.File("out.mp3");
    const std::vector<uint8_t> before = {'o', 'l', 'd', '\n'};
    WriteAll(out, before);
    std::vector<std::string> args{"edit", a_, "-o", out};
    for (const std::string& op : Expand(c.ops)) args.push_back(op);
    const RunResult r = Miravel(args);
    EXPECT_NE(r.exitStatus, 0) << Describe(r);
    EXPECT_GT(r.exitStatus, 0) << "not an orderly exit: " << Describe(r);
    EXPECT_TRUE(IsOneLine(r.err)) << Describe(r);
    EXPECT_NE(r.err.find(Expand({c.says})[0]), std::string::npos) << Describe(r);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(ReadAll(out) == before) << "OUT changed";
    EXPECT_FALSE(TemporaryFileNextTo(out));
}

INSTANTIATE_TEST_SUITE_P(
    Cli, EditRefusal,
    ::testing::Values(
        RefusalCase{"range_past_the_end", {"--erase", "40-60"}, "--erase 40-60: 60 lies past the end of {a} (50 frames, 0 to 49, 00:01.306 long)"},
        RefusalCase{"reversed_range", {"--crop", "20-10"}, "not a range"},
        RefusalCase{"no_dash", {"--erase", "5"}, "not a range"},
        RefusalCase{"not_a_number", {"--fade-in", "x-5"}, "'x' is neither a frame number nor a time"},
        RefusalCase{"time_past_the_end", {"--erase", "00:01.000-00:05.000"}, "00:05.000 lies past the end of {a} (50 frames"},
        RefusalCase{"sixty_seconds", {"--erase", "00:00.000-00:60.000"}, "'00:60.000' is neither a frame number nor a time"},
        RefusalCase{"time_without_milliseconds", {"--erase", "00:00-00:01"}, "'00:00' is neither a frame number nor a time"},
        RefusalCase{"range_past_the_end_after_an_erase", {"--erase", "0-9", "--erase", "40-45"},
                    "40 lies past the end of {a} as edited so far (40 frames, 0 to 39,"},
        RefusalCase{"empty_clipboard", {"--paste-at", "3"}, "the clipboard is empty"},
        RefusalCase{"copy_past_the_end", {"--copy", "45-55", "--paste-at", "3"}, "55 lies past the end of {a} (50 frames, 0 to 49,"},
        RefusalCase{"paste_past_the_end", {"--copy", "0-1", "--paste-at", "51"},
                    "--paste-at 51: 51 lies past the end of {a} (50 frames, positions 0 to 50,"},
        RefusalCase{"nothing_to_undo", {"--undo"}, "nothing to undo"},
        RefusalCase{"a_copy_is_no_edit", {"--copy", "0-1", "--undo"}, "nothing to undo"},
        RefusalCase{"undo_past_the_edits", {"--erase", "0-0", "--undo", "--undo"}, "nothing to undo"},
        RefusalCase{"nothing_to_redo", {"--redo"}, "--redo: nothing to redo"},
        RefusalCase{"redo_past_the_undos", {"--erase", "0-0", "--undo", "--redo", "--redo"}, "nothing to redo"},
        RefusalCase{"a_new_edit_ends_redo", {"--erase", "0-0", "--undo", "--erase", "1-1", "--redo"}, "nothing to redo"},
        RefusalCase{"copy_from_without_range", {"--copy-from", "{b}"}, "--copy-from needs FILE:A-B"},
        RefusalCase{"copy_from_past_its_end", {"--copy-from", "{b}:5-20", "--paste-at", "0"},
                    "20 lies past the end of {b} (12 frames, 0 to 11,"},
        RefusalCase{"copy_from_a_missing_file", {"--copy-from", "{dir}/none.mp3:0-1", "--paste-at", "0"}, "none.mp3"},
        RefusalCase{"curve_five", {"--curve", "5"}, "--curve takes 1, 2, 3 or 4"},
        RefusalCase{"nothing_left", {"--erase", "0-49"}, "left no frames to save"},
        RefusalCase{"crop_to_nothing_and_paste", {"--cut", "0-49", "--paste-at", "0"}, "left no frames to save"},
        RefusalCase{"missing_value", {"--erase"}, "--erase needs a value; none follows it"},
        RefusalCase{"unknown_option", {"--bogus"}, "unexpected argument '--bogus'"}),
    [](const auto& p) { return std::string(p.param.name); });

// The input itself cannot be read: nothing is written either.
TEST_F(EditTest, MissingInputLeavesOutUntouched) {
    const std::string out = dir_.File("out.mp3");
    WriteAll(out, {'o', 'l', 'd'});
    const RunResult r = Miravel({"edit", dir_.File("none.mp3"), "-o", out, "--erase", "0-0"});
    EXPECT_EQ(r.exitStatus, 1) << Describe(r);
    EXPECT_TRUE(IsOneLine(r.err)) << Describe(r);
    EXPECT_TRUE(ReadAll(out) == std::vector<uint8_t>({'o', 'l', 'd'}));
}

// ---- Why a file could not be opened or saved ------------------------------------------------

struct ReasonCase {
    const char* name;
    const char* in;         // "{a}", or a file made here: "pcm.wav", "noframes.mp3"
    const char* form;       // the output form
    rlim_t fileSizeLimit;   // 0: none
    const char* line;       // the whole error line ({in} {out} as in the arguments)
};

void PrintTo(const ReasonCase& c, std::ostream* os) { *os << c.name; }

class EditReason : public EditTest, public ::testing::WithParamInterface<ReasonCase> {};

// One line naming the subcommand, the file and why; OUT as it was.
TEST_P(EditReason, OneLineNamesTheFileAndWhy) {
    const ReasonCase& c = GetParam();
    std::string in = Expand({c.in})[0];
    if (in == "pcm.wav") {
        in = dir_.File(in);
        WriteAll(in, test::BuildRiff("WAVE", {{"fmt ", test::FormatChunk(0x0001, 16, 0, 16)},
                                                  {"data", std::vector<uint8_t>(4000, 0)}}));
    } else if (in == "noframes.mp3") {
        in = dir_.File(in);
        WriteAll(in, std::vector<uint8_t>(3000, 0x5A));
    }
    const std::string out = dir_.File("out.mp3");
    const std::vector<uint8_t> before = {'o', 'l', 'd', '\n'};
    WriteAll(out, before);
    RunResult r;
    {
        std::optional<test::FileSizeLimit> limit;
        if (c.fileSizeLimit > 0) {
            limit.emplace(c.fileSizeLimit);
            ASSERT_TRUE(limit->ok());
        }
        r = Miravel({"edit", in, "-o", out, c.form, "--erase", "0-0"});
    }
    std::string line = c.line;
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"{in}", in}, {"{out}", out}})
        for (size_t at; (at = line.find(key)) != std::string::npos;) line.replace(at, key.size(), value);
    EXPECT_EQ(r.exitStatus, 1) << Describe(r);
    EXPECT_EQ(r.err, line + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(ReadAll(out) == before) << "OUT changed";
    EXPECT_FALSE(TemporaryFileNextTo(out));
}

constexpr const char* kTooLarge =
    "miravel edit: {out} could not be written: File too large. The file was left as it was; the document keeps its "
    "changes.";

INSTANTIATE_TEST_SUITE_P(
    Cli, EditReason,
    ::testing::Values(
        // 50 frames of 417 bytes do not fit in 8 KiB: the write fails.
        ReasonCase{"raw_write_fails", "{a}", "--raw", 8192, kTooLarge},
        ReasonCase{"riff_write_fails", "{a}", "--riff", 8192, kTooLarge},
        ReasonCase{"wave_of_another_format", "pcm.wav", "--raw", 0,
                   "miravel edit: {in} can't open: not an MPEG audio file this program reads."},
        ReasonCase{"no_layer3_frames", "noframes.mp3", "--raw", 0,
                   "miravel edit: {in} has a bad format: no MPEG audio Layer III frames."}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace miravel::roundtrip
