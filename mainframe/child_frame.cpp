// A document window.
#include "mainframe/child_frame.h"

namespace miravel {

CChildFrame::CChildFrame(wxDocument* doc, wxView* view, wxMDIParentFrame* parent)
    : wxDocMDIChildFrame(doc, view, parent, wxID_ANY, doc->GetUserReadableName()) {
    ++count_;
    Bind(wxEVT_ACTIVATE, &CChildFrame::OnActivate, this);
}

CChildFrame::~CChildFrame() { --count_; }

void CChildFrame::OnActivate(wxActivateEvent& event) {
    // The only document window fills the main window; where the toolkit
    // keeps every document window maximized this asks for nothing new.
    if (event.GetActive() && count_ <= 1 && !IsMaximized()) Maximize();
    event.Skip();
}

}  // namespace miravel
