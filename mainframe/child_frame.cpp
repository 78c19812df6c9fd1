// A document window.
#include "mainframe/child_frame.h"

namespace miravel {

CChildFrame::CChildFrame(wxDocument* doc, wxView* view, wxMDIParentFrame* parent)
    : wxDocMDIChildFrame(doc, view, parent, wxID_ANY, doc->GetUserReadableName()) {}

}  // namespace miravel
