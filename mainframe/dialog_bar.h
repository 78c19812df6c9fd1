// The common ground of the bars that hold fields rather than buttons (the
// logo, information and time bars): a panel of a fixed height in dialog
// units on the dark brush, with its fields placed at dialog-unit columns so
// that they scale with the font as the rest of the window does.
#pragma once

#include <wx/panel.h>

#include "mainframe/bar_field.h"

namespace miravel {

class DialogBar : public wxPanel {
public:
    // A bar of `widthDu` x 14 dialog units.
    DialogBar(wxWindow* parent, wxWindowID id, int widthDu);

    const BarBrushes& Brushes() const { return brushes_; }

protected:
    // A field at column `xDu`, `widthDu` wide, centred in the bar's height.
    BarField* AddField(wxWindowID id, int xDu, int widthDu, BarField::Look look, const wxString& text = {});
    // The place of a control `widthDu` wide at column `xDu`, centred in
    // the bar's height.
    wxRect PlaceAt(int xDu, int widthDu) const;

private:
    void OnPaint(wxPaintEvent& event);

    BarBrushes brushes_;
};

}  // namespace miravel
