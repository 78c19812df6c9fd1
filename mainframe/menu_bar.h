// The main window's menus and accelerator table.  Every text is an English
// source text looked up through wx's translations when the menus are
// built, so the menus follow the catalog chosen at start-up.  Each item's
// help text holds the status-bar prompt; the tooltip of the command's tool
// button comes from the same table (CommandTooltip).
#pragma once

#include <wx/accel.h>
#include <wx/string.h>

class wxMenuBar;

namespace miravel {

// Window menu commands.
enum WindowCommandId : int {
    kCmdNewWindow = 57648,
    kCmdArrangeIcons = 57649,
    kCmdCascade = 57650,
    kCmdTile = 57651,
};

// Colours menu commands (their handlers are bound by BindColourCommands).
enum ColourCommandId : int {
    kCmdColourStreamAmplitude = 32826,
    kCmdColourStreamBackground = 32827,
    kCmdColourSelectionAmplitude = 32828,
    kCmdColourSelectionBackground = 32829,
    kCmdColourPlayhead = 32830,
    kCmdColourCutEdge = 32831,
};

// View menu commands: show or hide one bar each (check items).
enum BarCommandId : int {
    kCmdToggleToolBar = 59392,
    kCmdToggleStatusBar = 59393,
    kCmdToggleInfoBar = 59424,  // the information bar ("Audiobar")
    kCmdToggleTimeBar = 59425,  // the time bar ("Infobar")
    kCmdTogglePlayBar = 59426,
    kCmdToggleZoomBar = 59427,
    kCmdToggleFadeBar = 149,
};

wxMenuBar* BuildMenuBar();

// The keys that reach commands besides the menu items' own shortcuts
// (second keys of a command, keys of commands without a menu item).
wxAcceleratorTable BuildAcceleratorTable();

// The translated status-bar prompt and tooltip of command `id`; empty
// for a command without texts.
wxString CommandPrompt(int id);
wxString CommandTooltip(int id);

}  // namespace miravel
