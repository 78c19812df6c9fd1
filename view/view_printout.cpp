// The one-page printout of a waveform view.
#include "view/view_printout.h"

#include "editor/view_geometry.h"
#include "view/vortane_doc.h"
#include "view/vortane_view.h"

namespace miravel {

ViewPrintout::ViewPrintout(CVortaneView* view) : wxPrintout(view->GetDocument()->GetUserReadableName()), view_(view) {}

wxString ViewPrintout::CaptionFor(const wxString& title, const wxString& path) {
    return title + " (" + path + ")";
}

void ViewPrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) {
    *minPage = *maxPage = *pageFrom = *pageTo = 1;
}

bool ViewPrintout::OnPrintPage(int page) {
    wxDC* dc = GetDC();
    if (page != 1 || !dc) return false;
    const ViewGeometry& g = view_->State().geometry;
    // The paper shows the window's strip at double size; the whole of it is
    // fitted onto the page, keeping its proportions.
    FitThisSizeToPage(wxSize(kLevelColumnWidth + 2 * g.drawW, 2 * g.drawH));
    view_->PaintForPrinting(*dc);
    wxDocument* doc = view_->GetDocument();
    dc->SetTextForeground(*wxBLACK);
    dc->SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc->DrawText(CaptionFor(doc->GetUserReadableName(), doc->GetFilename()), 0, 0);
    return true;
}

}  // namespace miravel
