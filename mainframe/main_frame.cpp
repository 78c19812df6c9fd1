// The editor's main window.
#include "mainframe/main_frame.h"

#include <wx/menu.h>

#include "editor/commands.h"
#include "mainframe/menu_bar.h"
#include "view/window_services.h"

namespace miravel {

CMainFrame::CMainFrame(wxDocManager* manager, const wxString& title)
    : wxDocMDIParentFrame(manager, nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(1000, 700)) {
    SetMenuBar(BuildMenuBar());
    SetAcceleratorTable(BuildAcceleratorTable());
    CreateStatusBar();

    Bind(wxEVT_MENU, &CMainFrame::OnNewWindow, this, WxIdOfCommand(kCmdNewWindow));
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Cascade(); }, WxIdOfCommand(kCmdCascade));
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Tile(); }, WxIdOfCommand(kCmdTile));
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ArrangeIcons(); }, WxIdOfCommand(kCmdArrangeIcons));
    for (int id : {kCmdNewWindow, kCmdCascade, kCmdTile, kCmdArrangeIcons})
        Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateNeedsDocument, this, WxIdOfCommand(id));
    for (const EditorCommand* command : AllCommands())
        Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateViewCommand, this, WxIdOfCommand(command->Id()));
}

void CMainFrame::OnNewWindow(wxCommandEvent&) {
    wxDocument* doc = GetDocumentManager()->GetCurrentDocument();
    if (doc && doc->GetDocumentTemplate()) doc->GetDocumentTemplate()->CreateView(doc);
}

void CMainFrame::OnUpdateNeedsDocument(wxUpdateUIEvent& event) {
    event.Enable(GetDocumentManager()->GetCurrentDocument() != nullptr);
}

void CMainFrame::OnUpdateViewCommand(wxUpdateUIEvent& event) {
    if (!GetDocumentManager()->GetCurrentView()) event.Enable(false);
}

}  // namespace miravel
