/*
 * Frame-range arithmetic for extending a selection from the keyboard, a search for the frames that
 * fill one second next to a position, and wheel handling. The wheel code gathers rotation into
 * whole notches and turns them into scroll or zoom steps on a ViewGeometry.
 */
#include "editor/selection_keys.h"

#include <algorithm>

#include "document/audio_document.h"

namespace miravel {

FrameSpan ExtendSelectionLeft(FrameSpan selection, uint32_t frames) {
    // Clamped at frame 0 rather than wrapping: extending a selection that starts at frame 3 by 10
    // frames gives 0.
    selection.first = selection.first > frames ? selection.first - frames : 0;
    return selection;
}

FrameSpan ExtendSelectionRight(FrameSpan selection, uint32_t frames, uint32_t lastFrame) {
    // The sum is taken in 64 bits so last + frames cannot wrap. The result stops at lastFrame, or
    // at the current last frame if that already lies beyond lastFrame.
    const uint64_t last = uint64_t{selection.last} + frames;
    selection.last = static_cast<uint32_t>(std::min<uint64_t>(last, std::max(lastFrame, selection.last)));
    return selection;
}

uint32_t FramesInOneSecond(const AudioDocument& document, uint32_t from, bool forward) {
    constexpr int64_t kOneSecondMs = 1000;
    const uint32_t count = document.GetFrameCount();
    if (from >= count) return 0;
    // Frames available on that side, and how long n of them play.
    const uint32_t available = forward ? count - 1 - from : from;
    // Forward measures frames from+1 .. from+n and backward measures from-n .. from-1, each by the
    // difference of two frame start times.
    auto duration = [&](uint32_t n) {
        return forward ? document.FrameToMs(from + 1 + n) - document.FrameToMs(from + 1)
                       : document.FrameToMs(from) - document.FrameToMs(from - n);
    };
    if (available == 0) return 0;
    // The durations grow with n: the largest n within one second.
    uint32_t low = 1, high = available;
    // Binary search for the largest n that fits. low starts at 1, so the result is at least one
    // frame even when a single frame plays longer than a second.
    while (low < high) {
        // Rounding mid up prevents an endless loop at low = mid when high = low + 1.
        const uint32_t mid = low + (high - low + 1) / 2;
        if (duration(mid) <= kOneSecondMs)
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

int TakeWheelNotches(int& rest, int rotation, int delta) {
    if (delta <= 0) return 0;
    rest += rotation;
    const int notches = rest / delta;  // toward zero, so a remainder keeps its sign
    // Example: rest 100 plus rotation 100 gives 200; 200 / 120 is 1 notch, and 80 stays in rest.
    rest -= notches * delta;
    return notches;
}

bool ApplyWheel(ViewGeometry& g, int& rest, const WheelInput& in) {
    const int notches = TakeWheelNotches(rest, in.rotation, in.delta);
    if (notches == 0) return false;
    // Wheel up gives positive notches, which must scroll toward the start, hence the negation. A
    // sideways wheel to the right is also positive but scrolls toward the end, so it is not
    // negated.
    if (!in.control) return ScrollByWheel(g, in.horizontal ? notches : -notches);
    bool zoomed = false;
    // One zoom step per notch. The zoom call comes first so that every step runs; zoomed stays
    // true once any step succeeds, even if the zoom limits refuse later steps.
    for (int i = 0; i < (notches > 0 ? notches : -notches); ++i) zoomed = ZoomAroundColumn(g, in.x, notches > 0) || zoomed;
    return zoomed;
}

}  // namespace miravel
