// What the miravel tool says when a command line or a file is wrong, run
// through the built tool: each bad command line gives its exit status and
// exactly its one error line (naming the subcommand, the file and what is
// wrong); huge numbers and times are refused as past the end, never wrapped
// round; a file whose name begins with '-' is named after "--" in every
// subcommand; and marker names read from a file reach the terminal with
// their control characters escaped.
#include <unistd.h>

#include <climits>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/roundtrip/roundtrip_support.h"
#include "tests/support/riff_builder.h"
#include "tests/support/test_frames.h"

namespace miravel::roundtrip {
namespace {

constexpr int kFrames = 50;  // 50 frames of 26.12 ms: 00:01.306 long

// `kFrames` distinct 417-byte MPEG-1 Layer III frames back to back.
std::vector<uint8_t> RawFrames() {
    return test::BuildFrameRun(0, kFrames, [](int i) {
        test::TestFrame f;
        f.gains[1][1] = 60 + i;
        f.fill = static_cast<uint8_t>(0x10 + i);
        return f;
    });
}

// The lines of `text` that the tool wrote itself: a sound library may add
// its own complaints to the standard error of `play`.
std::string ToolLines(const std::string& text) {
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        if (text.compare(at, 7, "miravel") == 0) out += text.substr(at, end - at);
        at = end;
    }
    return out;
}

// Replaces every {key} of `text` by its value.
std::string Expand(std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
    for (const auto& [key, value] : values)
        for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
    return text;
}

// ---- Bad command lines -------------------------------------------------------------

struct BadCommandLine {
    const char* name;
    std::vector<std::string> args;  // {in} a 50-frame raw file, {bad} one with no frames, {dir} the scratch folder
    int status;
    const char* err;  // the whole of standard error, {in} {bad} {dir} as in the arguments
};

void PrintTo(const BadCommandLine& c, std::ostream* os) { *os << c.name; }

const char kPastTheEnd[] = "(50 frames, 0 to 49, 00:01.306 long)";
const char kNoStandardInput[] =
    "unexpected argument '-': this tool reads no standard input (name a file called - as ./- or after --)";

const BadCommandLine kBadCommandLines[] = {
    // Option values that are there but wrong say what is wrong with them.
    {"depth_below_zero", {"edit", "{in}", "-o", "{dir}/out.mp3", "--depth", "-1"}, 2,
     "miravel edit: --depth -1: not a number from 0 to 100 (percent) (see miravel edit --help)"},
    {"depth_above_a_hundred", {"edit", "{in}", "-o", "{dir}/out.mp3", "--depth", "101"}, 2,
     "miravel edit: --depth 101: not a number from 0 to 100 (percent) (see miravel edit --help)"},
    {"lead_in_too_large_for_any_integer", {"edit", "{in}", "-o", "{dir}/out.mp3", "--lead-in", "18446744073709551621"}, 2,
     "miravel edit: --lead-in 18446744073709551621: not a number of frames from 0 to 999999999 (see miravel edit --help)"},
    {"device_below_zero", {"play", "{in}", "--device", "-1"}, 2,
     "miravel play: --device -1: not a device number from 0 to 99999 (see miravel play --help)"},
    // A value missing at the very end.
    {"value_missing_at_the_end", {"edit", "{in}", "-o", "{dir}/out.mp3", "--erase"}, 2,
     "miravel edit: --erase needs a value; none follows it (see miravel edit --help)"},
    {"output_missing_at_the_end", {"edit", "{in}", "-o"}, 2,
     "miravel edit: -o needs a value; none follows it (see miravel edit --help)"},
    // Positions past the end, however large, with the file's length.
    {"huge_time", {"edit", "{in}", "-o", "{dir}/out.mp3", "--erase", "26476201841349237:00:00.000-00:00:01.000"}, 1,
     "miravel edit: --erase 26476201841349237:00:00.000-00:00:01.000: 26476201841349237:00:00.000 lies past the end "
     "of {in} (50 frames, 0 to 49, 00:01.306 long)"},
    {"time_past_every_integer", {"edit", "{in}", "-o", "{dir}/out.mp3", "--erase", "0-99999999999999999999999:00:00.000"},
     1,
     "miravel edit: --erase 0-99999999999999999999999:00:00.000: 99999999999999999999999:00:00.000 lies past the end "
     "of {in} (50 frames, 0 to 49, 00:01.306 long)"},
    {"frame_two_to_the_32", {"edit", "{in}", "-o", "{dir}/out.mp3", "--crop", "0-4294967296"}, 1,
     "miravel edit: --crop 0-4294967296: 4294967296 lies past the end of {in} (50 frames, 0 to 49, 00:01.306 long)"},
    {"from_past_the_end", {"play", "{in}", "--from", "99999"}, 1,
     "miravel play: --from 99999: 99999 lies past the end of {in} (50 frames, 0 to 49, 00:01.306 long)"},
    {"to_at_a_time_past_the_end", {"play", "{in}", "--to", "00:01.306"}, 1,
     "miravel play: --to 00:01.306: 00:01.306 lies past the end of {in} (50 frames, 0 to 49, 00:01.306 long)"},
    {"huge_time_to_play_from", {"play", "{in}", "--from", "9223372036854775807:00:00.000"}, 1,
     "miravel play: --from 9223372036854775807:00:00.000: 9223372036854775807:00:00.000 lies past the end of {in} "
     "(50 frames, 0 to 49, 00:01.306 long)"},
    // An argument beginning with '-' that is no option, and a lone '-'.
    {"dash_name_without_double_dash_info", {"info", "-x.mp3"}, 2,
     "miravel info: unexpected argument '-x.mp3' (a file whose name begins with - goes after --) (see miravel info "
     "--help)"},
    {"dash_name_without_double_dash_scan", {"scan", "-x.mp3"}, 2,
     "miravel scan: unexpected argument '-x.mp3' (a file whose name begins with - goes after --) (see miravel scan "
     "--help)"},
    {"lone_dash_info", {"info", "-"}, 2, "miravel info: {nostdin} (see miravel info --help)"},
    {"lone_dash_frames", {"frames", "-"}, 2, "miravel frames: {nostdin} (see miravel frames --help)"},
    {"lone_dash_scan", {"scan", "-"}, 2, "miravel scan: {nostdin} (see miravel scan --help)"},
    {"lone_dash_convert", {"convert", "-", "{dir}/out.mp3"}, 2, "miravel convert: {nostdin} (see miravel convert --help)"},
    {"lone_dash_edit", {"edit", "-", "-o", "{dir}/out.mp3"}, 2, "miravel edit: {nostdin} (see miravel edit --help)"},
    {"lone_dash_play", {"play", "-"}, 2, "miravel play: {nostdin} (see miravel play --help)"},
    // Files that cannot be read: the subcommand, the file and the system's reason.
    {"edit_missing_file", {"edit", "{dir}/none.mp3", "-o", "{dir}/out.mp3"}, 1,
     "miravel edit: cannot open {dir}/none.mp3: No such file or directory"},
    {"play_missing_file", {"play", "{dir}/none.mp3"}, 1,
     "miravel play: cannot open {dir}/none.mp3: No such file or directory"},
    {"edit_folder", {"edit", "{dir}", "-o", "{dir}/out.mp3"}, 1, "miravel edit: cannot open {dir}: Is a directory"},
    {"edit_below_a_file", {"edit", "{in}/x.mp3", "-o", "{dir}/out.mp3"}, 1,
     "miravel edit: cannot open {in}/x.mp3: Not a directory"},
    {"edit_no_frames", {"edit", "{bad}", "-o", "{dir}/out.mp3"}, 1, "miravel edit: {bad} has a bad format: no MPEG audio Layer III frames."},
    {"play_no_frames", {"play", "{bad}"}, 1, "miravel play: {bad} has a bad format: no MPEG audio Layer III frames."},
    // A file name is quoted with its control characters escaped.
    {"escaped_file_name", {"scan", "{dir}/a\x1B]0;owned\x07\\.mp3"}, 1,
     "miravel scan: cannot open {dir}/a\\x1B]0;owned\\x07\\\\.mp3: No such file or directory"},
};

class BadCommandLines : public ::testing::TestWithParam<BadCommandLine> {};

TEST_P(BadCommandLines, ExitStatusAndTheOneErrorLine) {
    const BadCommandLine& c = GetParam();
    ScratchDir dir;
    const std::string in = dir.File("in.mp3"), bad = dir.File("bad.mp3");
    WriteAll(in, RawFrames());
    WriteAll(bad, std::vector<uint8_t>(3000, 0x5A));
    const std::vector<std::pair<std::string, std::string>> values{
        {"{in}", in}, {"{bad}", bad}, {"{dir}", dir.Path()}, {"{nostdin}", kNoStandardInput}};
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(Expand(a, values));
    const RunResult r = Miravel(args);
    EXPECT_EQ(r.exitStatus, c.status) << Describe(r);
    EXPECT_EQ(r.out, "");
    const std::string err = args[0] == "play" ? ToolLines(r.err) : r.err;
    EXPECT_EQ(err, Expand(c.err, values) + "\n");
    EXPECT_FALSE(Exists(dir.File("out.mp3"))) << "a refused command wrote OUT";
}

INSTANTIATE_TEST_SUITE_P(Cli, BadCommandLines, ::testing::ValuesIn(kBadCommandLines),
                         [](const ::testing::TestParamInfo<BadCommandLine>& p) { return std::string(p.param.name); });

// ---- File names beginning with '-' ----------------------------------------------------

// Runs the tool in a folder of its own, so that file names are given as
// they are, beginning with '-', not as absolute paths.
class InFolder {
public:
    explicit InFolder(const std::string& path) {
        if (getcwd(old_, sizeof old_) == nullptr) old_[0] = '\0';
        ok_ = chdir(path.c_str()) == 0;
    }
    ~InFolder() {
        if (old_[0] != '\0' && chdir(old_) != 0) ADD_FAILURE() << "cannot go back to " << old_;
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;
    bool ok() const { return ok_; }

private:
    char old_[PATH_MAX] = {};
    bool ok_ = false;
};

TEST(DashFileNames, EverySubcommandTakesThemAfterDoubleDash) {
    ScratchDir dir;
    const std::vector<uint8_t> frames = RawFrames();
    WriteAll(dir.File("-x.mp3"), frames);
    InFolder here(dir.Path());
    ASSERT_TRUE(here.ok());

    const RunResult info = Miravel({"info", "--", "-x.mp3"});
    ASSERT_EQ(info.exitStatus, 0) << Describe(info);
    EXPECT_EQ(InfoField(info.out, "file"), "-x.mp3");
    EXPECT_EQ(InfoField(info.out, "frames"), std::to_string(kFrames));

    const RunResult listed = Miravel({"frames", "--json", "--", "-x.mp3"});
    ASSERT_EQ(listed.exitStatus, 0) << Describe(listed);
    bool ok = false;
    EXPECT_EQ(ParseFramesJson(listed.out, ok).size(), size_t{kFrames});
    EXPECT_TRUE(ok);

    const RunResult scan = Miravel({"scan", "--", "-x.mp3"});
    ASSERT_EQ(scan.exitStatus, 0) << Describe(scan);
    EXPECT_EQ(InfoField(scan.out, "frames"), std::to_string(kFrames));

    // Both files of a conversion; an option before "--" still counts.
    const RunResult convert = Miravel({"convert", "--raw", "--", "-x.mp3", "-y.mp3"});
    ASSERT_EQ(convert.exitStatus, 0) << Describe(convert);
    EXPECT_TRUE(ReadAll(dir.File("-y.mp3")) == frames);

    // An option's value is taken as it is, '-' or not.
    const RunResult edit = Miravel({"edit", "-o", "-z.mp3", "--erase", "0-9", "--", "-x.mp3"});
    ASSERT_EQ(edit.exitStatus, 0) << Describe(edit);
    EXPECT_EQ(edit.out, "40 frames written to -z.mp3\n");
    EXPECT_TRUE(ReadAll(dir.File("-z.mp3")) == std::vector<uint8_t>(frames.begin() + 10 * 417, frames.end()));

    // Playing needs a sound card; a start past the end shows that the file
    // was opened and counted without one.
    const RunResult play = Miravel({"play", "--from", "50", "--", "-x.mp3"});
    EXPECT_EQ(play.exitStatus, 1) << Describe(play);
    EXPECT_EQ(ToolLines(play.err), "miravel play: --from 50: 50 lies past the end of -x.mp3 " + std::string(kPastTheEnd) + "\n");

    // After "--" an option's name is a file name too.
    const RunResult late = Miravel({"info", "--", "--help"});
    EXPECT_EQ(late.exitStatus, 1) << Describe(late);
    EXPECT_EQ(late.err, "miravel info: cannot open --help: No such file or directory\n");
}

// ---- Marker names ---------------------------------------------------------------------

// Names as a crafted file may hold them, and as `info` must print them.
struct MarkerName {
    const char* stored;
    const char* printed;
};
const MarkerName kMarkerNames[] = {
    {"clear\x1B[2Jscreen", "clear\\x1B[2Jscreen"},
    {"over\rwrite\x07", "over\\x0Dwrite\\x07"},
    {"title\x1B]0;owned\x07", "title\\x1B]0;owned\\x07"},
    {"back\\slash", "back\\\\slash"},
    {"del\x7F", "del\\x7F"},
    {"\xC2\x9B" "31m", "\\xC2\\x9B31m"},            // CSI as a UTF-8 C1 character
    {"\xFF\xC3", "\\xFF\\xC3"},                     // stray bytes
    {"caf\xC3\xA9 \xE2\x99\xAA", "caf\xC3\xA9 \xE2\x99\xAA"},  // printable UTF-8 stays as it is
};

TEST(MarkerNames, ArePrintedWithControlCharactersEscaped) {
    ScratchDir dir;
    const std::vector<uint8_t> audio = RawFrames();
    std::vector<uint8_t> records, marks;
    for (int i = 0; i < kFrames; ++i) test::Append(records, test::IndexRecord((68 + uint64_t(i) * 417) * 8, 60));
    for (uint16_t n = 0; n < std::size(kMarkerNames); ++n)
        test::Append(marks, test::MarkerRecord(n, 2, n, kMarkerNames[n].stored));
    const std::string path = dir.File("marked.wav");
    WriteAll(path, test::BuildRiff("WAVE", {{"fmt ", test::FormatChunk(0x0050, 4, 0x10)},
                                               {"data", audio},
                                               {"syn1", records},
                                               {"mark", marks}}));
    const RunResult r = Miravel({"info", path});
    ASSERT_EQ(r.exitStatus, 0) << Describe(r);
    EXPECT_EQ(r.err, "");
    for (const char c : r.out) {
        const auto b = static_cast<unsigned char>(c);
        EXPECT_TRUE(b == '\n' || (b >= 0x20 && b != 0x7F)) << "a control byte " << int{b} << " reached the output";
    }
    EXPECT_EQ(InfoField(r.out, "markers"), std::to_string(std::size(kMarkerNames)));
    for (uint16_t n = 0; n < std::size(kMarkerNames); ++n) {
        const std::string line = "  " + std::string(n + 1 < 10 ? "  " : " ") + std::to_string(n + 1) + "  frame " +
                                 std::to_string(n) + "  marker " + std::to_string(n) + "  \"" +
                                 kMarkerNames[n].printed + "\"\n";
        EXPECT_NE(r.out.find(line), std::string::npos) << "missing: " << line << "in:\n" << r.out;
    }
}

}  // namespace
}  // namespace miravel::roundtrip
