// The logo bar.
#include "mainframe/logo_bar.h"

#include <wx/statbmp.h>

#include "mainframe/toolbar_pictures.h"

namespace miravel {

// Size events on the bar re-centre the picture; Skip lets the bar's own size handling run as well.
CLogoBar::CLogoBar(wxWindow* parent) : DialogBar(parent, kId, 70) {
    picture_ = new wxStaticBitmap(this, kIdPicture, LogoPicture());
    picture_->SetBackgroundColour(kBarDarkGrey);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        CentrePicture();
        event.Skip();
    });
    CentrePicture();
}

void CLogoBar::CentrePicture() {
    const wxSize bar = GetClientSize(), picture = picture_->GetSize();
    // Splits the leftover space evenly, so a 60-pixel bar with an 80-pixel picture puts it at -10,
    // overhanging both edges.
    picture_->Move((bar.x - picture.x) / 2, (bar.y - picture.y) / 2);
}

}  // namespace miravel
