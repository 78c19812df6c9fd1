// The editor's main window: the MDI parent frame that holds the document
// windows, the menu bar and the status bar.
#pragma once

#include <wx/docmdi.h>

namespace miravel {

class CMainFrame : public wxDocMDIParentFrame {
public:
    CMainFrame(wxDocManager* manager, const wxString& title);
};

}  // namespace miravel
