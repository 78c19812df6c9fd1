// The main window's own commands (editor/main_window_commands.cpp: the Help
// menu, About and File > Configuration) on the main window.  They need no
// document window, so the main window runs them itself, on a context
// without one, and answers what they ask: the help book of the window's
// language (made at its first use), the About box, and the Configuration
// dialog on the session's settings store and sound output.  The menu items
// are built with the main window's menus; this binds their identifiers.
#pragma once

#include <wx/frame.h>

namespace miravel {

class EditorSession;

// Binds the commands on `frame`; the help book they open lives as long as
// the frame.
void BindHelpCommands(wxFrame& frame, EditorSession& session);

// Shows the help page that explains `context` (a command number; anything
// else shows the contents) in the help of the main window `frame`, which
// BindHelpCommands prepared.  This is where the F1 key's help goes.
void ShowHelpContext(wxWindow& frame, int context);

}  // namespace miravel
