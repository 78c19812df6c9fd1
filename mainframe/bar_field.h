// One text box of the bars above the documents: a value field (centred
// text on the light brush in a sunken frame) or a label (centred text on
// the bar's dark brush).  The text is centred both ways, which a plain
// static text does not do vertically, and the field paints its own
// background, so the colours show the same under every theme.
#pragma once

#include <wx/brush.h>
#include <wx/window.h>

namespace miravel {

// The bars' colours: dark grey behind the documents, the bars and their
// labels; light grey inside the value fields.
inline const wxColour kBarDarkGrey(91, 88, 92);
inline const wxColour kBarLightGrey(230, 230, 230);

// The two solid brushes a bar paints with, made once with the bar.
struct BarBrushes {
    wxBrush dark{kBarDarkGrey};
    wxBrush light{kBarLightGrey};
};

class BarField : public wxWindow {
public:
    enum class Look { Value, Label };
    // `brushes` belong to the bar and outlive the field.
    BarField(wxWindow* bar, wxWindowID id, const wxString& text, Look look, const BarBrushes& brushes,
             const wxPoint& pos, const wxSize& size);

    // Changes the text and repaints; the bars call it only when a value
    // changed.
    void SetLabel(const wxString& text) override;
    wxString GetLabel() const override { return text_; }

private:
    void OnPaint(wxPaintEvent& event);

    wxString text_;
    Look look_;
    const BarBrushes& brushes_;
};

}  // namespace miravel
