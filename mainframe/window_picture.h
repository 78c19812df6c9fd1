// A picture of a window as it stands on the screen, saved as PNG: what the
// run command leaves behind when the editor was opened on a display nobody
// looks at, and what the tests compare.
#pragma once

#include <wx/string.h>

#include "resources/result.h"

class wxWindow;

namespace miravel {

// Lets the toolkit finish drawing `window` and its children, then saves
// the window's area of the screen to `path`, written to a temporary file
// next to it and renamed (files::DurableReplace), so the file appears
// complete.  Fails, showing nothing, when the picture cannot be taken or
// written: the reason says why in a few words ("cannot write PATH: No
// such file or directory").
//
// The picture is what the screen shows there: the window must be on top.
// The editor's --screenshot takes one picture per process; a second one
// in the same process has been seen to show stale pixels under Xvfb.
Status SaveWindowPicture(wxWindow& window, const wxString& path);

}  // namespace miravel
