// The editor's main window: the MDI parent frame that holds the document
// windows, the menu bar with its accelerator table, the row of bars at the
// top (standard, fade, play and zoom tool bars, the logo, information and
// time bars, laid out by wx's AUI manager as a row of panes that continues
// on a second row where the window is too narrow) and the
// status bar with its key indicators.  The area behind the documents is
// dark grey.  Menu commands of a document go through wx's document manager
// to the active view; the Window and View menus' commands are handled
// here.  The views report their facts through the frame's Readout(),
// which passes them to the information and time bars.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <wx/aui/framemanager.h>
#include <wx/docmdi.h>

#include "mainframe/bar_readout.h"

namespace miravel {

class CInfoBar;
class CLogoBar;
class CTimeBar;

class CMainFrame : public wxDocMDIParentFrame {
public:
    CMainFrame(wxDocManager* manager, const wxString& title);
    ~CMainFrame() override;

    StatusReadout& Readout() { return *readout_; }
    CInfoBar& InfoBar() { return *infoBar_; }
    CTimeBar& TimeBar() { return *timeBar_; }
    CLogoBar& LogoBar() { return *logoBar_; }
    wxAuiManager& Panes() { return panes_; }

    // The bar a View menu command shows and hides (null for the status
    // bar, which is not a pane, and for other commands).
    wxWindow* BarOfCommand(int command);
    // Shows the bar of `command` when it is hidden, else hides it; a pane
    // keeps its row and position while hidden.
    void ToggleBar(int command);
    bool IsBarShown(int command);

    // Help for the F1 key: called with the context (the menu command under
    // the pointer while a menu is open, else the main window's own); the
    // help system sets it.
    std::function<void(int context)> helpRequest;
    // The context F1 gives now, and the last one it gave (0: none yet).
    int HelpContextNow() const;
    int LastHelpContext() const { return lastHelpContext_; }

private:
    void BuildBars();
    void BuildStatusBar();
    // Puts the bars into rows for the window's width (after a resize).
    void ArrangeBarRows();
    void ShowKeyIndicators();
    void OnHelpKey();

    // New Window: a second view on the active document, through the
    // document's template as wx's document/view framework makes views.
    void OnNewWindow(wxCommandEvent& event);
    void OnUpdateNeedsDocument(wxUpdateUIEvent& event);
    // A view command that no view answered: with no document window open
    // it has no handler and shows disabled.
    void OnUpdateViewCommand(wxUpdateUIEvent& event);

    wxAuiManager panes_;
    CInfoBar* infoBar_ = nullptr;
    CTimeBar* timeBar_ = nullptr;
    CLogoBar* logoBar_ = nullptr;
    // The bars in their order along the row.
    std::vector<wxWindow*> bars_;
    std::unique_ptr<BarReadout> readout_;
    // The menu command under the pointer while a menu is open (0: none).
    int trackedCommand_ = 0;
    int lastHelpContext_ = 0;
    // What the key indicators show, so they are written only on a change.
    wxString indicatorsShown_[3];
};

// F1's help context: 0x10000 plus the tracked menu command while a menu is
// open, else 0x50000 plus the main window's help id (128).
int HelpContextOf(int trackedCommand);

}  // namespace miravel
