// A document window: the MDI child frame around one view.  The first
// document window is shown maximized, so it fills the main window; later
// ones follow the toolkit's rule.  With wx's MDI on GTK every document
// window is a page of a notebook that fills the area below the bars and
// carries a tab with the document's name: a child frame there is always
// maximized (it cannot be moved, sized, cascaded, tiled or restored), so
// the rule holds for every window there and the Window menu's Cascade,
// Tile and Arrange Icons change nothing.
#pragma once

#include <wx/docmdi.h>

namespace miravel {

class CChildFrame : public wxDocMDIChildFrame {
public:
    CChildFrame(wxDocument* doc, wxView* view, wxMDIParentFrame* parent);
    ~CChildFrame() override;

    // Document windows that exist in the process.
    static int Count() { return count_; }

private:
    void OnActivate(wxActivateEvent& event);

    static inline int count_ = 0;
};

}  // namespace miravel
