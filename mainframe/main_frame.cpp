// The editor's main window.
#include "mainframe/main_frame.h"

#include <wx/menu.h>

namespace miravel {

CMainFrame::CMainFrame(wxDocManager* manager, const wxString& title)
    : wxDocMDIParentFrame(manager, nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(1000, 700)) {
    auto* file = new wxMenu;
    file->Append(wxID_OPEN);
    file->Append(wxID_CLOSE);
    file->Append(wxID_SAVE);
    file->Append(wxID_SAVEAS);
    file->AppendSeparator();
    file->Append(wxID_EXIT);
    auto* bar = new wxMenuBar;
    bar->Append(file, "&File");
    SetMenuBar(bar);
    CreateStatusBar();
}

}  // namespace miravel
