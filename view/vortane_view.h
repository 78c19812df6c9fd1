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

private:
    wxDECLARE_DYNAMIC_CLASS(CVortaneView);
};

}  // namespace miravel
