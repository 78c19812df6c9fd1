// The waveform view's scroll bar: a frame range shown one to one on a wx
// scroll bar.
#include "view/frame_scroll_bar.h"

#include <algorithm>

namespace miravel {

bool CFrameScrollBar::CreateBar(wxWindow* parent, const wxRect& rect, wxWindowID id) {
    if (!wxScrollBar::Create(parent, id, rect.GetPosition(), rect.GetSize(), wxSB_HORIZONTAL)) return false;
    Apply(0);
    return true;
}

void CFrameScrollBar::SetRange(uint32_t min, uint32_t max) {
    min_ = min;
    max_ = std::max(min, max);
}

void CFrameScrollBar::GetRange(uint32_t& min, uint32_t& max) const {
    min = min_;
    max = max_;
}

uint32_t CFrameScrollBar::SetPos(uint32_t frame) {
    const uint32_t previous = ThumbToFrame(GetThumbPosition());
    if (min_ == max_) {
        Apply(0);
        return previous;
    }
    Apply(std::clamp(frame, min_, max_) - min_);
    return previous;
}

uint32_t CFrameScrollBar::ThumbToFrame(int position) const {
    return min_ + static_cast<uint32_t>(std::max(position, 0));
}

void CFrameScrollBar::EnableArrows(bool enabled) { Enable(enabled); }

void CFrameScrollBar::ShowState(const ScrollBarState& state) {
    SetRange(state.min, state.max);
    SetPos(state.pos);
    EnableArrows(state.arrowsEnabled);
}

// One thumb unit per frame; the range holds max - min + 1 positions so the
// thumb reaches max.
void CFrameScrollBar::Apply(uint32_t pos) {
    const int span = static_cast<int>(std::min<uint32_t>(max_ - min_, 0x7FFFFFFE));
    SetScrollbar(static_cast<int>(pos), 1, span + 1, 1, true);
}

}  // namespace miravel
