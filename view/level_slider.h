// The level slider in a waveform view's left column: a black strip with a
// scale and two handles the user drags; the upper one sets the level drawn
// at full bar height, the lower one the level drawn as zero height.  The
// slider only reports where a handle is dragged; its owner (the view)
// decides with the editor layer's level rules and moves the handle back.
#pragma once

#include <wx/window.h>

#include "editor/level_range.h"

namespace miravel {

// What the slider asks of its view while a handle is dragged.
class LevelSliderOwner {
public:
    virtual ~LevelSliderOwner() = default;
    // The upper (lower) handle was dragged to slider position y.  When the
    // level is taken the owner calls SetHighHandle(y) (SetLowHandle(y)).
    virtual LevelDragResult SetLevelHighFromY(int y) = 0;
    virtual LevelDragResult SetLevelLowFromY(int y) = 0;
};

class CLevelSlider : public wxWindow {
public:
    CLevelSlider() = default;
    // A visible child of `parent` at (0, 0, width, height) for levels
    // minValue..maxValue (the view passes -1 and 255).
    bool Create(wxWindow* parent, LevelSliderOwner* owner, int width, int height, int minValue, int maxValue);
    // Moves the upper (lower) handle's centre line to y and redraws the
    // scale.
    void SetHighHandle(int y);
    void SetLowHandle(int y);

private:
    LevelSliderOwner* owner_ = nullptr;
};

}  // namespace miravel
