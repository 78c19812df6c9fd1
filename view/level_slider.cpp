// The level slider: painting the strip, the scale and the handles, and
// turning a handle drag into positions its owner accepts or refuses.
#include "view/level_slider.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include <wx/dcbuffer.h>
#include <wx/fontenum.h>

#include "view/handle_bitmaps.h"

namespace miravel {
namespace {

constexpr int kHandleX = 10;
constexpr int kTickSpacing = 20;
constexpr int kTickLength = 5;
constexpr int kFontPixels = 12;

// The scale's font: a symbol face the machine has, else a plain sans face,
// else the window's own font, at 12 pixels.
wxFont ScaleFont(const wxFont& fallback) {
    for (const char* face : {"Standard Symbols PS", "Symbol", "DejaVu Sans"}) {
        if (wxFontEnumerator::IsValidFacename(face)) return wxFont(wxFontInfo(wxSize(0, kFontPixels)).FaceName(face));
    }
    wxFont font = fallback;
    font.SetPixelSize(wxSize(0, kFontPixels));
    return font;
}

}  // namespace

bool CLevelSlider::Create(wxWindow* parent, LevelSliderOwner* owner, int width, int height, int minValue,
                          int maxValue) {
    owner_ = owner;
    minValue_ = minValue;
    maxValue_ = maxValue;
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxWindow::Create(parent, wxID_ANY, wxPoint(0, 0), wxSize(width, height), wxBORDER_NONE)) return false;
    font_ = ScaleFont(GetFont());
    upperHandle_ = UpperHandleBitmap();
    lowerHandle_ = LowerHandleBitmap();
    if (!font_.IsOk() || !upperHandle_.IsOk() || !lowerHandle_.IsOk()) return false;
    highValue_ = ValueAt(highY_);
    lowValue_ = ValueAt(lowY_);
    Bind(wxEVT_PAINT, &CLevelSlider::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CLevelSlider::OnLeftDown, this);
    Bind(wxEVT_MOTION, &CLevelSlider::OnMotion, this);
    Bind(wxEVT_LEFT_UP, &CLevelSlider::OnLeftUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CLevelSlider::OnCaptureLost, this);
    Bind(wxEVT_SIZE, &CLevelSlider::OnSize, this);
    return true;
}

int CLevelSlider::ValueAt(int y) const {
    const int h = GetClientSize().y;
    if (h <= 0) return 0;
    // Integer arithmetic truncates toward zero like the level mapping does,
    // so the label at a handle is exactly the owner's level there.
    return minValue_ + static_cast<int>(static_cast<int64_t>(h - y) * (maxValue_ - minValue_) / h);
}

wxRect CLevelSlider::HandleRect(int y) const {
    return wxRect(kHandleX, y - kHandleRowsAbove, kHandleWidth, kHandleHeight);
}

void CLevelSlider::MoveHandle(int& handleY, int& value, int y) {
    handleY = y;
    value = ValueAt(y);
    // The labels follow both handles, so the whole narrow strip is redrawn.
    Refresh(false);
}

void CLevelSlider::SetHighHandle(int y) { MoveHandle(highY_, highValue_, y); }
void CLevelSlider::SetLowHandle(int y) { MoveHandle(lowY_, lowValue_, y); }

std::vector<CLevelSlider::ScaleMark> CLevelSlider::ScaleMarks() const {
    std::vector<ScaleMark> marks;
    const int h = GetClientSize().y;
    const int64_t span = highValue_ - lowValue_;
    for (int y = 0; y < h; y += kTickSpacing) {
        marks.push_back({y, highValue_ - static_cast<int>(y * span / h)});
    }
    return marks;
}

void CLevelSlider::Draw(wxDC& dc) const {
    const wxSize size = GetClientSize();
    const int w = size.x;
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    dc.SetPen(*wxWHITE_PEN);
    dc.SetFont(font_);
    dc.SetTextForeground(*wxWHITE);
    dc.SetTextBackground(*wxBLACK);
    for (const ScaleMark& mark : ScaleMarks()) {
        dc.DrawLine(w, mark.y, w - kTickLength, mark.y);
        dc.DrawLabel(wxString::Format("%+5d", mark.label), wxRect(w - 30, mark.y - 4, 24, 20),
                     wxALIGN_RIGHT | wxALIGN_TOP);
    }
    dc.DrawBitmap(upperHandle_, HandleRect(highY_).GetTopLeft(), true);
    dc.DrawBitmap(lowerHandle_, HandleRect(lowY_).GetTopLeft(), true);
}

void CLevelSlider::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    Draw(dc);
}

void CLevelSlider::OnLeftDown(wxMouseEvent& event) {
    if (dragMode_ != DragMode::None) return;
    const wxPoint at = event.GetPosition();
    int grabbedY;
    if (HandleRect(highY_).Contains(at)) {
        dragMode_ = DragMode::High;
        grabbedY = highY_;
    } else if (HandleRect(lowY_).Contains(at)) {
        dragMode_ = DragMode::Low;
        grabbedY = lowY_;
    } else {
        return;  // the strip itself: nothing to drag
    }
    grabOffset_ = at.y - grabbedY;
    CaptureMouse();
}

void CLevelSlider::OnMotion(wxMouseEvent& event) {
    if (dragMode_ == DragMode::None || !HasCapture() || !owner_) return;
    const wxPoint at = event.GetPosition();
    // Outside the strip the handle stays where it is, so it stops at the
    // edges.
    if (!wxRect(GetClientSize()).Contains(at)) return;
    // The handle's centre line stays on the strip even when it was grabbed
    // off centre: positions beyond 0..h would read as levels beyond the
    // range.
    const int y = std::clamp(at.y - grabOffset_, 0, GetClientSize().y);
    if (dragMode_ == DragMode::High) {
        owner_->SetLevelHighFromY(y);
    } else {
        owner_->SetLevelLowFromY(y);
    }
}

void CLevelSlider::OnLeftUp(wxMouseEvent&) {
    dragMode_ = DragMode::None;
    if (HasCapture()) ReleaseMouse();
}

void CLevelSlider::OnCaptureLost(wxMouseCaptureLostEvent&) { dragMode_ = DragMode::None; }

void CLevelSlider::OnSize(wxSizeEvent& event) {
    event.Skip();
    Refresh(false);
}

}  // namespace miravel
