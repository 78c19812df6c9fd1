// The waveform view's mouse rules, without any display: the left button
// selects a frame range, the right button places the playhead.  Each
// handler changes a small SelectionDrag state and returns what the window
// must do (capture or release the mouse, repaint, tell the play modes about
// the new selection, restart a looping play); it never paints and never
// starts playback itself.
//
// Left button: a press outside the selection starts a new one-frame
// selection there and drags its far end from that anchor.  A press inside
// the selection changes nothing until the mouse moves: the first move to or
// beyond one end takes that end, leaving the other as the anchor, so a
// press and release on the selection keeps it.  Dragging right of the
// waveform area is ignored (there is no automatic scrolling); left of it
// reads as the first visible frame.
//
// Right button: only in the active view and only while stopped, a press,
// every move while it is held alone and its release put the playhead on the
// frame under the mouse.
//
// x and y are client coordinates: the waveform area starts at x = 50 and
// ends at y = drawH.
#pragma once

#include <cstdint>

#include "editor/view_geometry.h"

namespace miravel {

enum class DragMode {
    FromAnchor = 1,       // the next move sets the selection from the anchor
    InsideSelection = 2,  // the press was inside the selection; no end taken yet
};

struct SelectionDrag {
    uint32_t selStart = 0;  // inclusive; selStart <= selEnd
    uint32_t selEnd = 0;
    uint32_t anchor = 0;  // the end that stays while dragging
    DragMode dragMode = DragMode::FromAnchor;
    bool capture = false;  // this view holds the mouse
    uint32_t playhead = 0;
};

// Whether something is playing, as the mouse rules need to know it.
enum class PlayActivity { Stopped, Playing, Paused };

// What the window knows besides the geometry.
struct MouseContext {
    bool activeView = true;  // this view is the one most recently activated
    PlayActivity play = PlayActivity::Stopped;
    // Loop play is on and the running mode plays from the selection (the
    // modes up to "play the selection"), so a new selection restarts it.
    bool loopFollowsSelection = false;
};

// What the window must do after a mouse event, in this order.
struct MouseOutcome {
    bool captureMouse = false;
    // selStart/selEnd changed: hand them to the play modes, which recompute
    // their play range.
    bool selectionChanged = false;
    // Invalidate the waveform area without erasing (a new selection).
    bool repaintWaveform = false;
    // Active view only: write the selection to the time bar.
    bool showSelection = false;
    // Paint frames firstVisible .. firstVisible + visibleFrames now
    // (clearing the rest of the strip), then the playhead on top.
    bool repaintVisibleFrames = false;
    // The playhead moved: repaint as `playhead` says.
    bool playheadMoved = false;
    PlayheadRepaint playhead;
    bool releaseMouse = false;
    // Restart playback in the last started mode, on the new selection.
    bool replayLastMode = false;
    // Paint the playhead again where it is.
    bool repaintPlayhead = false;

    bool Nothing() const {
        return !captureMouse && !selectionChanged && !repaintWaveform && !showSelection && !repaintVisibleFrames &&
               !playheadMoved && !releaseMouse && !replayLastMode && !repaintPlayhead;
    }
};

MouseOutcome LeftButtonDown(SelectionDrag& s, const ViewGeometry& g, int x, int y);
// rightButtonAlone: the right button is down and no other button or key.
MouseOutcome MouseMove(SelectionDrag& s, const ViewGeometry& g, const MouseContext& c, int x, int y,
                       bool rightButtonAlone);
MouseOutcome LeftButtonUp(SelectionDrag& s, const ViewGeometry& g, const MouseContext& c, int x, int y,
                          bool rightButtonAlone);
MouseOutcome RightButtonDown(SelectionDrag& s, const ViewGeometry& g, const MouseContext& c, int x, int y);
MouseOutcome RightButtonUp(SelectionDrag& s, const ViewGeometry& g, const MouseContext& c, int x, int y);

}  // namespace miravel
