// The arithmetic of one waveform view, without any display: how frames map
// to pixel columns, how far the view is zoomed and scrolled, what the scroll
// bar shows, which frames a paint covers and how tall each bar is.
//
// A window only draws and routes events; every rule of where things are
// lives here as plain functions over one ViewGeometry, so that the rules
// can be tested without a toolkit.  The client area is a 50-pixel level
// column on the left, the waveform area to its right and a 15-pixel scroll
// band along the bottom; drawW and drawH are the waveform area's size.
//
// The view shows `zoom` pixels per frame: 1.0 is one column per frame, each
// zoom step doubles or halves it.  Zoomed out (zoom < 1) several frames
// share one column: the level bars draw the first of each group, the
// waveform the largest figures of the group (editor/column_peaks.h).  Every
// conversion between frames and pixels truncates toward zero, so columns
// start on frames that are multiples of the group size only when the first
// visible frame is one; the scroll codes keep it aligned.
//
// Frame numbers count from 0; lastFrame is the frame count - 1, and 0 for a
// document without frames.  The range limits below are computed in signed
// arithmetic and never go below frame 0, so a document shorter than the
// window never scrolls past its end.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "editor/level_range.h"

namespace miravel {

inline constexpr int kLevelColumnWidth = 50;  // left margin: the level slider
inline constexpr int kScrollBandHeight = 15;  // bottom band: the scroll bar
// Zooming in stops once fewer frames than this fit.
inline constexpr uint32_t kMinFramesForZoomIn = 20;
// While playing, the view follows the playhead every this many frames.
inline constexpr uint32_t kFollowCheckInterval = 5;

struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;  // exclusive
    int bottom = 0;  // exclusive
    bool operator==(const PixelRect&) const = default;
};

// The scroll bar's logical state: a 32-bit range mapped one to one onto the
// control.  With an empty range (min == max) positions are not taken.
struct ScrollBarState {
    uint32_t min = 0;
    uint32_t max = 0;
    uint32_t pos = 0;
    bool arrowsEnabled = false;

    // Keeps the position inside the new range.
    void SetRange(uint32_t newMin, uint32_t newMax);
    // Limits `frame` to min..max; does nothing on an empty range.
    void SetPos(uint32_t frame);
};

struct ViewGeometry {
    int drawW = 0;  // waveform area width: client width - 50
    int drawH = 0;  // waveform area height: client height - 15
    double zoom = 1.0;  // pixels per frame
    uint32_t firstVisible = 0;  // frame drawn at x = 50
    uint32_t lastFrame = 0;
    uint32_t visibleFrames = 0;  // (int)(drawW / zoom)
    // The position the scroll codes start from.  Only the scroll codes and
    // zoom in set it; size changes, document updates and the other zoom
    // commands move firstVisible without it.
    uint32_t scrollPos = 0;
    bool zoomInDisabled = false;
    bool zoomOutDisabled = false;
    ScrollBarState scrollBar;
};

// The horizontal scroll bar's notification codes.
enum class ScrollCode {
    LineLeft = 0,
    LineRight = 1,
    PageLeft = 2,
    PageRight = 3,
    ThumbPosition = 4,
    ThumbTrack = 5,
    LeftEnd = 6,
    RightEnd = 7,
    EndScroll = 8,
};

// The frames a paint covers: columns for first, first + step, ... up to
// last, starting at x = startX, each columnWidth wide and reaching from
// y = 0 to height.  When several frames share a column only the first of
// each group is listed.  clearFromX, when set, is the left edge of the empty
// part of the strip to fill with the background up to rightX.
struct FramePaint {
    uint32_t first = 0;
    uint32_t last = 0;
    bool any = false;  // false: no frame is drawn
    uint32_t step = 1;
    int startX = kLevelColumnWidth;
    int columnWidth = 1;
    int height = 0;  // bar height for a full-level frame: drawH, doubled on paper
    std::optional<int> clearFromX;
    int rightX = kLevelColumnWidth;

    // Calls fn(frame, x) for every column, left to right.
    template <class Fn>
    void ForEachColumn(Fn fn) const {
        if (!any) return;
        int x = startX;
        for (uint64_t f = first; f <= last; f += step, x += columnWidth) fn(static_cast<uint32_t>(f), x);
    }
};

// One frame's bar in a column: background from 0 to top, bar from top to
// the paint height.  Bit 15 of the level word marks a cut edge.
struct FrameBar {
    int top = 0;
    bool cutEdge = false;
};

// What moving the playhead repaints.
struct PlayheadRepaint {
    uint32_t playhead = 0;  // the new playhead, never above lastFrame
    // The frames under the old playhead to draw again (clearRest off);
    // empty when it was not visible or did not move.
    std::optional<std::pair<uint32_t, uint32_t>> redrawFrames;
    // The playhead's column, filled from y = 0 to drawH; empty when the new
    // position is not visible.
    std::optional<PixelRect> playheadRect;
    // The playhead is on a frame before the last: the active view reports
    // its frame's properties and time.
    bool reportFrame = false;
};

// --- the state after the initial update, before the document loads ----
ViewGeometry InitialViewGeometry(int clientWidth, int clientHeight);

// --- frames and pixels --------------------------------------------------
// (int)(drawW / zoom), and 0 for a window narrower than the level column.
uint32_t VisibleFramesFor(int drawW, double zoom);
// Left edge of frame f's column: 50 + (int)((f - firstVisible) * zoom).
int FrameToX(const ViewGeometry& g, uint32_t frame);
// The frame at pixel x: (int)((x - 50) / zoom) + firstVisible, at most
// lastFrame.  Pixels left of the waveform area read as firstVisible.
uint32_t XToFrame(const ViewGeometry& g, int x);
// (int)zoom when zoomed in, else 1.
int ColumnWidth(const ViewGeometry& g);
// 1 when zoomed in or normal, else (int)(1 / zoom).
uint32_t FramesPerColumn(const ViewGeometry& g);
// The first frame of the column holding `frame` (counted from frame 0, not
// from firstVisible): (int)((int)(frame * zoom) / zoom) when zoomed out.
uint32_t ColumnStart(const ViewGeometry& g, uint32_t frame);
// firstVisible <= frame <= firstVisible + visibleFrames.  The column just
// past the area counts, as the window clips it.
bool IsFrameVisible(const ViewGeometry& g, uint32_t frame);

// --- the three parts of the client area -----------------------------------
PixelRect WaveformRect(const ViewGeometry& g);
PixelRect ScrollBandRect(const ViewGeometry& g);
PixelRect LevelColumnRect(const ViewGeometry& g);

// --- keeping the scroll state consistent ----------------------------------
// Scroll range, position, arrows and first visible frame after a size or
// content change.  Moves firstVisible back when the document ends inside
// the window; does not touch scrollPos.
void RecomputeScrollState(ViewGeometry& g);
// The window's client area changed size.  The caller then moves the scroll
// bar and the level slider, places the handles and repaints everything.
void ResizeView(ViewGeometry& g, int clientWidth, int clientHeight);
// The document changed (edit, undo, fade, load): it now has frameCount
// frames.  The caller then refreshes the bars and repaints everything.
void UpdateForFrameCount(ViewGeometry& g, uint32_t frameCount);

// --- scrolling ---------------------------------------------------------------
// One scroll bar notification.  thumbFrame is the thumb's position for the
// two thumb codes.  Returns true when the view scrolled (firstVisible,
// scrollPos and the bar's position are set; the caller repaints the
// waveform area without erasing), false when the code's condition failed.
// Page right and right end stop at lastFrame - visibleFrames, line right
// and the thumb one frame further.
bool Scroll(ViewGeometry& g, ScrollCode code, uint32_t thumbFrame = 0);

// Brings `frame` (limited to lastFrame) fully into the window when it is
// not: to the left edge when it lies before the window, to the right edge
// when after it.  Returns true when the view scrolled (as Scroll); false
// when the frame was in view or the document fits the window.
bool ScrollFrameIntoView(ViewGeometry& g, uint32_t frame);
// Scrolls by `notches` of the mouse wheel, each a tenth of the window (at
// least one column): positive toward the end, negative toward the start.
// Returns true when the view scrolled.
bool ScrollByWheel(ViewGeometry& g, int notches);

// --- zooming -----------------------------------------------------------------
// Each returns false when refused; otherwise the caller repaints the
// waveform area without erasing.
//
// Zoom in: twice the pixels per frame.  Stopped, the selection start comes
// to ten frames from the left edge (or to the edge near the start of the
// document); playing or paused, the playhead comes to the left edge.
bool ZoomIn(ViewGeometry& g, bool stopped, uint32_t selStart, uint32_t playhead);
// Zoom out: half the pixels per frame.  When the document then ends inside
// the window, the view goes back to lastFrame - visibleFrames if the first
// visible frame was beyond visibleFrames, else to frame 0.
bool ZoomOut(ViewGeometry& g);
// Back to one pixel per frame; always available.
void ZoomNormal(ViewGeometry& g);
// Zoom in (twice the pixels per frame) or out (half) around client column
// x: the frame under x before stays under x after, down to the column's
// group of frames when zoomed out, unless the document's start or end
// stops the view.  Refused (false) as ZoomIn and ZoomOut are, by the limit
// flags.
bool ZoomAroundColumn(ViewGeometry& g, int x, bool zoomIn);

// --- the playhead --------------------------------------------------------------
// Moves the playhead from `playhead` to newPos (limited to lastFrame) and
// says what to repaint: the column under the old position when it was
// visible (snapped to its column's first frame when zoomed out), and the
// playhead at the new one when newPos is visible.
PlayheadRepaint MovePlayhead(const ViewGeometry& g, uint32_t& playhead, uint32_t newPos);
// Playback advanced the playhead to `playhead`: when it is a multiple of 5
// beyond firstVisible + visibleFrames, page right.  Returns true when the
// view scrolled.
bool FollowPlayhead(ViewGeometry& g, uint32_t playhead);

// --- painting ---------------------------------------------------------------------
// The columns to paint for frames from..to (inclusive), limited to the
// visible start and lastFrame; with clearRest, also the empty part of the
// strip right of them.  A document of at most one frame draws no bars.  On
// paper the bars are twice as high and the columns twice as wide.
FramePaint PlanFramePaint(const ViewGeometry& g, uint32_t from, uint32_t to, bool clearRest, bool printing = false);
// The frames a full repaint covers: firstVisible .. min(firstVisible +
// visibleFrames, lastFrame), clearing the rest.
FramePaint PlanViewPaint(const ViewGeometry& g, bool printing = false);
// The bar of a frame with the given level word in a paint `height` pixels
// high: a = ((level & 0x7FFF) - low) * height / (high - low) in single
// precision, negative taken as 0; top = (int)(height - a).  Levels above
// high give a negative top, which the window clips.
FrameBar BarFor(uint16_t levelWord, const LevelRange& levels, int height);

}  // namespace miravel
