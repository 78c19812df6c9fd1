// A document window: the MDI child frame around one view.
#pragma once

#include <wx/docmdi.h>

namespace miravel {

class CChildFrame : public wxDocMDIChildFrame {
public:
    CChildFrame(wxDocument* doc, wxView* view, wxMDIParentFrame* parent);
};

}  // namespace miravel
