/*
 * Turns mouse presses, moves and releases on the waveform into changes of one SelectionDrag and a
 * MouseOutcome that lists what the window must do. A left press either keeps the selection as it
 * is (InsideSelection) or starts a new one at the pressed frame. MouseMove then stretches the
 * selection from the anchor, and LeftButtonUp applies one last move before it releases capture.
 * The right-button handlers share the same capture flag and leave playhead moves to MovePlayhead;
 * MouseMove hands over to RightButtonDown whenever the right button is held alone.
 */
#include "editor/selection_drag.h"

#include <algorithm>

namespace miravel {

namespace {

// Both ends are inclusive: with selStart 5 and selEnd 9, a press on frame 5 or frame 9 takes the
// InsideSelection path.
bool InSelection(const SelectionDrag& s, uint32_t f) { return s.selStart <= f && f <= s.selEnd; }

}  // namespace

MouseOutcome LeftButtonDown(SelectionDrag& s, const ViewGeometry& g, int x, int y) {
    MouseOutcome out;
    if (y > g.drawH) return out;  // the scroll band
    // A press in the level column counts as one at the waveform's left edge, so XToFrame gives the
    // first visible frame.
    x = std::max(x, kLevelColumnWidth);
    s.capture = true;
    out.captureMouse = true;
    const uint32_t f = XToFrame(g, x);
    if (InSelection(s, f)) {
        s.dragMode = DragMode::InsideSelection;
        return out;
    }
    s.dragMode = DragMode::FromAnchor;
    // A fresh one-frame selection: with f = 120, selStart, selEnd and anchor all become 120, and
    // later moves stretch the selection from there.
    s.selStart = s.selEnd = s.anchor = f;
    out.selectionChanged = true;
    out.repaintWaveform = true;
    return out;
}

MouseOutcome MouseMove(SelectionDrag& s, const ViewGeometry& g, const MouseContext& c, int x, int y,
                       bool rightButtonAlone) {
    MouseOutcome out;
    // Without capture, that is with no press taken by this view, moves are ignored. Moves right of
    // the waveform are ignored too, because dragging does not scroll.
    if (!s.capture || x > g.drawW + kLevelColumnWidth) return out;
    x = std::max(x, kLevelColumnWidth);
    // x is already clamped here, so RightButtonDown's level-column check never refuses a move
    // passed on from this point.
    if (rightButtonAlone) return RightButtonDown(s, g, c, x, y);
    const uint32_t f = XToFrame(g, x);
    if (s.dragMode == DragMode::InsideSelection) {
        // Taking an end: with selection 100..200, a move to frame 80 makes selStart 80 and the
        // anchor 200; a move to 250 makes selEnd 250 and the anchor 100.
        if (f <= s.selStart) {
            s.selStart = f;
            s.anchor = s.selEnd;
        } else if (f >= s.selEnd) {
            s.selEnd = f;
            s.anchor = s.selStart;
        } else {
            return out;  // still strictly inside: wait for the next move
        }
        s.dragMode = DragMode::FromAnchor;
        out.selectionChanged = true;
        return out;
    }
    // Ordering the anchor and the mouse frame keeps selStart <= selEnd whichever side of the
    // anchor the drag goes.
    s.selStart = std::min(s.anchor, f);
    s.selEnd = std::max(s.anchor, f);
    out.selectionChanged = true;
    out.showSelection = c.activeView;
    out.repaintVisibleFrames = true;
    return out;
}

MouseOutcome LeftButtonUp(SelectionDrag& s, const ViewGeometry& g, const MouseContext& c, int x, int y,
                          bool rightButtonAlone) {
    // The final position is applied through MouseMove before capture is cleared, because MouseMove
    // ignores everything once capture is false.
    if (!s.capture) return {};
    MouseOutcome out = MouseMove(s, g, c, x, y, rightButtonAlone);
    s.capture = false;
    out.releaseMouse = true;
    out.replayLastMode = c.loopFollowsSelection && c.play == PlayActivity::Playing;
    out.repaintPlayhead = true;
    return out;
}

MouseOutcome RightButtonDown(SelectionDrag& s, const ViewGeometry& g, const MouseContext& c, int x, int /*y*/) {
    MouseOutcome out;
    // Playhead moves are refused outside the active view, while playing or paused, and over the
    // level column.
    if (!c.activeView || c.play != PlayActivity::Stopped || x < kLevelColumnWidth) return out;
    // Capture is requested only when the view does not already hold it, for example when a left
    // drag is in progress.
    out.captureMouse = !s.capture;
    s.capture = true;
    out.playheadMoved = true;
    out.playhead = MovePlayhead(g, s.playhead, XToFrame(g, x));
    return out;
}

MouseOutcome RightButtonUp(SelectionDrag& s, const ViewGeometry& g, const MouseContext& c, int x, int y) {
    // The release repeats the last position as a right-alone move. It then asks for a release only
    // if capture was held; without capture, MouseMove returns an empty outcome.
    MouseOutcome out = MouseMove(s, g, c, x, y, true);
    out.releaseMouse = s.capture;
    s.capture = false;
    return out;
}

}  // namespace miravel
