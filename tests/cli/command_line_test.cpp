// The subcommands' command lines read without running the tool: tables of
// command lines and the values they give, or the exact error line and exit
// status they end with (the first wrong argument wins, checks after the
// options in each command's order); "--" and files named like options; the
// usage made from a table of options, with headings, lines that list
// several options, help over several lines and options told of in the text.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/command_lines.h"
#include "editor/commands.h"

namespace miravel::cli {
namespace {

// The words after the subcommand's name, as a parse function takes them.
class Argv {
public:
    // Puts "subcommand" in front so argv[0] is a program name, as a parse function expects, then
    // takes a pointer into each string; words_ must not change after this, and a copy of an Argv
    // would still point at the original's strings.
    explicit Argv(std::vector<std::string> words) : words_(std::move(words)) {
        words_.insert(words_.begin(), "subcommand");
        for (std::string& w : words_) pointers_.push_back(w.data());
        // The closing null follows the C rule that argv[argc] is null; argc() counts words_ only,
        // so the null is not counted.
        pointers_.push_back(nullptr);
    }
    // Counts the "subcommand" word too, so the words {"a.mp3"} give argc 2 and argv {"subcommand",
    // "a.mp3", null}.
    int argc() const { return static_cast<int>(words_.size()); }
    char** argv() { return pointers_.data(); }

private:
    std::vector<std::string> words_;
    std::vector<char*> pointers_;
};

// Builds the Argv for the length of one call and hands its argc and argv to the given subcommand
// parse, so each test can write a command line as a list of strings.
template <class T>
Parsed<T> Parse(Parsed<T> (*parse)(int, char**), std::vector<std::string> words) {
    Argv args(std::move(words));
    return parse(args.argc(), args.argv());
}

// Any subcommand's parse: how its command line ended, or nothing when the
// command would run.
using AnyParse = std::function<std::optional<CommandLineExit>(std::vector<std::string>)>;
// Wraps a typed parse so that subcommands with different result types fit in one table: a
// Parsed<T> that holds a value means the command would run and gives nullopt; otherwise the
// CommandLineExit it ended with is returned, for an error and for help alike.
template <class T>
AnyParse Ending(Parsed<T> (*parse)(int, char**)) {
    return [parse](std::vector<std::string> words) -> std::optional<CommandLineExit> {
        const Parsed<T> parsed = Parse(parse, std::move(words));
        if (parsed) return std::nullopt;
        return parsed.exit();
    };
}

// One wrong command line: the subcommand's name, its parse, the words after the name, and the
// middle of the error line expected from it.
struct ErrorCase {
    const char* command;
    AnyParse parse;
    std::vector<std::string> words;
    std::string error;  // after "miravel COMMAND: ", before " (see ...)"
};

// Each case must end with exit status 2, nothing on standard output and a standard error line
// built as "miravel CMD: " + error + " (see miravel CMD --help)\n"; for example info with no words
// gives "miravel info: expected one FILE (see miravel info --help)\n".
TEST(CommandLine, EachWrongCommandLineEndsWithItsOwnLineAndStatusTwo) {
    const AnyParse info = Ending(ParseInfoCommandLine), scan = Ending(ParseScanCommandLine),
                   frames = Ending(ParseFramesCommandLine), peaks = Ending(ParsePeaksCommandLine),
                   joints = Ending(ParseJointsCommandLine), convert = Ending(ParseConvertCommandLine),
                   edit = Ending(ParseEditCommandLine), play = Ending(ParsePlayCommandLine),
                   silences = Ending(ParseSilencesCommandLine), split = Ending(ParseSplitCommandLine);
    // Added to the error only when the unexpected word begins with '-' (as in '--json', not
    // 'b.mp3'); a lone "-" gets its own message about standard input instead.
    const std::string dashFile = " (a file whose name begins with - goes after --)";
    // The scan case shows that a control byte in an echoed argument is written as an uppercase hex
    // escape, so "b\x1b[2J" appears as 'b\x1B[2J' and no terminal escape reaches the error line.
    const ErrorCase cases[] = {
        {"info", info, {}, "expected one FILE"},
        {"info", info, {"a.mp3", "b.mp3"}, "unexpected argument 'b.mp3'"},
        {"info", info, {"--json", "a.mp3"}, "unexpected argument '--json'" + dashFile},
        {"info", info, {"-"}, "unexpected argument '-': this tool reads no standard input (name a file called - "
                              "as ./- or after --)"},
        {"info", info, {"--", "-a.mp3", "--help"}, "unexpected argument '--help'" + dashFile},
        {"scan", scan, {"a.mp3", "b\x1b[2J"}, "unexpected argument 'b\\x1B[2J'"},
        {"frames", frames, {"--json"}, "expected a FILE"},
        {"peaks", peaks, {"a.mp3", "--JSON"}, "unexpected argument '--JSON'" + dashFile},
        {"joints", joints, {"--", "a.mp3", "--summary"}, "unexpected argument '--summary'" + dashFile},
        {"convert", convert, {"a.mp3"}, "expected IN and OUT"},
        {"convert", convert, {"a.mp3", "b.mp3", "c.mp3"}, "unexpected argument 'c.mp3'"},
        {"convert", convert, {"a.mp3", "b.mp3", "-o"}, "unexpected argument '-o'" + dashFile},
        {"edit", edit, {"a.mp3"}, "expected IN and -o OUT"},
        {"edit", edit, {"-o", "out.mp3"}, "expected IN and -o OUT"},
        {"edit", edit, {"a.mp3", "-o"}, "-o needs a value; none follows it"},
        {"edit", edit, {"a.mp3", "-o", "o.mp3", "--erase"}, "--erase needs a value; none follows it"},
        {"edit", edit, {"a.mp3", "-o", "o.mp3", "--depth", "101"}, "--depth 101: not a number from 0 to 100 (percent)"},
        {"edit", edit, {"a.mp3", "--lead-in", "-1", "-o", "o.mp3"},
         "--lead-in -1: not a number of frames from 0 to 999999999"},
        {"edit", edit, {"a.mp3", "--lead-out", "1000000000"},
         "--lead-out 1000000000: not a number of frames from 0 to 999999999"},
        // The first wrong argument is the one reported.
        {"edit", edit, {"a.mp3", "--bogus", "--depth", "500"}, "unexpected argument '--bogus'" + dashFile},
        {"edit", edit, {"a.mp3", "--depth", "500", "--bogus"}, "--depth 500: not a number from 0 to 100 (percent)"},
        {"edit", edit, {"a.mp3", "b.mp3", "-o", "o.mp3"}, "unexpected argument 'b.mp3'"},
        // An option's value is taken as it is, also one that looks like an option.
        {"edit", edit, {"a.mp3", "--depth", "--help"}, "--depth --help: not a number from 0 to 100 (percent)"},
        {"edit", edit, {"--", "-a.mp3", "-o", "o.mp3"}, "unexpected argument '-o'" + dashFile},
        {"play", play, {}, "expected FILE"},
        {"play", play, {"--mode", "bogus"}, "unknown mode 'bogus'"},
        {"play", play, {"a.mp3", "--device", "100000"}, "--device 100000: not a device number from 0 to 99999"},
        {"play", play, {"a.mp3", "--loop", "--mode"}, "--mode needs a value; none follows it"},
        {"play", play, {"--bogus", "--list-devices"}, "unexpected argument '--bogus'" + dashFile},
        {"silences", silences, {"a.mp3", "--threshold", "abc"}, "--threshold abc: not a level in dBFS from -200 to 0"},
        {"silences", silences, {"a.mp3", "--threshold", "-200.5"},
         "--threshold -200.5: not a level in dBFS from -200 to 0"},
        {"silences", silences, {"a.mp3", "--min-length", "0"},
         "--min-length 0: not a length in seconds (0.5) or mm:ss.mmm, above 0 and at most a day"},
        {"silences", silences, {"a.mp3", "--min-length", "1.2345"},
         "--min-length 1.2345: not a length in seconds (0.5) or mm:ss.mmm, above 0 and at most a day"},
        {"silences", silences, {"--fast"}, "expected a FILE"},
        {"split", split, {"a.mp3"}, "expected FILE and -o DIR"},
        {"split", split, {"a.mp3", "-o", "d"}, "expected a way to cut: --at-markers, --at-silences, --every or --cue"},
        {"split", split, {"a.mp3", "-o", "d", "--every", "1", "--cue", "x.cue"}, "give one way to cut"},
        {"split", split, {"a.mp3", "--at-markers", "--at-silences"}, "give one way to cut"},
        {"split", split, {"a.mp3", "--cue", "x.cue", "--every", "0"},
         "--every 0: not a number of minutes from 1 to 100000"},
        {"split", split, {"a.mp3", "-o", "d", "--at-markers", "--fast"},
         "--threshold, --min-length and --fast go with --at-silences"},
        {"split", split, {"a.mp3", "-o", "d", "--every", "1", "--pattern", ""},
         "--pattern : an empty pattern names no file"},
    };
    // Each word is quoted in the trace, so an empty word still shows as ''.
    for (const ErrorCase& c : cases) {
        std::string line;
        for (const std::string& w : c.words) line += " '" + w + "'";
        SCOPED_TRACE(std::string(c.command) + line);
        // ASSERT rather than EXPECT: nullopt means the parse accepted the words, and exit must not
        // be dereferenced then.
        const std::optional<CommandLineExit> exit = c.parse(c.words);
        ASSERT_TRUE(exit);
        const std::string prefix = std::string("miravel ") + c.command;
        EXPECT_EQ(exit->err, prefix + ": " + c.error + " (see " + prefix + " --help)\n");
        EXPECT_EQ(exit->status, 2);
        EXPECT_EQ(exit->out, "");
    }
}

// A -h or --help ends the reading with status 0 and the usage on standard output, even when a
// wrong word comes before it (--mode bogus) or after it (--depth 500, --bogus, a second way to
// cut), because later words are never read and the checks that follow the options never run.
TEST(CommandLine, HelpEndsTheReadingWhereverItStandsBeforeTheFirstDoubleDash) {
    const struct {
        AnyParse parse;
        std::vector<std::string> words;
        const char* usageBegins;
    } cases[] = {
        {Ending(ParseInfoCommandLine), {"-h"}, "usage: miravel info FILE\n"},
        {Ending(ParseEditCommandLine), {"a.mp3", "--help", "--bogus"}, "usage: miravel edit IN -o OUT"},
        {Ending(ParseEditCommandLine), {"a.mp3", "--depth", "5", "-h", "--depth", "500"}, "usage: miravel edit IN"},
        {Ending(ParsePlayCommandLine), {"--mode", "bogus", "--help"}, "usage: miravel play FILE"},
        {Ending(ParseSplitCommandLine), {"--every", "1", "--help", "--cue", "x"}, "usage: miravel split FILE"},
    };
    // rfind(text, 0) == 0 is a prefix test: only the start of the usage is compared.
    for (const auto& c : cases) {
        const std::optional<CommandLineExit> exit = c.parse(c.words);
        ASSERT_TRUE(exit) << c.usageBegins;
        EXPECT_EQ(exit->status, 0);
        EXPECT_EQ(exit->out.rfind(c.usageBegins, 0), 0u) << exit->out;
        EXPECT_EQ(exit->err, "");
    }
    // After "--", "-h" and "--help" are files.
    const Parsed<std::string> file = Parse(ParseInfoCommandLine, {"--", "--help"});
    // Info's parse gives the path string itself, not a struct.
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, "--help");
}

// The flags may come before or after the file, "--" lets a file begin with '-', and giving a flag
// twice is no error.
TEST(CommandLine, OneFileCommandsTakeTheirFileAndFlagsInAnyOrder) {
    const Parsed<FramesCommandLine> frames = Parse(ParseFramesCommandLine, {"--json", "--", "-f.mp3"});
    ASSERT_TRUE(frames);
    EXPECT_EQ(frames->path, "-f.mp3");
    EXPECT_TRUE(frames->json);
    const Parsed<JointsCommandLine> joints = Parse(ParseJointsCommandLine, {"j.mp3"});
    ASSERT_TRUE(joints);
    EXPECT_EQ(joints->path, "j.mp3");
    EXPECT_FALSE(joints->summaryOnly);
    const Parsed<PeaksCommandLine> peaks = Parse(ParsePeaksCommandLine, {"p.mp3", "--json", "--json"});
    ASSERT_TRUE(peaks);
    EXPECT_TRUE(peaks->json);
    // A file named "" is a file, and the only one.
    const Parsed<std::string> scan = Parse(ParseScanCommandLine, {""});
    // Unlike edit's IN (see below), an empty word is taken as scan's one FILE.
    ASSERT_TRUE(scan);
    EXPECT_EQ(*scan, "");
    // The first two plain words are IN and OUT in that order; of two form flags the last one wins,
    // so --riff then --raw gives Raw, and --no-tags turns keepTags off.
    const Parsed<ConvertCommandLine> convert =
        Parse(ParseConvertCommandLine, {"--no-tags", "in.wav", "--riff", "out.mp3", "--raw"});
    ASSERT_TRUE(convert);
    EXPECT_EQ(convert->in, "in.wav");
    EXPECT_EQ(convert->out, "out.mp3");
    EXPECT_EQ(convert->form, ConvertCommandLine::Form::Raw);
    EXPECT_FALSE(convert->keepTags);
}

// Operations go into ops in the order given, --undo and --redo with an empty value, and a value
// beginning with '-' is kept as it is (--cue-in -x.cue); settings such as --depth, --lead-in and
// --cue-out go to their own fields and never into ops.
TEST(CommandLine, EditKeepsItsOperationsInOrderAndItsSettingsApart) {
    const Parsed<EditCommandLine> edit =
        Parse(ParseEditCommandLine, {"--erase", "1-2", "a.mp3", "--undo", "-o", "first.mp3", "--copy-from",
                                     "b.mp3:0-1", "--paste-at", "00:00.500", "--redo", "--depth", "40", "--lead-in",
                                     "0", "--lead-out", "7", "--no-tags", "--riff", "--cue-out", "c.cue", "--curve",
                                     "3", "-o", "out.mp3", "--cue-in", "-x.cue"});
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->in, "a.mp3");
    EXPECT_EQ(edit->out, "out.mp3");  // the last -o
    const std::vector<EditOperation> ops = {{"--erase", "1-2"},         {"--undo", ""},   {"--copy-from", "b.mp3:0-1"},
                                            {"--paste-at", "00:00.500"}, {"--redo", ""},   {"--curve", "3"},
                                            {"--cue-in", "-x.cue"}};
    EXPECT_EQ(edit->ops, ops);
    EXPECT_EQ(edit->depth, 40);
    EXPECT_EQ(edit->leadIn, 0);
    EXPECT_EQ(edit->leadOut, 7);
    // keepTags and form are numbers with -1 for not given: --no-tags gives keepTags 0, --riff
    // gives form 2 and --raw form 1.
    EXPECT_EQ(edit->keepTags, 0);
    EXPECT_EQ(edit->form, 2);
    EXPECT_EQ(edit->cueOut, "c.cue");

    // Settings not given stay unset; every range operation is kept.
    const Parsed<EditCommandLine> plain =
        Parse(ParseEditCommandLine, {"a.mp3", "-o", "o.mp3", "--crop", "A", "--cut", "B", "--copy", "C", "--fade-in",
                                     "D", "--fade-out", "E", "--auto-fade", "F", "--fade-delete", "G", "--gain-down",
                                     "H", "--gain-up", "I", "--raw"});
    ASSERT_TRUE(plain);
    // Settings that are not given keep -1, so a later step can tell "not given" from 0.
    EXPECT_EQ(plain->depth, -1);
    EXPECT_EQ(plain->leadIn, -1);
    EXPECT_EQ(plain->keepTags, -1);
    EXPECT_EQ(plain->form, 1);
    // All nine range operations are kept as operations, none of them read as a setting.
    ASSERT_EQ(plain->ops.size(), 9u);
    EXPECT_EQ(plain->ops[0], (EditOperation{"--crop", "A"}));
    EXPECT_EQ(plain->ops[8], (EditOperation{"--gain-up", "I"}));

    // An IN named "" names none: the next file is IN.
    const Parsed<EditCommandLine> empty = Parse(ParseEditCommandLine, {"", "a.mp3", "-o", "o.mp3"});
    // The empty first word is passed over and "a.mp3" becomes IN.
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->in, "a.mp3");
}

// --mode is looked up by name ("around" gives kCmdPlayUnselected); without --mode the command is
// kCmdPlaySelected and device stays -1; --from and --to are kept as text, not read as times here.
TEST(CommandLine, PlayTakesAModeByNameAndStopsReadingAtListDevices) {
    const Parsed<PlayCommandLine> play = Parse(ParsePlayCommandLine, {"--mode", "around", "f.mp3", "--loop", "--device",
                                                                      "3", "--from", "1", "--to", "00:01.000"});
    ASSERT_TRUE(play);
    EXPECT_FALSE(play->listDevices);
    EXPECT_EQ(play->file, "f.mp3");
    EXPECT_EQ(play->playCommand, kCmdPlayUnselected);
    EXPECT_TRUE(play->loop);
    EXPECT_EQ(play->device, 3);
    EXPECT_EQ(play->from, "1");
    EXPECT_EQ(play->to, "00:01.000");
    const Parsed<PlayCommandLine> selection = Parse(ParsePlayCommandLine, {"f.mp3"});
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->playCommand, kCmdPlaySelected);
    EXPECT_EQ(selection->device, -1);
    // Nothing after --list-devices is read, and nothing else is asked.
    const Parsed<PlayCommandLine> list = Parse(ParsePlayCommandLine, {"--mode", "bogus", "--list-devices", "--bogus"});
    // The bogus mode before --list-devices is not reported either, so the mode check comes after
    // the options are read and is skipped once --list-devices is seen.
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->listDevices);
}

// The same option reading serves both commands: --min-length takes mm:ss.mmm ("00:01.500" gives
// 1500 ms) or seconds ("0.25" gives 250 ms), and a threshold that is not given keeps the
// SilenceOptions default.
TEST(CommandLine, SilenceOptionsReadTheSameInSilencesAndSplit) {
    const Parsed<SilencesCommandLine> silences =
        Parse(ParseSilencesCommandLine, {"s.mp3", "--threshold", "-30.5", "--min-length", "00:01.500", "--json"});
    ASSERT_TRUE(silences);
    EXPECT_EQ(silences->options.thresholdDb, -30.5f);
    EXPECT_EQ(silences->options.minLengthMs, 1500);
    EXPECT_TRUE(silences->json);
    EXPECT_FALSE(silences->fast);
    const Parsed<SplitCommandLine> split =
        Parse(ParseSplitCommandLine, {"s.mp3", "--fast", "-o", "d", "--min-length", "0.25", "--at-silences",
                                      "--at-silences", "--pattern", "{n}", "--raw", "--no-tags"});
    ASSERT_TRUE(split);
    // --at-silences given twice is still one way to cut and is not refused with "give one way to
    // cut".
    EXPECT_EQ(split->way, SplitCommandLine::Way::Silences);
    EXPECT_TRUE(split->fast);
    EXPECT_EQ(split->silence.minLengthMs, 250);
    EXPECT_EQ(split->silence.thresholdDb, SilenceOptions{}.thresholdDb);
    EXPECT_EQ(split->split.folder, "d");
    EXPECT_EQ(split->split.pattern, "{n}");
    EXPECT_EQ(split->split.form, PartForm::Raw);
    // As in edit, keepTags is 0 with --no-tags and -1 when it is not given (the --every case
    // below).
    EXPECT_EQ(split->keepTags, 0);
    const Parsed<SplitCommandLine> every = Parse(ParseSplitCommandLine, {"s.mp3", "-o", "d", "--every", "5"});
    ASSERT_TRUE(every);
    EXPECT_EQ(every->way, SplitCommandLine::Way::Every);
    EXPECT_EQ(every->minutes, 5);
    EXPECT_EQ(every->keepTags, -1);
}

// The table shows each layout rule once: an InText option (--hidden) is left out of the list, a
// SameLine option joins the line of the option before it, a heading is printed before its option,
// and help with a newline goes on over several lines.
TEST(CommandLine, UsageListsTheTablesOptionsInTheirColumn) {
    bool flag = false;
    std::string text;
    const CommandLineTable table{
        .command = "miravel test",
        .usage = "usage: miravel test FILE\n\n",
        .helpColumn = 12,
        .options = {
            {.name = "--hidden", .value = "X", .shown = Shown::InText, .set = SetFlag(flag)},
            {.name = "--one", .value = "N", .help = "first line\nsecond line", .heading = "group:\n",
             .set = SetText(text)},
            {.name = "--a", .set = SetFlag(flag)},
            {.name = "--b", .value = "B", .shown = Shown::SameLine, .set = SetText(text)},
            {.name = "--very-long-name", .help = "beside it", .heading = "\n", .set = SetFlag(flag)},
        },
    };
    // Help begins helpColumn columns after the two-space indent (column 14 here), and its second
    // line is indented to the same column; "--a, --b B" has no help, so its line ends there; a
    // name longer than the column gets one space and then its help.
    EXPECT_EQ(UsageText(table),
              "usage: miravel test FILE\n\n"
              "group:\n"
              "  --one N     first line\n"
              "              second line\n"
              "  --a, --b B\n"
              "\n"
              "  --very-long-name beside it\n");
}

}  // namespace
}  // namespace miravel::cli
