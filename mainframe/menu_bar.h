// The main window's menus and accelerator table, of the commands in
// editor/command_ids.h and wx's standard ones.  Every text is an English
// source text looked up through wx's translations when the menus are
// built, so the menus follow the catalog chosen at start-up.  Each item's
// help text holds the status-bar prompt; the tooltip of the command's tool
// button comes from the same table (CommandTooltip).
#pragma once

#include <wx/accel.h>
#include <wx/string.h>

#include "editor/command_ids.h"

class wxMenuBar;

namespace miravel {

wxMenuBar* BuildMenuBar();

// The keys that reach commands besides the menu items' own shortcuts
// (second keys of a command, keys of commands without a menu item).
wxAcceleratorTable BuildAcceleratorTable();

// The translated status-bar prompt and tooltip of command `id`; empty
// for a command without texts.
wxString CommandPrompt(int id);
wxString CommandTooltip(int id);

}  // namespace miravel
