// The user's commands on an editor window, one small object each, without
// any display.  Every command has an identifier (editor/command_ids.h: the
// one menus, accelerators and tool buttons send), an enabling rule, a check
// rule and an action.  The window's update-UI handlers ask IsEnabled and
// IsChecked, its menus, accelerators and tool buttons call RunCommand, and
// the command-line tool runs the same objects: what a command does and when
// it may is written once, here and in the *_commands.cpp files next to it.
//
// A command acts on a CommandContext: the document, the window on it, the
// process's frame clipboard and the user interface for messages.  Changes
// of the document reach every window on it through the document; a command
// that changes the window's own state (selection, playhead, zoom) says so
// in its result, and the window redraws itself.
#pragma once

#include <cstdint>
#include <span>

#include "editor/command_ids.h"
#include "editor/editor_window_state.h"
#include "editor/play_modes.h"

namespace miravel {

class AudioDocument;
class FrameClipboard;
class UserInterface;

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
