// miravel split FILE -o DIR (--at-markers | --at-silences | --every MINUTES
// | --cue FILE.cue) [--pattern P] [--raw | --riff] [--no-tags]: one file
// per part, each saved the way the editor saves a document, together
// holding every frame of FILE once (editor/split_writer.h).
#include <cstdio>
#include <filesystem>

#include "cli/argument_input.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/printable_text.h"
#include "cli/readable_file.h"
#include "cli/silence_options.h"
#include "cli/temporary_settings.h"
#include "cli/terminal_ui.h"
#include "document/audio_document.h"
#include "document/frame_clipboard.h"
#include "editor/commands.h"
#include "editor/decoded_loudness.h"
#include "editor/editor_window_state.h"
#include "editor/split_writer.h"
#include "files/temporary_files.h"
#include "settings/settings_store.h"

namespace miravel::cli {

namespace {

constexpr const char* kCommand = "miravel split";

constexpr const char* kUsage =
    "usage: miravel split FILE -o DIR (--at-markers | --at-silences | --every MINUTES | --cue FILE.cue)\n"
    "                     [--pattern P] [--raw | --riff] [--no-tags]\n"
    "\n"
    "Writes FILE in parts, one file each in DIR (made when missing), without\n"
    "re-encoding: the parts together hold every frame of FILE exactly once.\n"
    "Each part is saved as the editor saves a file (a temporary file renamed\n"
    "into place, joints mended, tags carried).\n"
    "\n"
    "where to cut:\n"
    "  --at-markers         at each marker of FILE\n"
    "  --at-silences        in the middle of each silence (with --threshold DB,\n"
    "                       --min-length TIME and --fast as miravel silences)\n"
    "  --every MINUTES      every MINUTES minutes\n"
    "  --cue FILE.cue       at the track starts of a cue sheet\n"
    "names:\n"
    "  --pattern P          {n} the part's number, {title} its title (the cue\n"
    "                       sheet's or the marker's, else the tags', else FILE's\n"
    "                       name), {performer}, {file}; default \"{n} {title}\"\n"
    "output form (default: the form FILE has):\n"
    "  --raw, --riff\n"
    "  --no-tags            write the frames alone: no tags, the info frame as it is\n";

enum class Way { None, Markers, Silences, Every, Cue };

}  // namespace

int RunSplit(int argc, char** argv) {
    std::string in, cue;
    SplitOptions split;
    SilenceOptions silence;
    bool fast = false, silenceOptionGiven = false;
    Way way = Way::None;
    int minutes = 0, keepTags = -1;
    OptionsAndFiles args;
    auto setWay = [&](Way w) {
        if (way != Way::None && way != w) return false;
        way = w;
        return true;
    };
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
        if (a == "--raw" || a == "--riff") {
            split.form = a == "--raw" ? PartForm::Raw : PartForm::Riff;
            continue;
        }
        if (a == "--no-tags") {
            keepTags = 0;
            continue;
        }
        if (a == "--at-markers" || a == "--at-silences") {
            if (!setWay(a == "--at-markers" ? Way::Markers : Way::Silences))
                return UsageError(kCommand, "give one way to cut");
            continue;
        }
        const SilenceOptionResult taken = TakeSilenceOption(kCommand, argc, argv, i, silence, fast);
        if (taken == SilenceOptionResult::Failed) return 2;
        if (taken == SilenceOptionResult::Taken) {
            silenceOptionGiven = true;
            continue;
        }
        if (a != "-o" && a != "--every" && a != "--cue" && a != "--pattern") return UnexpectedArgument(kCommand, a);
        std::string v;
        if (!TakeValue(argc, argv, i, v)) return MissingValue(kCommand, a);
        if (a == "-o") {
            split.folder = v;
        } else if (a == "--pattern") {
            if (v.empty()) return BadValue(kCommand, a, v, "an empty pattern names no file");
            split.pattern = v;
        } else if (a == "--every") {
            const std::optional<int> n = ParseNumber(v, 1, 100'000);
            if (!n) return BadValue(kCommand, a, v, "not a number of minutes from 1 to 100000");
            if (!setWay(Way::Every)) return UsageError(kCommand, "give one way to cut");
            minutes = *n;
        } else {
            if (!setWay(Way::Cue)) return UsageError(kCommand, "give one way to cut");
            cue = v;
        }
    }
    if (in.empty() || split.folder.empty()) return UsageError(kCommand, "expected FILE and -o DIR");
    if (way == Way::None)
        return UsageError(kCommand, "expected a way to cut: --at-markers, --at-silences, --every or --cue");
    if (silenceOptionGiven && way != Way::Silences)
        return UsageError(kCommand, "--threshold, --min-length and --fast go with --at-silences");
    if (!OpensForReading(kCommand, in)) return 1;
    files::InstallSignalCleanup();  // a signal during a part's save removes its temporary file

    TerminalUserInterface ui;
    SettingsStore user;
    TemporarySettings settings;
    settings.Put(kKeepTagsValue,
                 keepTags >= 0 ? keepTags : user.GetProfileInt(kSettingsSection, kKeepTagsValue, kKeepTagsDefault));
    AudioDocument doc(ui, settings.Store());
    if (!doc.Load(in) || doc.GetFrameCount() == 0) return 1;  // the message is out

    SplitRequest request;
    request.way = way == Way::Markers    ? SplitWay::AtMarkers
                  : way == Way::Silences ? SplitWay::AtSilences
                  : way == Way::Every    ? SplitWay::Every
                                         : SplitWay::Cue;
    request.minutes = minutes;
    request.cuePath = cue;
    request.silence = silence;
    if (way == Way::Silences) {
        std::string error;
        auto loudness = SilenceLoudness(doc, fast, error);
        if (!loudness) return Fail(kCommand, Printable(in + ": " + error));
        request.loudness = std::move(*loudness);
    }
    // The editor's Split on a window of the document, answered from the
    // arguments.
    ArgumentInput input;
    input.split = SplitChoice{std::move(request), split, settings.Store()};
    EditorWindowState window(&doc);
    FrameClipboard clipboard;  // the commands' context has one; a split never uses it
    const CommandResult r = FindCommand(kCmdSplit)->Execute({doc, window, clipboard, ui, input});
    // Without an outcome the plan failed: nothing was written.
    if (!input.splitWritten) return r.failure ? Fail(kCommand, Printable(r.failure->reason)) : 1;
    const SplitOutcome& outcome = *input.splitWritten;
    for (const std::string& path : outcome.written) std::printf("%s\n", Printable(path).c_str());
    // A part's save has already said why, in its one line.
    if (!outcome.ok) return outcome.told ? 1 : Fail(kCommand, Printable(outcome.error));
    return std::ferror(stdout) ? 1 : 0;
}

}  // namespace miravel::cli
