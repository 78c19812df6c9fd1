// The level slider in a waveform view's left column: a black strip with a
// scale and two handles the user drags; the upper one sets the level drawn
// at full bar height, the lower one the level drawn as zero height.  The
// slider only reports where a handle is dragged; its owner (the view)
// decides with the editor layer's level rules and moves the handle back.
//
// The handles are drawn by the slider's own paint, not as child windows, so
// every click on them reaches the slider.  A handle placed at position y
// covers x = 10..17 and y - 6..y + 4; y runs from 0 at the top to the
// client height at the bottom; a drag reports only positions in that range,
// and only while the pointer is on the strip.  The scale has a tick every 20 pixels,
// labelled with the level the view draws at that height: the upper
// handle's level at the top, approaching the lower handle's level at the
// bottom.
#pragma once

#include <vector>

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/window.h>

#include "editor/level_range.h"

class wxDC;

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
    enum class DragMode { None, High, Low };
    // One tick of the scale: its position and the level written beside it.
    struct ScaleMark {
        int y;
        int label;
    };

    CLevelSlider() = default;
    // A visible child of `parent` at (0, 0, width, height) for levels
    // minValue..maxValue (the view passes -1 and 255).
    bool Create(wxWindow* parent, LevelSliderOwner* owner, int width, int height, int minValue, int maxValue);
    // Moves the upper (lower) handle's centre line to y and redraws the
    // scale.
    void SetHighHandle(int y);
    void SetLowHandle(int y);

    int HighHandleY() const { return highY_; }
    int LowHandleY() const { return lowY_; }
    // The levels at the two handles, from which the scale is labelled.
    int HighValue() const { return highValue_; }
    int LowValue() const { return lowValue_; }
    DragMode Dragging() const { return dragMode_; }
    // The scale as it is painted, top to bottom.
    std::vector<ScaleMark> ScaleMarks() const;
    // Paints the strip, the scale and the handles on `dc`: the paint
    // handler's, or a bitmap's to look at the picture.
    void Draw(wxDC& dc) const;

private:
    // The level at position y by the slider's own range (0 when the slider
    // has no height).
    int ValueAt(int y) const;
    wxRect HandleRect(int y) const;
    void MoveHandle(int& handleY, int& value, int y);

    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnSize(wxSizeEvent& event);

    LevelSliderOwner* owner_ = nullptr;
    int minValue_ = -1;
    int maxValue_ = 255;
    int highY_ = 0;
    int lowY_ = 0;
    int highValue_ = 0;
    int lowValue_ = 0;
    DragMode dragMode_ = DragMode::None;
    // From the handle's centre line down to where it was grabbed.
    int grabOffset_ = 0;
    wxFont font_;
    wxBitmap upperHandle_;
    wxBitmap lowerHandle_;
};

}  // namespace miravel
