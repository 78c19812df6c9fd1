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
#include "cli/command_line.h"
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
    "\n"
    "operations:\n"
    "  --erase A-B          remove frames A..B\n"
    "  --crop A-B           keep only frames A..B\n"
    "  --cut A-B            copy frames A..B to the clipboard and remove them\n"
    "  --copy A-B           copy frames A..B to the clipboard\n"
    "  --copy-from FILE:A-B copy frames A..B of another file to the clipboard\n"
    "  --paste-at P         insert the clipboard's frames before frame P\n"
    "  --fade-in A-B, --fade-out A-B, --auto-fade A-B, --fade-delete A-B\n"
    "  --gain-down A-B, --gain-up A-B\n"
    "  --curve 1..4         the curve of later fades\n"
    "  --undo               revert the last edit, fade, level step or curve\n"
    "  --redo               carry out again what the last --undo reverted\n"
    "  --cue-in FILE.cue    replace the markers by a cue sheet's tracks\n"
    "  --cue-out FILE.cue   after saving, write the markers as a cue sheet for OUT\n"
    "settings (default: the user's settings):\n"
    "  --depth PERCENT, --lead-in FRAMES, --lead-out FRAMES\n"
    "  --no-tags            write the frames alone: no tags, the info frame as it is\n"
    "output form (default: the form IN has):\n"
    "  --raw, --riff\n";

struct Operation {
    std::string name;
    std::string argument;
};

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

bool IsRangeOperation(const std::string& op) { return RangeCommand(op) != 0; }

// The longest lead of an automatic fade the command line takes, in frames.
constexpr int kMaxLead = 999'999'999;

// The action of command `id` on the context's window (see the top of the
// file for why the enabling rule is not asked).
CommandResult Run(int id, const CommandContext& context) { return FindCommand(id)->Execute(context); }

}  // namespace

int RunEdit(int argc, char** argv) {
    std::string in, out;
    std::vector<Operation> ops;
    int form = 0;  // 0 the document's own, 1 raw, 2 RIFF
    int depth = -1, leadIn = -1, leadOut = -1, keepTags = -1;
    std::string cueOut;  // a cue sheet to write after the save
    OptionsAndFiles args;
    for (int i = 1; i < argc; ++i) {
        if (args.EndsOptions(argv[i])) continue;
        const std::string a = argv[i];
        if (args.IsFile(argv[i])) {
            if (!in.empty()) return UnexpectedArgument(kCommand, a);
            in = a;
            continue;
        }
        if (IsHelp(argv[i])) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // Options without a value first; every other option takes the next
        // argument as it is.
        if (a == "--raw") {
            form = 1;
            continue;
        }
        if (a == "--riff") {
            form = 2;
            continue;
        }
        if (a == "--no-tags") {
            keepTags = 0;
            continue;
        }
        if (a == "--undo" || a == "--redo") {
            ops.push_back({a, {}});
            continue;
        }
        const bool known = a == "-o" || a == "--depth" || a == "--lead-in" || a == "--lead-out" ||
                           IsRangeOperation(a) || a == "--copy-from" || a == "--paste-at" || a == "--curve" ||
                           a == "--cue-in" || a == "--cue-out";
        if (!known) return UnexpectedArgument(kCommand, a);
        std::string v;
        if (!TakeValue(argc, argv, i, v)) return MissingValue(kCommand, a);
        if (a == "-o") {
            out = v;
        } else if (a == "--cue-out") {
            cueOut = v;
        } else if (a == "--depth") {
            const std::optional<int> n = ParseNumber(v, 0, 100);
            if (!n) return BadValue(kCommand, a, v, "not a number from 0 to 100 (percent)");
            depth = *n;
        } else if (a == "--lead-in" || a == "--lead-out") {
            const std::optional<int> n = ParseNumber(v, 0, kMaxLead);
            if (!n) return BadValue(kCommand, a, v, "not a number of frames from 0 to " + std::to_string(kMaxLead));
            (a == "--lead-in" ? leadIn : leadOut) = *n;
        } else {
            ops.push_back({a, v});
        }
    }
    if (in.empty() || out.empty()) return UsageError(kCommand, "expected IN and -o OUT");
    if (!OpensForReading(kCommand, in)) return 1;

    if (!CheckOutput(kCommand, out)) return 1;
    if (!cueOut.empty() && !CheckOutput(kCommand, cueOut)) return 1;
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
    const CommandContext context{doc, window, clipboard, ui};

    bool edited = false;  // an operation before this one may have changed the document
    for (const Operation& op : ops) {
        uint32_t a = 0, b = 0;
        std::string why;
        const DocumentName name{doc, edited ? in + " as edited so far" : in};
        if (const int command = RangeCommand(op.name)) {
            if (!ParseRange(name, op.argument, a, b, why)) return Fail(kCommand, op.name + " " + op.argument + ": " + why);
            window.SetSelection(a, b);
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
            if (!OpensForReading(kCommand, file)) return 1;
            AudioDocument other(ui, settings.Store(), &clipboard);
            if (!other.Load(file) || other.GetFrameCount() == 0) return 1;
            if (!ParseRange({other, file}, op.argument.substr(colon + 1), a, b, why))
                return Fail(kCommand, "--copy-from " + op.argument + ": " + why);
            // Copied in a window of its own on the other file.
            EditorWindowState otherWindow(&other);
            otherWindow.SetSelection(a, b);
            Run(kCmdCopy, {other, otherWindow, clipboard, ui});
        } else if (op.name == "--paste-at") {
            if (!ParsePosition(name, op.argument, a, why, true))
                return Fail(kCommand, "--paste-at " + op.argument + ": " + why);
            const ClipboardBlock* block = clipboard.Block();
            if (!block || block->count == 0) return Fail(kCommand, "--paste-at: the clipboard is empty");
            window.SetPlayhead(a);
            // A block of another layer: the command has said so.
            if (Run(kCmdPaste, context).outcome == CommandOutcome::Refused) return 1;
        } else if (op.name == "--curve") {
            if (op.argument.size() != 1 || op.argument[0] < '1' || op.argument[0] > '4')
                return Fail(kCommand, "--curve takes 1, 2, 3 or 4");
            Run(kCmdFadeCurve1 + (op.argument[0] - '1'), context);
        } else if (op.name == "--cue-in") {
            // The whole sheet or nothing: a sheet that does not fit the
            // document changes no marker.
            CueSheet sheet;
            if (!ReadCueSheetFile(kCommand, op.argument, sheet)) return 1;
            std::vector<Marker> markers;
            if (!CueSheetMarkers(sheet, doc, markers, why)) return Fail(kCommand, op.argument + ": " + why);
            doc.ReplaceMarkers(std::move(markers));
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
        if (!WriteCueSheetFile(kCommand, cueOut, WriteCueSheet(doc, std::filesystem::path(out).filename().string())))
            return 1;
        std::printf("%u tracks written to %s\n", std::min<uint32_t>(doc.GetMarkerCount(), 99), cueOut.c_str());
    }
    return 0;
}

}  // namespace miravel::cli
