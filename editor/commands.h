// The user's commands on an editor window, one small object each, without
// any display.  Every command has an identifier (editor/command_ids.h: the
// one menus, accelerators and tool buttons send), an enabling rule, a check
// rule and an action.  The window's update-UI handlers ask IsEnabled and
// IsChecked, its menus, accelerators and tool buttons call RunCommand, and
// the command-line tool runs the same objects: what a command does and when
// it may is written once, here and in the *_commands.cpp files next to it.
//
// A command acts on a CommandContext: the document, the window on it, the
// process's frame clipboard, the user interface for messages and the
// command input (editor/command_input.h) for what a dialog or the command
// line supplies and what only a window shows.  Changes of the document
// reach every window on it through the document; a command that changes
// the window's own state (selection, playhead, zoom) says so in its
// result, and the window redraws itself.  The main window's own commands
// (help, About, configuration) need no document window: the main window
// runs them on a context without one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "editor/command_ids.h"
#include "editor/command_input.h"
#include "editor/editor_window_state.h"
#include "editor/play_modes.h"
#include "resources/result.h"
#include "resources/user_interface.h"

namespace miravel {

class AudioDocument;
class FrameClipboard;

struct CommandContext {
    // A document window: its document and state, the process's clipboard.
    CommandContext(AudioDocument& doc, EditorWindowState& state, FrameClipboard& frames, UserInterface& messages,
                   CommandInput& answers = NoCommandInput())
        : document(&doc), window(&state), clipboard(&frames), ui(messages), input(answers) {}
    // No document window: only the commands that need none run.
    CommandContext(UserInterface& messages, CommandInput& answers) : ui(messages), input(answers) {}

    AudioDocument* document = nullptr;
    EditorWindowState* window = nullptr;
    FrameClipboard* clipboard = nullptr;  // the one clipboard of the process
    UserInterface& ui;                    // where messages go
    CommandInput& input;                  // what dialogs or arguments supply
};

enum class CommandOutcome {
    Done,        // carried out
    Ignored,     // nothing happened, silently: not stopped, nothing to paste, the document plays, no effect by design
    Refused,     // nothing happened and the user was told why
    NotEnabled,  // RunCommand: the enabling rule says no, or there is no such command
    Failed,      // nothing happened, or not all of it: `failure` says why, and the caller tells the user
};

struct CommandResult {
    CommandOutcome outcome = CommandOutcome::Done;
    // The window's own state changed (selection, playhead, zoom): it must
    // be redrawn.
    bool redrawWindow = false;
    // Failed: why, for the caller to tell the user (TellUser with `icon` in
    // a window; the command line words its own line).
    std::optional<Failure> failure = {};
    MessageIcon icon = MessageIcon::Exclamation;
};

class EditorCommand {
public:
    explicit EditorCommand(int id) : id_(id) {}
    virtual ~EditorCommand() = default;
    EditorCommand(const EditorCommand&) = delete;
    EditorCommand& operator=(const EditorCommand&) = delete;

    int Id() const { return id_; }
    // Whether the command acts on a document window; the main window's own
    // commands (help, About, configuration) do not, and run without one.
    virtual bool NeedsDocumentWindow() const { return true; }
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
// when it exists, has the document window it needs and is enabled.
CommandResult RunCommand(int id, const CommandContext& c);

}  // namespace miravel
