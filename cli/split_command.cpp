// miravel split FILE -o DIR (--at-markers | --at-silences | --every MINUTES
// | --cue FILE.cue) [--pattern P] [--overwrite] [--raw | --riff]
// [--no-tags]: one file per part, each saved the way the editor saves a
// document, together holding every frame of FILE once
// (operations/split_writer.h).  Files that stand under the parts' names
// stop the split, named in its one line, unless --overwrite is given.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/argument_input.h"
#include "cli/command_line.h"
#include "cli/command_lines.h"
#include "cli/commands.h"
#include "cli/printable_text.h"
#include "cli/readable_file.h"
#include "cli/silence_options.h"
#include "cli/temporary_settings.h"
#include "cli/terminal_ui.h"
#include "document/audio_document.h"
#include "document/frame_clipboard.h"
#include "editor/commands.h"
#include "editor/editor_window_state.h"
#include "files/temporary_files.h"
#include "operations/decoded_loudness.h"
#include "operations/split_writer.h"
#include "settings/settings_store.h"

namespace miravel::cli {

namespace {

constexpr const char* kCommand = "miravel split";

constexpr const char* kUsage =
    "usage: miravel split FILE -o DIR (--at-markers | --at-silences | --every MINUTES | --cue FILE.cue)\n"
    "                     [--pattern P] [--overwrite] [--raw | --riff] [--no-tags]\n"
    "\n"
    "Writes FILE in parts, one file each in DIR (made when missing), without\n"
    "re-encoding: the parts together hold every frame of FILE exactly once.\n"
    "Each part is saved as the editor saves a file (a temporary file renamed\n"
    "into place, joints mended, tags carried); the parts are put in place\n"
    "only when all are written, so a failure or an interruption (Ctrl+C)\n"
    "leaves DIR as it was.  Files already in DIR under the parts' names\n"
    "(letter case aside) stop the split unless --overwrite is given.\n"
    "\n";

// The most names of files in the way that the refusal lists.
constexpr size_t kNamesListed = 10;

using Way = SplitCommandLine::Way;

}  // namespace

Parsed<SplitCommandLine> ParseSplitCommandLine(int argc, char** argv) {
    SplitCommandLine line;
    // This is set by any silence option that was accepted. Once all options are read, that lets
    // the parser refuse them when --at-silences was not given.
    bool silenceOptionGiven = false;
    // The way to cut: one, however often it is given.
    auto setWay = [&line](Way w) {
        // The same way given twice is accepted. A second, different way is refused, whatever order
        // the two come in.
        if (line.way != Way::None && line.way != w) return false;
        line.way = w;
        return true;
    };
    // Builds the setter for a way that takes no value, such as --at-markers or --at-silences.
    auto cutAt = [setWay](Way w) {
        return [setWay, w](const std::string&) { return setWay(w) ? Taken() : RefuseOption("give one way to cut"); };
    };
    std::vector<Option> silenceRows = SilenceOptionRows(line.silence, line.fast);
    for (Option& row : silenceRows)
        row.set = [&silenceOptionGiven, set = std::move(row.set)](const std::string& value) {
            OptionOutcome outcome = set(value);
            if (outcome.ok() && *outcome == AfterOption::Next) silenceOptionGiven = true;
            return outcome;
        };
    CommandLineTable table{
        .command = kCommand,
        .usage = kUsage,
        .helpColumn = 21,
        .file = TakeFileWhileEmpty(line.in),
        .options = {
            {.name = "-o", .value = "DIR", .shown = Shown::InText, .set = SetText(line.split.folder)},
            {.name = "--at-markers", .help = "at each marker of FILE", .heading = "where to cut:\n",
             .set = cutAt(Way::Markers)},
            {.name = "--at-silences",
             .help = "in the middle of each silence (with --threshold DB,\n"
                     "--min-length TIME and --fast as miravel silences)",
             .set = cutAt(Way::Silences)},
            {.name = "--every", .value = "MINUTES", .help = "every MINUTES minutes",
             .set = [&line, setWay](const std::string& v) {
                 // The value is judged before the way, so "--cue a.cue --every 0" reports the bad
                 // number rather than the second way.
                 const std::optional<int> n = ParseNumber(v, 1, 100'000);
                 if (!n) return RefuseValue("not a number of minutes from 1 to 100000");
                 if (!setWay(Way::Every)) return RefuseOption("give one way to cut");
                 line.minutes = *n;
                 return Taken();
             }},
            {.name = "--cue", .value = "FILE.cue", .help = "at the track starts of a cue sheet",
             .set = [&line, setWay](const std::string& v) {
                 // Only the path is kept here; request.cuePath hands it on to the split.
                 if (!setWay(Way::Cue)) return RefuseOption("give one way to cut");
                 line.cue = v;
                 return Taken();
             }},
            {.name = "--pattern", .value = "P",
             .help = "{n} the part's number, {title} its title (the cue\n"
                     "sheet's or the marker's, else the tags', else FILE's\n"
                     "name), {performer}, {file}; default \"{n} {title}\"",
             .heading = "names:\n",
             .set = [&line](const std::string& v) {
                 if (v.empty()) return RefuseValue("an empty pattern names no file");
                 line.split.pattern = v;
                 return Taken();
             }},
            {.name = "--overwrite",
             .help = "replace files that stand in DIR under the parts' names\n"
                     "(without it, such files stop the split)",
             .set = SetTo(line.split.overwrite, true)},
            {.name = "--raw", .heading = "output form (default: the form FILE has):\n",
             .set = SetTo(line.split.form, PartForm::Raw)},
            {.name = "--riff", .shown = Shown::SameLine, .set = SetTo(line.split.form, PartForm::Riff)},
            {.name = "--no-tags", .help = "leave out the ID3 and APE tags (the info frame\nis still made to fit)",
             .set = SetTo(line.keepTags, 0)},
        },
    };
    table.options.insert(table.options.end(), silenceRows.begin(), silenceRows.end());
    // A returned exit covers help and refused options. The checks below need the whole line, since
    // the options may come in any order.
    if (auto exit = ReadCommandLine(table, argc, argv)) return std::move(*exit);
    if (line.in.empty() || line.split.folder.empty()) return UsageError(kCommand, "expected FILE and -o DIR");
    if (line.way == Way::None)
        return UsageError(kCommand, "expected a way to cut: --at-markers, --at-silences, --every or --cue");
    if (silenceOptionGiven && line.way != Way::Silences)
        return UsageError(kCommand, "--threshold, --min-length and --fast go with --at-silences");
    return line;
}

int RunSplit(int argc, char** argv) {
    const Parsed<SplitCommandLine> parsed = ParseSplitCommandLine(argc, argv);
    if (!parsed) return Print(parsed.exit());
    const std::string &in = parsed->in, &cue = parsed->cue;
    const SplitOptions& split = parsed->split;
    const SilenceOptions& silence = parsed->silence;
    const bool fast = parsed->fast;
    const Way way = parsed->way;
    const int minutes = parsed->minutes, keepTags = parsed->keepTags;
    // Readability is checked before the signal cleanup is installed or anything is loaded, so a
    // missing FILE fails with the system's reason.
    if (Status readable = OpensForReading(in); !readable) return PrintFailure(kCommand, readable.failure());
    files::InstallSignalCleanup();  // a signal before the parts are in place removes their temporary files

    TerminalUserInterface ui;
    SettingsStore user;
    TemporarySettings settings;
    // A negative keepTags means --no-tags was not given, so the user's own setting is copied into
    // this run's store. That store is the one the document is given.
    settings.Put(kKeepTagsValue,
                 keepTags >= 0 ? keepTags : user.GetProfileInt(kSettingsSection, kKeepTagsValue, kKeepTagsDefault));
    AudioDocument doc(ui, settings.Store());
    if (!doc.Load(in) || doc.GetFrameCount() == 0) return 1;  // the message is out

    SplitRequest request;
    // The parser refused Way::None, so the last choice here can only be Cue.
    request.way = way == Way::Markers    ? SplitWay::AtMarkers
                  : way == Way::Silences ? SplitWay::AtSilences
                  : way == Way::Every    ? SplitWay::Every
                                         : SplitWay::Cue;
    request.minutes = minutes;
    request.cuePath = cue;
    request.silence = silence;
    // Only a silence split needs the per-frame loudness. A failure there ends the run before
    // Execute is reached.
    if (way == Way::Silences) {
        Result<std::vector<float>> loudness = SilenceLoudness(doc, fast);
        if (!loudness) return Fail(kCommand, Printable(in + ": " + loudness.failure().reason));
        request.loudness = std::move(loudness).value();
    }
    // The editor's Split on a window of the document, answered from the
    // arguments.
    ArgumentInput input;
    // The split's answers come from input.split. After Execute, notReplaced and splitWritten in
    // the same input tell what happened.
    input.split = SplitChoice{std::move(request), split, settings.Store()};
    EditorWindowState window(&doc);
    FrameClipboard clipboard;  // the commands' context has one; a split never uses it
    // The command runs against a window over this document, as it does in the editor. Its result
    // is looked at below only when no outcome came back.
    const CommandResult r = FindCommand(kCmdSplit)->Execute({doc, window, clipboard, ui, input});
    // Files standing under the parts' names stop the split. The refusal counts all of them but
    // lists at most kNamesListed.
    if (!input.notReplaced.empty()) {
        const std::vector<std::string>& names = input.notReplaced;
        std::string list;
        for (size_t i = 0; i < names.size() && i < kNamesListed; ++i) list += (i ? ", " : "") + Printable(names[i]);
        // With 13 names in the way, the first 10 are listed and then " and 3 more".
        if (names.size() > kNamesListed) list += " and " + std::to_string(names.size() - kNamesListed) + " more";
        return Fail(kCommand, Printable(split.folder) + " already holds " + std::to_string(names.size()) +
                                  (names.size() == 1 ? " file" : " files") +
                                  " named like the parts (--overwrite replaces them): " + list);
    }
    // Without an outcome the plan failed: nothing was written.
    if (!input.splitWritten) return r.failure ? Fail(kCommand, Printable(r.failure->reason)) : 1;
    const SplitOutcome& outcome = *input.splitWritten;
    // The paths in outcome.written are listed before the status is looked at, so they are printed
    // even when the split then fails.
    for (const std::string& path : outcome.written) std::printf("%s\n", Printable(path).c_str());
    // A part's save has already said why, in its one line.
    if (!outcome.status) return outcome.told ? 1 : Fail(kCommand, Printable(outcome.status.failure().reason));
    // As in silences, a write error on standard output ends the run with 1.
    return std::ferror(stdout) ? 1 : 0;
}

}  // namespace miravel::cli
