// A picture of a window as it stands on the screen, saved as PNG: what the
// run command leaves behind when the editor was opened on a display nobody
// looks at, and what the tests compare.
#pragma once

#include <wx/string.h>

class wxWindow;

namespace miravel {

// Lets the toolkit finish drawing `window` and its children, then saves
// the window's area of the screen to `path` (written under a temporary
// name and renamed, so the file appears complete).  False when nothing
// could be saved.
bool SaveWindowPicture(wxWindow& window, const wxString& path);

}  // namespace miravel
