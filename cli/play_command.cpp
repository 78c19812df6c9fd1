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
    "modes (what the editor's Play menu plays):\n"
    "  selection   the selection (the default)\n"
    "  beginning   from the beginning up to the selection's first frame\n"
    "  behind      from the selection's last frame to the end\n"
    "  around      200 frames before the selection, then 200 frames after it\n"
    "  position    from A to the end\n"
    "  all         the whole file\n"
    "\n"
    "  --loop           repeat until Ctrl+C\n"
    "  --device N       play on output device N (see --list-devices); default: the\n"
    "                   \"Audio device\" setting, else the highest-numbered device\n"
    "  --list-devices   list the output devices and their numbers\n";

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
    if (name == "selection") return kCmdPlaySelected;
    if (name == "beginning") return kCmdPlayFromBeginning;
    if (name == "behind") return kCmdPlayBehindSelection;
    if (name == "around") return kCmdPlayUnselected;
    if (name == "position") return kCmdPlayFromPosition;
    if (name == "all") return kCmdPlayComplete;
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

int RunPlay(int argc, char** argv) {
    std::string file, from, to, modeName = "selection";
    bool loop = false;
    int device = -1;
    OptionsAndFiles args;
    for (int i = 1; i < argc; ++i) {
        if (args.EndsOptions(argv[i])) continue;
        const std::string a = argv[i];
        if (args.IsFile(argv[i])) {
            if (!file.empty()) return UnexpectedArgument(kCommand, a);
            file = a;
            continue;
        }
        if (IsHelp(argv[i])) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--list-devices") return ListDevices();
        if (a == "--loop") {
            loop = true;
            continue;
        }
        if (a != "--from" && a != "--to" && a != "--mode" && a != "--device") return UnexpectedArgument(kCommand, a);
        std::string v;
        if (!TakeValue(argc, argv, i, v)) return MissingValue(kCommand, a);
        if (a == "--from") {
            from = v;
        } else if (a == "--to") {
            to = v;
        } else if (a == "--mode") {
            modeName = v;
        } else {
            const std::optional<int> n = ParseNumber(v, 0, kMaxDevice);
            if (!n) return BadValue(kCommand, a, v, "not a device number from 0 to " + std::to_string(kMaxDevice));
            device = *n;
        }
    }
    const int playCommand = ModeCommand(modeName);
    if (playCommand < 0) return UsageError(kCommand, "unknown mode '" + modeName + "'");
    if (file.empty()) return UsageError(kCommand, "expected FILE");
    if (!OpensForReading(kCommand, file)) return 1;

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
    std::unique_ptr<PlaybackNoticeQueue> queue;
    FrameClipboard clipboard;  // the commands' context has one; playing never uses it
    AudioDocument doc(ui, settings);
    if (!doc.Load(file)) return 1;  // the document said why
    if (doc.GetFrameCount() == 0) return 1;  // the document said it has a bad format

    uint32_t a = 0, b = doc.GetFrameCount() - 1;
    std::string why;
    const DocumentName name{doc, file};
    if (!from.empty() && !ParsePosition(name, from, a, why)) return Fail(kCommand, "--from " + from + ": " + why);
    if (!to.empty() && !ParsePosition(name, to, b, why)) return Fail(kCommand, "--to " + to + ": " + why);
    if (a > b) return Fail(kCommand, "--from " + from + " lies after --to " + to);

    // The document's only window, so its first view: the one that may play.
    windowState = std::make_unique<EditorWindowState>(&doc, true);
    EditorWindowState& window = *windowState;
    PlayModeState& state = window.PlayModes();
    queue = std::make_unique<PlaybackNoticeQueue>(&state);
    PlaybackNoticeQueue& notices = *queue;
    doc.SetPlaybackView(&notices);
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
        notices.WaitForNotice(std::chrono::milliseconds(100));
        notices.Deliver();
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
            notices.Deliver();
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
