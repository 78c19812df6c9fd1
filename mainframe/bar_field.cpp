// A text box of the bars: it paints its brush, for a value field a sunken
// frame, and the text centred in the system's text colour.
#include "mainframe/bar_field.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

namespace miravel {

BarField::BarField(wxWindow* bar, wxWindowID id, const wxString& text, Look look, const BarBrushes& brushes,
                   const wxPoint& pos, const wxSize& size)
    : wxWindow(bar, id, pos, size, wxBORDER_NONE), text_(text), look_(look), brushes_(brushes) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &BarField::OnPaint, this);
}

void BarField::SetLabel(const wxString& text) {
    text_ = text;
    Refresh(false);
}

void BarField::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(look_ == Look::Value ? brushes_.light : brushes_.dark);
    dc.DrawRectangle(0, 0, size.x, size.y);
    if (look_ == Look::Value) {
        // Sunken: shadow along the top and left, light along the bottom
        // and right.
        dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
        dc.DrawLine(0, 0, size.x, 0);
        dc.DrawLine(0, 0, 0, size.y);
        dc.SetPen(*wxWHITE_PEN);
        dc.DrawLine(0, size.y - 1, size.x, size.y - 1);
        dc.DrawLine(size.x - 1, 0, size.x - 1, size.y);
    }
    dc.SetFont(GetFont());
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.DrawLabel(text_, wxRect(size), wxALIGN_CENTRE);
}

}  // namespace miravel
