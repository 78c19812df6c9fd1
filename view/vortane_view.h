// The waveform view of a document window.
#pragma once

#include <wx/docview.h>

namespace miravel {

class CVortaneView : public wxView {
public:
    CVortaneView() = default;
    bool OnCreate(wxDocument* doc, long flags) override;
    void OnDraw(wxDC* dc) override;
    bool OnClose(bool deleteWindow) override;
    // Builds the six brushes again from the process's colours and repaints
    // the whole view (after the user chose a colour).
    void RecreateBrushes();

private:
    wxDECLARE_DYNAMIC_CLASS(CVortaneView);
};

}  // namespace miravel
