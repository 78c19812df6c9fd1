// miravel edit IN -o OUT [operations...]: applies the operations in the
// order given, each as the editor's command (editor/commands.h) on a window
// whose selection (and playhead, for a paste) the operation sets, then
// saves.
//
// The command line names its ranges outright, so it runs a command's action
// without the command's enabling rule: a one-frame range A-A is carried out
// even by the commands a window disables while its selection is collapsed
// (clear unselected, the fades, level down and up), because in a window a
// collapsed selection means that nothing is chosen, while here A-A means
// frame A.  What a window could not do here, the command line refuses with
// its own message before the command runs (an empty clipboard, nothing to
// undo or to redo).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "settings/settings_store.h"
#include "cli/argument_input.h"
#include "cli/command_line.h"
#include "cli/command_lines.h"
#include "cli/commands.h"
#include "cli/cue_file.h"
#include "cli/output_target.h"
#include "cli/positions.h"
#include "cli/readable_file.h"
#include "cli/temporary_settings.h"
#include "cli/terminal_ui.h"
#include "document/audio_document.h"
#include "document/frame_clipboard.h"
#include "editor/commands.h"
#include "editor/editor_window_state.h"
#include "files/temporary_files.h"

namespace miravel::cli {

namespace {

constexpr const char* kCommand = "miravel edit";

constexpr const char* kUsage =
    "usage: miravel edit IN -o OUT [operations...] [--raw | --riff]\n"
    "\n"
    "Opens IN, applies the operations in the order given and saves the result to\n"
    "OUT (written to a new temporary file next to OUT first, then renamed over\n"
    "OUT; a link at OUT is kept and the file it names replaced).  Ranges A-B and\n"
    "positions P are inclusive frame numbers (from 0) or times mm:ss.mmm or\n"
    "hh:mm:ss.mmm (the frame playing at that time).\n"
    "\n";

using Operation = EditOperation;

// The operations on a range A-B and the command each runs on the selection
// A..B.
struct RangeOperation {
    const char* name;
    int command;
};
constexpr RangeOperation kRangeOperations[] = {
    {"--erase", kCmdEraseSelection}, {"--crop", kCmdClearUnselected},   {"--cut", kCmdCut},
    {"--copy", kCmdCopy},            {"--fade-in", kCmdFadeIn},         {"--fade-out", kCmdFadeOut},
    {"--auto-fade", kCmdFadeAuto},   {"--fade-delete", kCmdFadeDelete}, {"--gain-down", kCmdLevelDown},
    {"--gain-up", kCmdLevelUp}};

// The command of range operation `op`; 0 for any other operation.
int RangeCommand(const std::string& op) {
    for (const RangeOperation& r : kRangeOperations)
        if (op == r.name) return r.command;
    return 0;
}

// The longest lead of an automatic fade the command line takes, in frames.
constexpr int kMaxLead = 999'999'999;

// The action of command `id` on the context's window (see the top of the
// file for why the enabling rule is not asked).
CommandResult Run(int id, const CommandContext& context) { return FindCommand(id)->Execute(context); }

}  // namespace

Parsed<EditCommandLine> ParseEditCommandLine(int argc, char** argv) {
    EditCommandLine line;
    // An operation, kept with its value in the order given.
    auto operation = [&line](std::string_view name) {
        return [&line, name](const std::string& value) {
            line.ops.push_back({std::string(name), value});
            return Taken();
        };
    };
    auto range = [&](std::string_view name, std::string_view help, Shown shown = Shown::OwnLine) {
        return Option{.name = name, .value = "A-B", .help = help, .shown = shown, .set = operation(name)};
    };
    const std::string leads = "not a number of frames from 0 to " + std::to_string(kMaxLead);
    const CommandLineTable table{
        .command = kCommand,
        .usage = kUsage,
        .helpColumn = 21,
        .file = TakeFileWhileEmpty(line.in),
        .options = {
            {.name = "-o", .value = "OUT", .shown = Shown::InText, .set = SetText(line.out)},
            {.name = "--erase", .value = "A-B", .help = "remove frames A..B", .heading = "operations:\n",
             .set = operation("--erase")},
            range("--crop", "keep only frames A..B"),
            range("--cut", "copy frames A..B to the clipboard and remove them"),
            range("--copy", "copy frames A..B to the clipboard"),
            {.name = "--copy-from", .value = "FILE:A-B", .help = "copy frames A..B of another file to the clipboard",
             .set = operation("--copy-from")},
            {.name = "--paste-at", .value = "P", .help = "insert the clipboard's frames before frame P",
             .set = operation("--paste-at")},
            range("--fade-in", {}),
            range("--fade-out", {}, Shown::SameLine),
            range("--auto-fade", {}, Shown::SameLine),
            range("--fade-delete", {}, Shown::SameLine),
            range("--gain-down", {}),
            range("--gain-up", {}, Shown::SameLine),
            {.name = "--curve", .value = "1..4", .help = "the curve of later fades", .set = operation("--curve")},
            {.name = "--undo", .help = "revert the last edit, fade, level step or curve", .set = operation("--undo")},
            {.name = "--redo", .help = "carry out again what the last --undo reverted", .set = operation("--redo")},
            {.name = "--cue-in", .value = "FILE.cue", .help = "replace the markers by a cue sheet's tracks",
             .set = operation("--cue-in")},
            {.name = "--cue-out", .value = "FILE.cue",
             .help = "after saving, write the markers as a cue sheet for OUT", .set = SetText(line.cueOut)},
            {.name = "--depth", .value = "PERCENT", .heading = "settings (default: the user's settings):\n",
             .set = SetNumber(line.depth, 0, 100, "not a number from 0 to 100 (percent)")},
            {.name = "--lead-in", .value = "FRAMES", .shown = Shown::SameLine,
             .set = SetNumber(line.leadIn, 0, kMaxLead, leads)},
            {.name = "--lead-out", .value = "FRAMES", .shown = Shown::SameLine,
             .set = SetNumber(line.leadOut, 0, kMaxLead, leads)},
            {.name = "--no-tags", .help = "leave out the ID3 and APE tags (the info frame\nis still made to fit)",
             .set = SetTo(line.keepTags, 0)},
            {.name = "--raw", .heading = "output form (default: the form IN has):\n", .set = SetTo(line.form, 1)},
            {.name = "--riff", .shown = Shown::SameLine, .set = SetTo(line.form, 2)},
        },
    };
    if (auto exit = ReadCommandLine(table, argc, argv)) return std::move(*exit);
    if (line.in.empty() || line.out.empty()) return UsageError(kCommand, "expected IN and -o OUT");
    return line;
}

int RunEdit(int argc, char** argv) {
    const Parsed<EditCommandLine> parsed = ParseEditCommandLine(argc, argv);
    if (!parsed) return Print(parsed.exit());
    const std::string &in = parsed->in, &out = parsed->out, &cueOut = parsed->cueOut;
    const std::vector<Operation>& ops = parsed->ops;
    const int form = parsed->form, depth = parsed->depth, leadIn = parsed->leadIn, leadOut = parsed->leadOut,
              keepTags = parsed->keepTags;
    if (Status readable = OpensForReading(in); !readable) return PrintFailure(kCommand, readable.failure());

    if (Status writable = CheckOutput(out); !writable) return PrintFailure(kCommand, writable.failure());
    if (Status writable = cueOut.empty() ? Status() : CheckOutput(cueOut); !writable)
        return PrintFailure(kCommand, writable.failure());
    files::InstallSignalCleanup();  // a signal during the save removes its temporary file

    TerminalUserInterface ui;
    SettingsStore user;
    // The user's settings with the command line's overrides, in memory.
    TemporarySettings settings;
    auto put = [&](std::string_view name, int override, int fallback) {
        settings.Put(name, override >= 0 ? override : user.GetProfileInt(kSettingsSection, name, fallback));
    };
    put(kFadeDepthValue, depth, kFadeDepthDefault);
    put(kLeadInValue, leadIn, kLeadInDefault);
    put(kLeadOutValue, leadOut, kLeadOutDefault);
    put(kKeepTagsValue, keepTags, kKeepTagsDefault);
    FrameClipboard clipboard;
    AudioDocument doc(ui, settings.Store(), &clipboard);
    if (!doc.Load(in)) return 1;  // the message is out
    if (doc.GetFrameCount() == 0) return 1;
    EditorWindowState window(&doc);
    ArgumentInput input;  // the cue sheets' files
    const CommandContext context{doc, window, clipboard, ui, input};

    bool edited = false;  // an operation before this one may have changed the document
    for (const Operation& op : ops) {
        std::string why;
        const DocumentName name{doc, edited ? in + " as edited so far" : in};
        if (const int command = RangeCommand(op.name)) {
            const Result<FrameRange> range = ParseRange(name, op.argument);
            if (!range) return Fail(kCommand, op.name + " " + op.argument + ": " + range.failure().reason);
            window.SetSelection(range->first, range->last);
            Run(command, context);
        } else if (op.name == "--copy-from") {
            // FILE:A-B where the times in A-B hold colons too: FILE is the
            // part before the first colon that names an existing file.
            size_t colon = op.argument.find(':');
            while (colon != std::string::npos && !std::filesystem::is_regular_file(op.argument.substr(0, colon)))
                colon = op.argument.find(':', colon + 1);
            if (colon == std::string::npos)
                return Fail(kCommand, "--copy-from needs FILE:A-B with an existing FILE, not " + op.argument);
            const std::string file = op.argument.substr(0, colon);
            if (Status readable = OpensForReading(file); !readable)
                return PrintFailure(kCommand, readable.failure());
            AudioDocument other(ui, settings.Store(), &clipboard);
            if (!other.Load(file) || other.GetFrameCount() == 0) return 1;
            const Result<FrameRange> range = ParseRange({other, file}, op.argument.substr(colon + 1));
            if (!range) return Fail(kCommand, "--copy-from " + op.argument + ": " + range.failure().reason);
            // Copied in a window of its own on the other file.
            EditorWindowState otherWindow(&other);
            otherWindow.SetSelection(range->first, range->last);
            Run(kCmdCopy, {other, otherWindow, clipboard, ui});
        } else if (op.name == "--paste-at") {
            const Result<uint32_t> at = ParsePosition(name, op.argument, true);
            if (!at) return Fail(kCommand, "--paste-at " + op.argument + ": " + at.failure().reason);
            const ClipboardBlock* block = clipboard.Block();
            if (!block || block->count == 0) return Fail(kCommand, "--paste-at: the clipboard is empty");
            window.SetPlayhead(*at);
            // A block of another layer: the command has said so.
            if (Run(kCmdPaste, context).outcome == CommandOutcome::Refused) return 1;
        } else if (op.name == "--curve") {
            if (op.argument.size() != 1 || op.argument[0] < '1' || op.argument[0] > '4')
                return Fail(kCommand, "--curve takes 1, 2, 3 or 4");
            Run(kCmdFadeCurve1 + (op.argument[0] - '1'), context);
        } else if (op.name == "--cue-in") {
            // The whole sheet or nothing: a sheet that does not fit the
            // document changes no marker.
            input.cueSheetToRead = op.argument;
            const CommandResult r = Run(kCmdImportCueSheet, context);
            if (r.failure) return PrintFailure(kCommand, CueSheetFailure(*r.failure));
        } else if (op.name == "--undo") {
            if (!FindCommand(kCmdUndo)->IsEnabled(context)) return Fail(kCommand, "--undo: nothing to undo");
            Run(kCmdUndo, context);
        } else if (op.name == "--redo") {
            if (!FindCommand(kCmdRedo)->IsEnabled(context)) return Fail(kCommand, "--redo: nothing to redo");
            Run(kCmdRedo, context);
        }
        if (doc.GetFrameCount() == 0) return Fail(kCommand, op.name + " left no frames to save");
        edited = edited || (op.name != "--copy" && op.name != "--copy-from" && op.name != "--curve" &&
                            op.name != "--cue-in");
    }
    const OutputForm saved = form == 0 ? doc.Form() : form == 1 ? OutputForm::Raw : OutputForm::Riff;
    if (!doc.OnSaveDocument(out, saved)) return 1;  // the message is out
    std::printf("%u frames written to %s\n", doc.GetFrameCount(), out.c_str());
    if (!cueOut.empty()) {
        // The document is OUT now, saved: the sheet names OUT's file.
        input.cueSheetToWrite = cueOut;
        const CommandResult r = Run(kCmdExportCueSheet, context);
        if (r.outcome != CommandOutcome::Done)
            return r.failure ? PrintFailure(kCommand, CueSheetFailure(*r.failure)) : 1;
        std::printf("%u tracks written to %s\n", std::min<uint32_t>(doc.GetMarkerCount(), 99), cueOut.c_str());
    }
    return 0;
}

}  // namespace miravel::cli
