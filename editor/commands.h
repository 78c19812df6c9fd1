// The user's commands on an editor window, one small object each, without
// any display.  Every command has an identifier (the one menus, accelerators
// and tool buttons send), an enabling rule, a check rule and an action.  The
// window's update-UI handlers ask IsEnabled and IsChecked, its menus,
// accelerators and tool buttons call RunCommand, and the command-line tool
// runs the same objects: what a command does and when it may is written
// once, here and in the *_commands.cpp files next to it.
//
// A command acts on a CommandContext: the document, the window on it, the
// process's frame clipboard and the user interface for messages.  Changes
// of the document reach every window on it through the document; a command
// that changes the window's own state (selection, playhead, zoom) says so
// in its result, and the window redraws itself.
#pragma once

#include <cstdint>
#include <span>

#include "editor/editor_window_state.h"
#include "editor/play_modes.h"

namespace miravel {

class AudioDocument;
class FrameClipboard;
class UserInterface;

// Command identifiers of a window besides the Play menu's (PlayCommand in
// editor/play_modes.h).
enum CommandId : int {
    // Edit menu.
    kCmdUndo = 57643,
    kCmdCut = 57635,
    kCmdCopy = 57634,
    kCmdPaste = 57637,
    kCmdEraseSelection = 57632,
    kCmdClearUnselected = 57633,
    kCmdUnselect = 32825,
    // Zoom.
    kCmdZoomIn = 32785,
    kCmdZoomNormal = 32783,
    kCmdZoomOut = 32784,
    // Ctrl+Up: always enabled, does nothing.
    kCmdNoEffect = 32819,
    // Fade menu.
    kCmdFadeIn = 32801,
    kCmdFadeOut = 32802,
    kCmdFadeAuto = 32803,
    kCmdFadeDelete = 32804,
    kCmdFadeCurve1 = 32805,
    kCmdFadeCurve2 = 32806,
    kCmdFadeCurve3 = 32807,
    kCmdFadeCurve4 = 32808,
    kCmdLevelDown = 32809,
    kCmdLevelUp = 32810,
    // Redo (Edit menu) and the keys of the waveform (editor/selection_keys.h).
    kCmdRedo = 57644,
    kCmdExtendSelectionLeft = 33100,         // Shift+Left
    kCmdExtendSelectionRight = 33101,        // Shift+Right
    kCmdExtendSelectionLeftSecond = 33102,   // Shift+Ctrl+Left
    kCmdExtendSelectionRightSecond = 33103,  // Shift+Ctrl+Right
    kCmdPlayheadToFirstFrame = 33104,        // Home
    kCmdPlayheadToLastFrame = 33105,         // End
    // Silences (Edit menu).
    kCmdSelectNextSilence = 33140,
    kCmdMarkersAtSilences = 33141,
};

struct CommandContext {
    AudioDocument& document;
    EditorWindowState& window;
    FrameClipboard& clipboard;  // the one clipboard of the process
    UserInterface& ui;          // where messages go
};

enum class CommandOutcome {
    Done,        // carried out
    Ignored,     // nothing happened, silently: not stopped, nothing to paste, the document plays, no effect by design
    Refused,     // nothing happened and the user was told why
    NotEnabled,  // RunCommand: the enabling rule says no, or there is no such command
};

struct CommandResult {
    CommandOutcome outcome = CommandOutcome::Done;
    // The window's own state changed (selection, playhead, zoom): it must
    // be redrawn.
    bool redrawWindow = false;
};

class EditorCommand {
public:
    explicit EditorCommand(int id) : id_(id) {}
    virtual ~EditorCommand() = default;
    EditorCommand(const EditorCommand&) = delete;
    EditorCommand& operator=(const EditorCommand&) = delete;

    int Id() const { return id_; }
    // The enabling rule; a command without one is enabled whenever a
    // window is there.
    virtual bool IsEnabled(const CommandContext&) const { return true; }
    // Whether the menu item and the tool button show a tick.
    virtual bool IsChecked(const CommandContext&) const { return false; }
    // The action, without looking at the enabling rule (RunCommand does).
    virtual CommandResult Execute(const CommandContext& c) const = 0;

private:
    int id_;
};

// The command with identifier `id`; null for an identifier no window
// handles.
const EditorCommand* FindCommand(int id);
// Every command, each once.
std::span<const EditorCommand* const> AllCommands();
// What a menu, an accelerator or a tool button does: the command runs only
// when it exists and is enabled.
CommandResult RunCommand(int id, const CommandContext& c);

}  // namespace miravel
