// The editor's main window.
#include "mainframe/main_frame.h"

#include <algorithm>
#include <iterator>

#include <wx/aui/auibar.h>
#include <wx/aui/dockart.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include "editor/commands.h"
#include "mainframe/bar_rows.h"
#include "mainframe/info_bar.h"
#include "mainframe/logo_bar.h"
#include "mainframe/menu_bar.h"
#include "mainframe/time_bar.h"
#include "mainframe/tool_bars.h"
#include "view/window_services.h"

namespace miravel {

namespace {

constexpr int kStatusBarId = WxIdOfCommand(kCmdToggleStatusBar);
constexpr int kMainWindowHelpId = 128;

// The View menu's commands and the window ids of their bars (the status
// bar is the frame's own).
struct BarToggle {
    int command;
    int barId;
};
// Looked up only by BarOfCommand; the status bar has no entry, so IsBarShown and ToggleBar handle
// it before consulting this table.
constexpr BarToggle kBarToggles[] = {
    {kCmdToggleToolBar, kStandardBarId}, {kCmdTogglePlayBar, kPlayBarId},     {kCmdToggleZoomBar, kZoomBarId},
    {kCmdToggleInfoBar, CInfoBar::kId},   {kCmdToggleTimeBar, CTimeBar::kId}, {kCmdToggleFadeBar, kFadeBarId},
};

// The commands that show disabled while no document window is open: those
// of a document window, except File > Split, the cue sheet items and the
// View menu's display choice, which then keep the state they last had.
// The main window's own commands run without a document window
// (mainframe/help_commands.h).
bool GreyedWithoutDocumentWindow(const EditorCommand& command) {
    // These commands get no update handler here, so nothing disables them when the last document
    // window closes.
    constexpr int kKeepTheirState[] = {kCmdSplit, kCmdImportCueSheet, kCmdExportCueSheet, kCmdShowLevelBars,
                                       kCmdShowWaveform};
    return command.NeedsDocumentWindow() &&
           std::find(std::begin(kKeepTheirState), std::end(kKeepTheirState), command.Id()) == std::end(kKeepTheirState);
}

}  // namespace

// Zero means no menu item is under the pointer; for example, tracked command 57 gives 0x10039, and
// none gives 0x50080 from the window's own help id.
int HelpContextOf(int trackedCommand) {
    return trackedCommand != 0 ? 0x10000 + trackedCommand : 0x50000 + kMainWindowHelpId;
}

CMainFrame::CMainFrame(wxDocManager* manager, const wxString& title)
    : wxDocMDIParentFrame(manager, nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(1000, 700)) {
    SetMenuBar(BuildMenuBar());
    SetAcceleratorTable(BuildAcceleratorTable());
    BuildStatusBar();
    BuildBars();

    Bind(wxEVT_MENU, &CMainFrame::OnNewWindow, this, WxIdOfCommand(kCmdNewWindow));
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Cascade(); }, WxIdOfCommand(kCmdCascade));
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Tile(); }, WxIdOfCommand(kCmdTile));
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ArrangeIcons(); }, WxIdOfCommand(kCmdArrangeIcons));
    // These four are enabled only while a current document exists, whether or not it has a view.
    for (int id : {kCmdNewWindow, kCmdCascade, kCmdTile, kCmdArrangeIcons})
        Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateNeedsDocument, this, WxIdOfCommand(id));
    // Every other command that needs a document window is greyed through OnUpdateViewCommand
    // unless it is in kKeepTheirState.
    for (const EditorCommand* command : AllCommands())
        if (GreyedWithoutDocumentWindow(*command))
            Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateViewCommand, this, WxIdOfCommand(command->Id()));

    // The View menu: always enabled, checked while the bar shows.
    for (int command : {kCmdToggleToolBar, kCmdTogglePlayBar, kCmdToggleZoomBar, kCmdToggleInfoBar,
                        kCmdToggleTimeBar, kCmdToggleFadeBar, kCmdToggleStatusBar}) {
        // The command is captured by value, so each handler toggles and checks its own bar.
        Bind(wxEVT_MENU, [this, command](wxCommandEvent&) { ToggleBar(command); }, WxIdOfCommand(command));
        Bind(wxEVT_UPDATE_UI, [this, command](wxUpdateUIEvent& e) {
                 e.Enable(true);
                 e.Check(IsBarShown(command));
             }, WxIdOfCommand(command));
    }

    // F1: the context of the menu item under the pointer, else the
    // window's own.
    Bind(wxEVT_MENU_HIGHLIGHT, [this](wxMenuEvent& e) {
        // Highlights without a positive id (separators, submenu headers) clear the tracked
        // command, so F1 falls back to the window's context.
        trackedCommand_ = e.GetMenuId() > 0 ? CommandOfWxId(e.GetMenuId()) : 0;
        e.Skip();
    });
    // Clearing on close keeps a later F1 from reporting the last highlighted item.
    Bind(wxEVT_MENU_CLOSE, [this](wxMenuEvent& e) {
        trackedCommand_ = 0;
        e.Skip();
    });
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        // Only a bare F1 is consumed; any other key, or F1 with a modifier, is skipped so normal
        // key handling continues.
        if (e.GetKeyCode() == WXK_F1 && e.GetModifiers() == wxMOD_NONE)
            OnHelpKey();
        else
            e.Skip();
    });
    // The lock keys are polled at idle time, since the frame gets no event when their state
    // changes.
    Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
        ShowKeyIndicators();
        e.Skip();
    });
}

// Detaches the pane manager from the frame before the frame's windows are destroyed.
CMainFrame::~CMainFrame() { panes_.UnInit(); }

void CMainFrame::BuildStatusBar() {
    // The message pane, then CAP, NUM and SCRL.
    wxStatusBar* bar = CreateStatusBar(4, wxSTB_DEFAULT_STYLE, kStatusBarId);
    // The -1 pane stretches for messages; the three fixed panes at indices 1 to 3 hold CAP, NUM
    // and SCRL.
    const int widths[] = {-1, 48, 48, 48};
    bar->SetStatusWidths(4, widths);
}

void CMainFrame::ShowKeyIndicators() {
    wxStatusBar* bar = GetStatusBar();
    if (!bar) return;
    const struct {
        wxKeyCode key;
        wxString text;
    } indicators[] = {{WXK_CAPITAL, _("CAP")}, {WXK_NUMLOCK, _("NUM")}, {WXK_SCROLL, _("SCRL")}};
    for (int i = 0; i < 3; ++i) {
        const wxString text = wxGetKeyState(indicators[i].key) ? indicators[i].text : wxString();
        // indicatorsShown_ caches what each pane shows, so the status bar is only written when a
        // key's state actually changes, not on every idle event.
        if (text == indicatorsShown_[i]) continue;
        indicatorsShown_[i] = text;
        bar->SetStatusText(text, i + 1);
    }
}

void CMainFrame::BuildBars() {
    panes_.SetManagedWindow(this);
    // The bars' row and the area behind the documents in dark grey.
    wxAuiDockArt* art = panes_.GetArtProvider();
    art->SetColour(wxAUI_DOCKART_BACKGROUND_COLOUR, kBarDarkGrey);
    GetClientWindow()->SetBackgroundColour(kBarDarkGrey);

    logoBar_ = new CLogoBar(this);
    infoBar_ = new CInfoBar(this);
    timeBar_ = new CTimeBar(this);
    // The readout holds references to the info and time bars, which live as children of this
    // frame.
    readout_ = std::make_unique<BarReadout>(*infoBar_, *timeBar_);
    // At the top, in this order; no bar floats or docks elsewhere.
    bars_ = {MakeToolBar(this, StandardBarLayout()), logoBar_,
                             MakeToolBar(this, FadeBarLayout()),     MakeToolBar(this, PlayBarLayout()),
                             MakeToolBar(this, ZoomBarLayout()),     infoBar_,
                             timeBar_};
    // Increasing positions keep the bars in the listed order within the row they wrap into.
    int position = 0;
    for (wxWindow* bar : bars_) {
        panes_.AddPane(bar, wxAuiPaneInfo()
                                .Name(wxString::Format("bar%d", bar->GetId()))
                                .ToolbarPane()
                                .Top()
                                .Row(0)
                                .Position(position++)
                                .Floatable(false)
                                .LeftDockable(false)
                                .RightDockable(false)
                                .BottomDockable(false)
                                .Gripper(true)
                                .BestSize(bar->GetBestSize())
                                .MinSize(bar->GetMinSize()));
    }
    panes_.AddPane(GetClientWindow(), wxAuiPaneInfo().Name("documents").CenterPane());
    // Rows are assigned before the first Update so the initial layout already wraps; the logo is
    // centred after it because only then does its bar have its final size.
    ArrangeBarRows();
    panes_.Update();
    logoBar_->CentrePicture();
    // Each resize of the frame re-wraps the bars to the new width.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        ArrangeBarRows();
        event.Skip();
    });
}

void CMainFrame::ArrangeBarRows() {
    // Each pane takes its bar's width plus the gripper and the borders.
    constexpr int kPaneFrame = 16;
    std::vector<int> widths;
    // A bar whose best width is 200 needs 216 pixels of row space.
    for (wxWindow* bar : bars_) widths.push_back(bar->GetBestSize().x + kPaneFrame);
    // WrapIntoRows yields one row index per bar, in the order of bars_, which the loop below
    // indexes directly.
    const std::vector<int> rows = WrapIntoRows(widths, GetClientSize().x);
    bool changed = false;
    for (size_t i = 0; i < bars_.size(); ++i) {
        wxAuiPaneInfo& pane = panes_.GetPane(bars_[i]);
        // Only panes whose row differs are moved, and Update runs only if one moved, so ordinary
        // resizes do not relayout the panes.
        if (pane.dock_row == rows[i]) continue;
        pane.Row(rows[i]);
        changed = true;
    }
    if (changed) panes_.Update();
}

wxWindow* CMainFrame::BarOfCommand(int command) {
    for (const BarToggle& t : kBarToggles)
        if (t.command == command) return FindWindow(t.barId);
    return nullptr;
}

bool CMainFrame::IsBarShown(int command) {
    // The status bar belongs to the frame, not the pane manager, so its visibility is read from
    // the bar itself.
    if (command == kCmdToggleStatusBar) return GetStatusBar() && GetStatusBar()->IsShown();
    wxWindow* bar = BarOfCommand(command);
    return bar && panes_.GetPane(bar).IsShown();
}

void CMainFrame::ToggleBar(int command) {
    if (command == kCmdToggleStatusBar) {
        if (wxStatusBar* bar = GetStatusBar()) {
            bar->Show(!bar->IsShown());
            // A size event makes the frame lay out its client area again after the status bar
            // appears or disappears.
            SendSizeEvent();
        }
        return;
    }
    wxWindow* bar = BarOfCommand(command);
    if (!bar) return;
    wxAuiPaneInfo& pane = panes_.GetPane(bar);
    // A window the pane manager does not manage yields a pane that is not ok, which is left alone.
    if (!pane.IsOk()) return;
    pane.Show(!pane.IsShown());
    panes_.Update();
}

int CMainFrame::HelpContextNow() const { return HelpContextOf(trackedCommand_); }

void CMainFrame::OnHelpKey() {
    // The context is recorded even when no helpRequest handler is set.
    lastHelpContext_ = HelpContextNow();
    if (helpRequest) helpRequest(lastHelpContext_);
}

void CMainFrame::OnNewWindow(wxCommandEvent&) {
    wxDocument* doc = GetDocumentManager()->GetCurrentDocument();
    // Opens another view of the current document through its template; nothing happens without a
    // document or template.
    if (doc && doc->GetDocumentTemplate()) doc->GetDocumentTemplate()->CreateView(doc);
}

void CMainFrame::OnUpdateNeedsDocument(wxUpdateUIEvent& event) {
    event.Enable(GetDocumentManager()->GetCurrentDocument() != nullptr);
}

void CMainFrame::OnUpdateViewCommand(wxUpdateUIEvent& event) {
    // Only disables and never enables, so when a view exists any other handler or the default
    // state decides.
    if (!GetDocumentManager()->GetCurrentView()) event.Enable(false);
}

}  // namespace miravel
