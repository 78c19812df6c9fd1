// The Colors menu's six commands: each asks the user for one of the
// waveform colours in the platform's colour dialog, owned by the main
// frame and opened on the colour in use.  Cancel changes nothing; OK
// stores the colour in the process's colour set and the settings store and
// repaints every open view with it, leaving the same document window
// active.  The menu items themselves are built with the main frame's menus;
// this binds their identifiers.
#pragma once

#include <functional>
#include <optional>

#include <wx/frame.h>

#include "editor/command_ids.h"
#include "settings/colour_set.h"

class wxView;

namespace miravel {

class EditorSession;

// The role a colour command (kCmdColour..., editor/command_ids.h) sets;
// nothing for another identifier.
std::optional<ColourRole> ColourRoleOfCommand(int id);

// Asks the user for a colour, starting from `initial`, in a dialog owned by
// `owner`: the chosen colour, or nothing when the user cancelled.
using ColourChooser = std::function<std::optional<ColourRef>(wxWindow& owner, ColourRef initial)>;
// Gives one open view the colour set's new colours and repaints it.
using ViewRepainter = std::function<void(wxView& view)>;

// wxColourDialog with no further options.
std::optional<ColourRef> ChooseColourInDialog(wxWindow& owner, ColourRef initial);
// The waveform view's RecreateBrushes; other views are left alone.
void RecreateViewBrushes(wxView& view);

// Binds the six commands on `frame` to the dialog and the views' repaint.
void BindColourCommands(wxFrame& frame, EditorSession& session);
// The same with the chooser and the repaint given, so that a test can
// answer the dialog and watch the repaint.
void BindColourCommands(wxFrame& frame, EditorSession& session, ColourChooser choose, ViewRepainter repaint);

}  // namespace miravel
