// The level slider.
#include "view/level_slider.h"

namespace miravel {

bool CLevelSlider::Create(wxWindow* parent, LevelSliderOwner* owner, int width, int height, int, int) {
    owner_ = owner;
    return wxWindow::Create(parent, wxID_ANY, wxPoint(0, 0), wxSize(width, height));
}

void CLevelSlider::SetHighHandle(int) {}
void CLevelSlider::SetLowHandle(int) {}

}  // namespace miravel
