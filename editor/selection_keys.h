// The keys and the mouse wheel of a waveform view, without any display.
//
// Shift+Left and Shift+Right extend the selection by one frame: Left moves
// its first frame one earlier, Right its last frame one later, never past
// the document's ends (the selection only grows; Esc collapses it).  With
// Ctrl held they extend it by one second's worth of frames: the most frames
// next to that end that play for at most one second, at least one.  Home
// and End put the playhead on the first and the last frame.  Each key then
// brings the frame it moved into view.
//
// The mouse wheel scrolls the view; with Ctrl held it zooms in or out
// around the pointer (editor/view_geometry.h has the arithmetic).  A wheel
// reports rotation in units of which `delta` make one notch; smaller
// movements (a touchpad) add up until they make one.
#pragma once

#include <cstdint>

#include "editor/view_geometry.h"

namespace miravel {

class AudioDocument;

// An inclusive frame range, first <= last.
struct FrameSpan {
    uint32_t first = 0;
    uint32_t last = 0;
    bool operator==(const FrameSpan&) const = default;
};

// The selection first..last with `frames` more before it (toward frame 0).
FrameSpan ExtendSelectionLeft(FrameSpan selection, uint32_t frames);
// The selection first..last with `frames` more after it, up to lastFrame.
FrameSpan ExtendSelectionRight(FrameSpan selection, uint32_t frames, uint32_t lastFrame);

// The most frames of `document` right after frame `from` (forward) or
// right before it (backward) that together play for at most one second;
// at least one, and no more than there are on that side.  0 only when
// there is no frame on that side.
uint32_t FramesInOneSecond(const AudioDocument& document, uint32_t from, bool forward);

// Adds one wheel event's rotation to `rest` and returns the whole notches
// it makes (positive: rotation > 0), keeping what is left in `rest`.
int TakeWheelNotches(int& rest, int rotation, int delta);

// One event of the mouse wheel over the waveform.
struct WheelInput {
    int rotation = 0;  // positive: up (away from the user), or right for a sideways wheel
    int delta = 120;   // rotation of one notch
    bool horizontal = false;
    bool control = false;  // Ctrl held: zoom
    int x = 0;             // client column of the pointer
};

// What the event does to the view: with Ctrl, a zoom step in (up) or out
// (down) around the pointer per notch; without, up and left scroll toward
// the start, down and right toward the end.  `rest` carries the part of a
// notch left over (editor windows keep one each).  True when the view
// scrolled or zoomed.
bool ApplyWheel(ViewGeometry& g, int& rest, const WheelInput& in);

}  // namespace miravel
