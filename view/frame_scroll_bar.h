// The scroll bar in a waveform view's bottom band.  Its logical range is
// document frame numbers (32-bit); wx's scroll bar takes int positions, so
// frames map one to one onto the control, offset by the range's minimum.
// The bar only shows the editor layer's ScrollBarState and turns thumb
// positions back into frames; the scroll rules themselves are in
// editor/view_geometry.h.
#pragma once

#include <cstdint>

#include <wx/scrolbar.h>

#include "editor/view_geometry.h"

namespace miravel {

class CFrameScrollBar : public wxScrollBar {
public:
    CFrameScrollBar() = default;
    // A horizontal bar at `rect` in `parent`, with an empty range.
    bool CreateBar(wxWindow* parent, const wxRect& rect, wxWindowID id = wxID_ANY);

    // The logical range min..max; the control follows on the next SetPos.
    void SetRange(uint32_t min, uint32_t max);
    void GetRange(uint32_t& min, uint32_t& max) const;
    using wxScrollBar::GetRange;  // the control's own range, in thumb units
    // Moves the thumb to `frame`, limited to the range; does nothing on an
    // empty range.  Returns the previous position as a frame.
    uint32_t SetPos(uint32_t frame);
    // The frame a thumb position of the control stands for.
    uint32_t ThumbToFrame(int position) const;
    // Both arrows on or both off (the control as a whole).
    void EnableArrows(bool enabled);

    // Range, position and arrows exactly as the editor state says.
    void ShowState(const ScrollBarState& state);

private:
    void Apply(uint32_t pos);

    uint32_t min_ = 0;
    uint32_t max_ = 0;
};

}  // namespace miravel
