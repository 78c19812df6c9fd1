// The editor's main window: the MDI parent frame that holds the document
// windows, the menu bar with its accelerator table and the status bar.
// Menu commands of a document go through wx's document manager to the
// active view; the Window menu's commands are handled here.
#pragma once

#include <wx/docmdi.h>

namespace miravel {

class CMainFrame : public wxDocMDIParentFrame {
public:
    CMainFrame(wxDocManager* manager, const wxString& title);

private:
    // New Window: a second view on the active document, through the
    // document's template as wx's document/view framework makes views.
    void OnNewWindow(wxCommandEvent& event);
    void OnUpdateNeedsDocument(wxUpdateUIEvent& event);
    // A view command that no view answered: with no document window open
    // it has no handler and shows disabled.
    void OnUpdateViewCommand(wxUpdateUIEvent& event);
};

}  // namespace miravel
