// A bar of fields on the dark brush.
#include "mainframe/dialog_bar.h"

#include <wx/dcclient.h>

namespace miravel {

namespace {
// The bar is 14 dialog units high and a field 10, so PlaceAt sets each field 2 units from the top,
// leaving 2 units below.
constexpr int kBarHeightDu = 14;
constexpr int kFieldHeightDu = 10;
}  // namespace

DialogBar::DialogBar(wxWindow* parent, wxWindowID id, int widthDu) : wxPanel(parent, id) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The minimum size tells the frame's layout the bar's extent. SetSize gives the bar that size
    // at once, before any layout runs.
    SetMinSize(ConvertDialogToPixels(wxSize(widthDu, kBarHeightDu)));
    SetSize(GetMinSize());
    Bind(wxEVT_PAINT, &DialogBar::OnPaint, this);
}

wxRect DialogBar::PlaceAt(int xDu, int widthDu) const {
    const wxPoint topLeft = ConvertDialogToPixels(wxPoint(xDu, (kBarHeightDu - kFieldHeightDu) / 2));
    return {topLeft, ConvertDialogToPixels(wxSize(widthDu, kFieldHeightDu))};
}

BarField* DialogBar::AddField(wxWindowID id, int xDu, int widthDu, BarField::Look look, const wxString& text) {
    const wxRect place = PlaceAt(xDu, widthDu);
    return new BarField(this, id, text, look, brushes_, place.GetPosition(), place.GetSize());
}

void DialogBar::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    // The paint background style leaves all of the background to this handler, and Clear fills it
    // with the dark brush. The fields are child windows and paint themselves.
    dc.SetBackground(brushes_.dark);
    dc.Clear();
}

}  // namespace miravel
