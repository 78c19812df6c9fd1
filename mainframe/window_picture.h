// A picture of a window as it stands on the screen, saved as PNG: what the
// run command leaves behind when the editor was opened on a display nobody
// looks at, and what the tests compare.
#pragma once

#include <wx/string.h>

class wxWindow;

namespace miravel {

// Lets the toolkit finish drawing `window` and its children, then saves
// the window's area of the screen to `path`, written under a temporary
// name and renamed, so the file appears complete.  False when nothing
// could be saved.
//
// The picture is what the screen shows there: the window must be on top.
// The editor's --screenshot takes one picture per process; a second one
// in the same process has been seen to show stale pixels under Xvfb.
bool SaveWindowPicture(wxWindow& window, const wxString& path);

}  // namespace miravel
