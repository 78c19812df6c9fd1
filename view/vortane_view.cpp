// The waveform view of a document window.
#include "view/vortane_view.h"

#include "view/vortane_doc.h"

namespace miravel {

wxIMPLEMENT_DYNAMIC_CLASS(CVortaneView, wxView);

bool CVortaneView::OnCreate(wxDocument* doc, long flags) {
    if (!wxView::OnCreate(doc, flags)) return false;
    auto* tmpl = static_cast<VortaneDocTemplate*>(doc->GetDocumentTemplate());
    wxFrame* frame = tmpl->MakeFrame(*doc, *this);
    SetFrame(frame);
    frame->Show();
    return true;
}

void CVortaneView::OnDraw(wxDC*) {}

bool CVortaneView::OnClose(bool deleteWindow) { return wxView::OnClose(deleteWindow); }

}  // namespace miravel

namespace miravel {
void CVortaneView::RecreateBrushes() {}
}  // namespace miravel
