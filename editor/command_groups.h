// The command objects by menu, for the lookup in commands.cpp: each
// *_commands.cpp file defines its commands and lists them here.  Not for
// use outside editor/: FindCommand and AllCommands (editor/commands.h) are
// the way in.
#pragma once

#include <span>

#include "editor/commands.h"

namespace miravel::command_groups {

// Undo, redo, cut, copy, paste, erase selection, clear unselected, unselect.
std::span<const EditorCommand* const> EditCommands();
// The nine commands of the Play menu.
std::span<const EditorCommand* const> PlayCommands();
// Fade in, out, auto, delete, the four curves, level down and up.
std::span<const EditorCommand* const> FadeCommands();
// Zoom in, normal, out, and the inert Ctrl+Up next to them.
std::span<const EditorCommand* const> ZoomCommands();
// The selection and playhead keys of the waveform.
std::span<const EditorCommand* const> KeyCommands();
// Select next silence, markers at silences.
std::span<const EditorCommand* const> SilenceCommands();
// File > Split, Import cue sheet and Export cue sheet.
std::span<const EditorCommand* const> FileCommands();
// View > Level bars and Waveform.
std::span<const EditorCommand* const> DisplayCommands();
// The main window's own: the Help menu, About and File > Configuration.
std::span<const EditorCommand* const> MainWindowCommands();

}  // namespace miravel::command_groups
