// The main window's four tool bars (standard, play, zoom and fade): their
// window ids, their buttons in order and the pictures' sizes.  Every
// button carries its command's wx id (WxIdOfCommand), its tooltip from
// the menus' text table and its normal, highlighted and disabled picture.
#pragma once

#include <initializer_list>
#include <vector>

#include <wx/gdicmn.h>

#include "editor/command_ids.h"
#include "view/window_services.h"

class wxAuiToolBar;
class wxWindow;

namespace miravel {

struct ToolBarLayout {
    int id;                 // the bar's window id
    wxSize pictureSize;     // of each button's picture
    wxSize buttonSize;      // of each button, picture and border
    std::vector<int> tools; // command numbers; wxID_SEPARATOR between groups
};

// The bars' window ids: those of their View menu commands (wx takes
// window ids only below 0x7FFF, so the standard bar's is moved down as its
// command's is).
enum ToolBarId : int {
    kStandardBarId = WxIdOfCommand(kCmdToggleToolBar),
    kPlayBarId = 26658,
    kZoomBarId = 26659,
    kFadeBarId = kCmdToggleFadeBar,
};

const ToolBarLayout& StandardBarLayout();
const ToolBarLayout& PlayBarLayout();
const ToolBarLayout& ZoomBarLayout();
const ToolBarLayout& FadeBarLayout();

// A tool bar on `parent` with the layout's buttons.
wxAuiToolBar* MakeToolBar(wxWindow* parent, const ToolBarLayout& layout);

}  // namespace miravel
