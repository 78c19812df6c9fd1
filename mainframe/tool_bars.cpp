// The tool bars.  Buttons whose command shows a check mark in its menu (the
// play modes, pause, loop and the fade curves) are check buttons, pressed
// in while their command is checked.
#include "mainframe/tool_bars.h"

#include <algorithm>

#include <wx/aui/auibar.h>
#include <wx/stockitem.h>

#include "editor/command_ids.h"
#include "mainframe/menu_bar.h"
#include "mainframe/toolbar_pictures.h"
#include "view/window_services.h"

namespace miravel {

namespace {

// A marker in a layout's tool list meaning a separator, not a command.
constexpr int kSep = wxID_SEPARATOR;

// The tool-bar commands whose buttons toggle; the View menu's bar toggles also have check items
// but no buttons, so they are not in this list.
bool IsCheckCommand(int command) {
    const int checks[] = {kCmdPlayFromBeginning, kCmdPlayBehindSelection, kCmdPlaySelected, kCmdPlayUnselected,
                          kCmdPlayFromPosition,  kCmdPlayComplete,        kCmdPlayPause,    kCmdPlayLoop,
                          kCmdFadeCurve1,        kCmdFadeCurve2,          kCmdFadeCurve3,   kCmdFadeCurve4};
    return std::find(std::begin(checks), std::end(checks), command) != std::end(checks);
}

// The table's tooltip when there is one; otherwise, for a stock id without a row (wxID_NEW,
// wxID_ABOUT, wxID_CONTEXT_HELP), wx's stock label without mnemonic. A non-stock command without
// texts gets an empty tip.
wxString TooltipOf(int command) {
    const wxString tip = CommandTooltip(command);
    if (!tip.empty() || !wxIsStockID(command)) return tip;
    return wxGetStockLabel(command, wxSTOCK_NOFLAGS);
}

}  // namespace

// A layout is the bar's id, its picture size, its button size and its tools from left to right.
// The static is built on the first call and shared by later ones.
const ToolBarLayout& StandardBarLayout() {
    static const ToolBarLayout layout{kStandardBarId, {16, 15}, {23, 22},
                                      {wxID_NEW, wxID_OPEN, wxID_SAVE, kSep, kCmdCut, kCmdCopy, kCmdPaste, kCmdUndo,
                                       kSep, wxID_PRINT, kSep, wxID_ABOUT, wxID_CONTEXT_HELP}};
    return layout;
}

// The play modes, stop and pause, then loop mode after a separator.
const ToolBarLayout& PlayBarLayout() {
    static const ToolBarLayout layout{kPlayBarId, {19, 27}, {26, 34},
                                      {kCmdPlayFromBeginning, kCmdPlayBehindSelection, kCmdPlaySelected,
                                       kCmdPlayUnselected, kCmdPlayFromPosition, kCmdPlayComplete, kCmdPlayStop,
                                       kCmdPlayPause, kSep, kCmdPlayLoop}};
    return layout;
}

const ToolBarLayout& ZoomBarLayout() {
    static const ToolBarLayout layout{kZoomBarId, {19, 27}, {26, 34}, {kCmdZoomIn, kCmdZoomNormal, kCmdZoomOut}};
    return layout;
}

// The fade bar's pictures are wider than the others' (63 by 27) but share the same 7-pixel
// difference to the button size.
const ToolBarLayout& FadeBarLayout() {
    static const ToolBarLayout layout{kFadeBarId, {63, 27}, {70, 34},
                                      {kCmdFadeIn, kCmdFadeOut, kCmdFadeAuto, kCmdFadeDelete, kSep, kCmdFadeCurve1,
                                       kCmdFadeCurve2, kCmdFadeCurve3, kCmdFadeCurve4, kSep, kCmdLevelDown,
                                       kCmdLevelUp}};
    return layout;
}

// Builds the bar with each command's pictures, tooltip and status-bar prompt. The overflow style
// lets tools that do not fit be reached through the bar's overflow button.
wxAuiToolBar* MakeToolBar(wxWindow* parent, const ToolBarLayout& layout) {
    auto* bar = new wxAuiToolBar(parent, layout.id, wxDefaultPosition, wxDefaultSize,
                                 wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_HORIZONTAL | wxAUI_TB_PLAIN_BACKGROUND | wxAUI_TB_OVERFLOW);
    bar->SetToolBitmapSize(layout.pictureSize);
    // The border around each picture makes up the button's size.
    bar->SetToolBorderPadding((layout.buttonSize.x - layout.pictureSize.x) / 2);
    for (int command : layout.tools) {
        if (command == kSep) {
            bar->AddSeparator();
            continue;
        }
        const ToolPictures pictures = PicturesOf(command, layout.pictureSize);
        const wxString tip = TooltipOf(command);
        // The buttons have no label. The tooltip is the short help and the prompt is the long help
        // shown in the status bar. Check kind makes the button stay pressed in while its command
        // is checked.
        wxAuiToolBarItem* item =
            bar->AddTool(WxIdOfCommand(command), wxString(), pictures.normal, pictures.disabled,
                         IsCheckCommand(command) ? wxITEM_CHECK : wxITEM_NORMAL, tip, CommandPrompt(command), nullptr);
        item->SetHoverBitmap(pictures.hot);
    }
    // Lays out the added tools; the bar shows them only after this call.
    bar->Realize();
    return bar;
}

}  // namespace miravel
