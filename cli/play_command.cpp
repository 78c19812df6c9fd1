// miravel play FILE [...]: plays a file, or part of it, through the sound
// card with the editor's Play commands on a window whose selection is the
// chosen frames, showing the playhead; Ctrl+C stops.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "settings/settings_store.h"
#include "cli/command_line.h"
#include "cli/command_lines.h"
#include "cli/commands.h"
#include "cli/positions.h"
#include "cli/readable_file.h"
#include "cli/temporary_settings.h"
#include "cli/terminal_ui.h"
#include "document/audio_document.h"
#include "document/format_time.h"
#include "document/frame_clipboard.h"
#include "editor/commands.h"
#include "editor/editor_window_state.h"
#include "editor/play_modes.h"
#include "playback/portaudio_output.h"

namespace miravel::cli {

namespace {

constexpr const char* kCommand = "miravel play";

constexpr const char* kUsage =
    "usage: miravel play FILE [--from A] [--to B] [--mode MODE] [--loop] [--device N]\n"
    "       miravel play --list-devices\n"
    "\n"
    "Plays FILE through the sound card, showing the playhead.  --from and --to\n"
    "select frames A..B (inclusive frame numbers from 0, or times mm:ss.mmm or\n"
    "hh:mm:ss.mmm); without them the whole file is selected.  Ctrl+C stops.\n"
    "\n"
    "modes (what the editor's Play menu plays):\n";

// The values of --mode: what each plays, and the Play command it runs.
struct PlayMode {
    const char* name;
    const char* help;
    int command;
};
constexpr PlayMode kModes[] = {
    {"selection", "the selection (the default)", kCmdPlaySelected},
    {"beginning", "from the beginning up to the selection's first frame", kCmdPlayFromBeginning},
    {"behind", "from the selection's last frame to the end", kCmdPlayBehindSelection},
    {"around", "200 frames before the selection, then 200 frames after it", kCmdPlayUnselected},
    {"position", "from A to the end", kCmdPlayFromPosition},
    {"all", "the whole file", kCmdPlayComplete},
};

// The highest device number the command line takes.
constexpr int kMaxDevice = 99'999;

std::atomic<bool> g_interrupted{false};

extern "C" void OnInterrupt(int) { g_interrupted = true; }

// The terminal, counting what it showed, so that a failed start is not
// reported twice.
class PlayTerminal : public TerminalUserInterface {
public:
    void ShowMessageWithReason(StringId id, std::string_view argument, std::string_view reason,
                               MessageIcon icon) override {
        ++shown;
        TerminalUserInterface::ShowMessageWithReason(id, argument, reason, icon);
    }
    void ShowMessageBox(StringId captionId, std::string_view text, MessageIcon icon) override {
        ++shown;
        TerminalUserInterface::ShowMessageBox(captionId, text, icon);
    }
    std::atomic<int> shown{0};
};

// The Play command of mode `name`; -1 for none.
int ModeCommand(const std::string& name) {
    for (const PlayMode& mode : kModes)
        if (name == mode.name) return mode.command;
    return -1;
}

int ListDevices() {
    PortAudioOutput output;
    const unsigned n = output.DeviceCount();
    if (n == 0) std::puts("no output devices");
    for (unsigned d = 0; d < n; ++d) {
        std::string name;
        if (output.GetDeviceName(d, name))
            std::printf("%u: %s\n", d, name.c_str());
        else
            std::printf("%u: (cannot be queried)\n", d);
    }
    return 0;
}

// "  01:02.345 / 04:00.000  [#####.....]  35%"
void ShowProgress(const AudioDocument& doc, const PlayModeState& state, bool overwrite) {
    const uint32_t span = state.PlayEnd() >= state.PlayStart() ? state.PlayEnd() - state.PlayStart() + 1 : 1;
    const uint32_t done = std::min(span, state.Playhead() >= state.PlayStart() ? state.Playhead() - state.PlayStart() : 0);
    const int percent = static_cast<int>(100.0 * done / span);
    char bar[21];
    for (int i = 0; i < 20; ++i) bar[i] = i < percent / 5 ? '#' : '.';
    bar[20] = 0;
    std::printf("%s  %s / %s  [%s] %3d%%%s", overwrite ? "\r" : "", FormatTime(doc.FrameToMs(state.Playhead())).c_str(),
                FormatTime(doc.FrameToMs(doc.GetFrameCount())).c_str(), bar, percent, overwrite ? "" : "\n");
    std::fflush(stdout);
}

}  // namespace

Parsed<PlayCommandLine> ParsePlayCommandLine(int argc, char** argv) {
    PlayCommandLine line;
    std::string modeName = "selection";
    std::string usage = kUsage;
    for (const PlayMode& mode : kModes) usage += HelpLine(mode.name, mode.help, 12);
    usage += "\n";
    const CommandLineTable table{
        .command = kCommand,
        .usage = usage,
        .helpColumn = 17,
        .file = TakeFileWhileEmpty(line.file),
        .options = {
            {.name = "--from", .value = "A", .shown = Shown::InText, .set = SetText(line.from)},
            {.name = "--to", .value = "B", .shown = Shown::InText, .set = SetText(line.to)},
            {.name = "--mode", .value = "MODE", .shown = Shown::InText, .set = SetText(modeName)},
            {.name = "--loop", .help = "repeat until Ctrl+C", .set = SetFlag(line.loop)},
            {.name = "--device", .value = "N",
             .help = "play on output device N (see --list-devices); default: the\n"
                     "\"Audio device\" setting, else the highest-numbered device",
             .set = SetNumber(line.device, 0, kMaxDevice,
                              "not a device number from 0 to " + std::to_string(kMaxDevice))},
            {.name = "--list-devices", .help = "list the output devices and their numbers",
             .set = [&line](const std::string&) {
                 line.listDevices = true;
                 return StopReading();
             }},
        },
    };
    if (auto exit = ReadCommandLine(table, argc, argv)) return std::move(*exit);
    if (line.listDevices) return line;
    line.playCommand = ModeCommand(modeName);
    if (line.playCommand < 0) return UsageError(kCommand, "unknown mode '" + modeName + "'");
    if (line.file.empty()) return UsageError(kCommand, "expected FILE");
    return line;
}

int RunPlay(int argc, char** argv) {
    const Parsed<PlayCommandLine> parsed = ParsePlayCommandLine(argc, argv);
    if (!parsed) return Print(parsed.exit());
    if (parsed->listDevices) return ListDevices();
    const std::string &file = parsed->file, &from = parsed->from, &to = parsed->to;
    const int playCommand = parsed->playCommand, device = parsed->device;
    const bool loop = parsed->loop;
    if (Status readable = OpensForReading(file); !readable) return PrintFailure(kCommand, readable.failure());

    PlayTerminal ui;
    SettingsStore user;
    TemporarySettings chosen;
    const SettingsStore* settings = &user;
    if (device >= 0) {
        chosen.Put(kAudioDeviceValue, device);
        settings = chosen.Store();
    }
    // The sound system is loaded only once the command line and the file
    // are known to be good; declared before the document, so destroyed
    // after it.
    std::optional<PortAudioOutput> output;
    // Declared before the document, so destroyed after it: the document
    // stops its worker first, and no notice can reach them afterwards.
    std::unique_ptr<EditorWindowState> windowState;
    std::unique_ptr<PlayModeNotices> view;
    FrameClipboard clipboard;  // the commands' context has one; playing never uses it
    AudioDocument doc(ui, settings);
    if (!doc.Load(file)) return 1;  // the document said why
    if (doc.GetFrameCount() == 0) return 1;  // the document said it has a bad format

    uint32_t a = 0, b = doc.GetFrameCount() - 1;
    const DocumentName name{doc, file};
    if (!from.empty()) {
        const Result<uint32_t> first = ParsePosition(name, from);
        if (!first) return Fail(kCommand, "--from " + from + ": " + first.failure().reason);
        a = *first;
    }
    if (!to.empty()) {
        const Result<uint32_t> last = ParsePosition(name, to);
        if (!last) return Fail(kCommand, "--to " + to + ": " + last.failure().reason);
        b = *last;
    }
    if (a > b) return Fail(kCommand, "--from " + from + " lies after --to " + to);

    // The document's only window, so its first view: the one that may play.
    windowState = std::make_unique<EditorWindowState>(&doc, true);
    EditorWindowState& window = *windowState;
    PlayModeState& state = window.PlayModes();
    // The engine's notices and messages wait in the terminal's queue until
    // the loop below runs them, on this thread.
    view = std::make_unique<PlayModeNotices>(&state);
    doc.SetPlaybackView(view.get());
    const CommandContext context{doc, window, clipboard, ui};
    long played = 0;
    state.onPlayheadMoved = [&](uint32_t) { ++played; };
    if (loop) RunCommand(kCmdPlayLoop, context);
    window.SetSelection(a, b);
    window.SetPlayhead(a);

    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    output.emplace();
    doc.Playback().SetWaveOutput(&*output);
    played = 0;
    RunCommand(playCommand, context);
    const bool terminal = isatty(STDOUT_FILENO);
    auto lastShown = std::chrono::steady_clock::now();
    bool stopped = false;
    for (;;) {
        ui.WaitForTask(std::chrono::milliseconds(100));
        ui.RunQueuedTasks();
        // Stop's action even when its rule would grey it out: a play whose
        // frames were all handed over at its start shows the window stopped
        // while its audio still plays.
        if (g_interrupted && !stopped) {
            FindCommand(kCmdPlayStop)->Execute(context);
            stopped = true;
        }
        const auto now = std::chrono::steady_clock::now();
        if (terminal && now - lastShown > std::chrono::milliseconds(100)) {
            ShowProgress(doc, state, true);
            lastShown = now;
        }
        // Over when nothing plays any more and every buffer has come back.
        if (state.PlayState() == kPlayStopped && !doc.IsPlaying() && doc.Playback().Drained()) {
            ui.RunQueuedTasks();
            break;
        }
    }
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    if (terminal) std::putchar('\n');
    // The first move is the playhead set to the start; then one move per
    // buffer played, and two more when a play ends by itself.
    const long frames = std::max(0L, played - 1 - (stopped ? 0 : 2));
    if (frames == 0 && !stopped) {
        if (ui.shown == 0) return Fail(kCommand, "nothing could be played");
        return 1;
    }
    if (stopped)
        std::printf("stopped after %ld frames at %s\n", frames, FormatTime(doc.FrameToMs(state.Playhead())).c_str());
    else
        std::printf("played %ld frames\n", frames);
    return 0;
}

}  // namespace miravel::cli
