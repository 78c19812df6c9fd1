// The logo bar: the program's picture, centred on the dark brush.  It only
// decorates the row of bars.
#pragma once

#include "mainframe/dialog_bar.h"

class wxStaticBitmap;

namespace miravel {

class CLogoBar : public DialogBar {
public:
    enum : int { kId = 264, kIdPicture = 1038 };
    explicit CLogoBar(wxWindow* parent);

    // Puts the picture in the middle of the bar (after the bar has its
    // final size).
    void CentrePicture();
    wxStaticBitmap* Picture() const { return picture_; }

private:
    wxStaticBitmap* picture_;
};

}  // namespace miravel
