/*
 * Maps document frames to pixel columns of a waveform view and keeps the scroll bar, the zoom
 * limits and the first visible frame consistent with each other. A ViewGeometry holds the zoom in
 * pixels per frame, the drawing area, lastFrame, firstVisible, scrollPos and the scroll bar. The
 * resize, frame-count, scroll and zoom functions each change these fields together and then
 * recompute the scroll range or zoom limits. The mouse code, the playhead and the paint planners
 * all share the frame-to-x, x-to-frame and column-alignment helpers; the planners return
 * rectangles and frame ranges instead of painting.
 */
#include "editor/view_geometry.h"

#include <algorithm>

namespace miravel {

namespace {

// Truncation toward zero, as a C cast of a double to an integer does.
int64_t Trunc(double v) { return static_cast<int64_t>(v); }

// Clamps a 64-bit frame into uint32 range, so a negative offset becomes frame 0.
uint32_t ToFrame(int64_t f) {
    return static_cast<uint32_t>(std::clamp<int64_t>(f, 0, UINT32_MAX));
}

// lastFrame - visibleFrames: where page right and right end stop.
int64_t PageEnd(const ViewGeometry& g) {
    // Example: with lastFrame 999 and 200 visible frames, page moves stop at 799 and line moves at
    // 800.
    return std::max<int64_t>(0, static_cast<int64_t>(g.lastFrame) - g.visibleFrames);
}

// lastFrame - visibleFrames + 1: where line right and the thumb stop, and
// the top of the scroll range.
int64_t LineEnd(const ViewGeometry& g) {
    return std::max<int64_t>(0, static_cast<int64_t>(g.lastFrame) - g.visibleFrames + 1);
}

uint64_t VisibleEnd(const ViewGeometry& g) { return static_cast<uint64_t>(g.firstVisible) + g.visibleFrames; }

// Range 0..lastFrame - visibleFrames + 1, arrows on, position firstVisible.
void EnableScrolling(ViewGeometry& g) {
    g.scrollBar.SetRange(0, ToFrame(LineEnd(g)));
    g.scrollBar.arrowsEnabled = true;
    g.scrollBar.SetPos(g.firstVisible);
}

void DisableScrolling(ViewGeometry& g) {
    g.scrollBar.SetRange(0, 0);
    g.scrollBar.arrowsEnabled = false;
}

void RecomputeZoomLimits(ViewGeometry& g) {
    // Zoom in turns off once fewer than kMinFramesForZoomIn frames show; zoom out turns off once
    // the whole document fits.
    g.zoomInDisabled = g.visibleFrames < kMinFramesForZoomIn;
    g.zoomOutDisabled = g.visibleFrames >= g.lastFrame;
}

void SetClientSize(ViewGeometry& g, int clientWidth, int clientHeight) {
    // The level column sits left of the waveform and the scroll band below it. At zoom 1, a client
    // 650 pixels wide gives drawW 600 and 600 visible frames.
    g.drawW = clientWidth - kLevelColumnWidth;
    g.drawH = clientHeight - kScrollBandHeight;
    g.visibleFrames = VisibleFramesFor(g.drawW, g.zoom);
}

}  // namespace

void ScrollBarState::SetRange(uint32_t newMin, uint32_t newMax) {
    min = newMin;
    max = newMax;
    // pos is pulled into the new range; a max below min is treated as min.
    pos = std::clamp(pos, min, std::max(min, max));
}

void ScrollBarState::SetPos(uint32_t frame) {
    // With an empty range the position is left unchanged.
    if (min == max) return;
    pos = std::clamp(frame, min, max);
}

ViewGeometry InitialViewGeometry(int clientWidth, int clientHeight) {
    ViewGeometry g;
    SetClientSize(g, clientWidth, clientHeight);
    DisableScrolling(g);
    return g;
}

uint32_t VisibleFramesFor(int drawW, double zoom) {
    // Truncated: a drawW of 600 shows 2400 frames at zoom 0.25 and 150 frames at zoom 4.
    return ToFrame(Trunc(static_cast<double>(drawW) / zoom));
}

int FrameToX(const ViewGeometry& g, uint32_t frame) {
    const int64_t offset = static_cast<int64_t>(frame) - g.firstVisible;
    // A frame before firstVisible gives an x left of the waveform; the truncation of that negative
    // product goes toward zero.
    return kLevelColumnWidth + static_cast<int>(Trunc(static_cast<double>(offset) * g.zoom));
}

uint32_t XToFrame(const ViewGeometry& g, int x) {
    // An x inside the level column counts as column 0. The result is capped at lastFrame, so a
    // click past the end picks the last frame.
    const int64_t offset = std::max(0, x - kLevelColumnWidth);
    const int64_t f = Trunc(static_cast<double>(offset) / g.zoom) + g.firstVisible;
    return ToFrame(std::min<int64_t>(f, g.lastFrame));
}

int ColumnWidth(const ViewGeometry& g) { return g.zoom >= 1.0 ? static_cast<int>(Trunc(g.zoom)) : 1; }

uint32_t FramesPerColumn(const ViewGeometry& g) {
    // Above zoom 1 a frame is Trunc(zoom) pixels wide; below it, one column holds Trunc(1/zoom)
    // frames, for example 4 frames at zoom 0.25.
    return g.zoom >= 1.0 ? 1 : ToFrame(Trunc(1.0 / g.zoom));
}

uint32_t ColumnStart(const ViewGeometry& g, uint32_t frame) {
    if (g.zoom >= 1.0) return frame;
    // Rounds a frame down to the first frame of its column: at zoom 0.25, frame 10 lies in column
    // 2, which starts at frame 8.
    return ToFrame(Trunc(static_cast<double>(Trunc(frame * g.zoom)) / g.zoom));
}

bool IsFrameVisible(const ViewGeometry& g, uint32_t frame) {
    // Inclusive of firstVisible + visibleFrames, one frame past the last fully shown one.
    return g.firstVisible <= frame && frame <= VisibleEnd(g);
}

PixelRect WaveformRect(const ViewGeometry& g) {
    return {kLevelColumnWidth, 0, kLevelColumnWidth + g.drawW, g.drawH};
}

PixelRect ScrollBandRect(const ViewGeometry& g) {
    return {0, g.drawH, kLevelColumnWidth + g.drawW, g.drawH + kScrollBandHeight};
}

PixelRect LevelColumnRect(const ViewGeometry& g) { return {0, 0, kLevelColumnWidth, g.drawH}; }

void RecomputeScrollState(ViewGeometry& g) {
    // If the view still ends inside the document, only the bar is refreshed. If it ends past the
    // document but the document is longer than one view, firstVisible moves back so the view ends
    // at lastFrame. Otherwise everything fits, the view starts at frame 0 and scrolling is off.
    if (g.lastFrame >= VisibleEnd(g)) {
        EnableScrolling(g);
    } else if (g.lastFrame > g.visibleFrames) {
        g.firstVisible = g.lastFrame - g.visibleFrames;
        EnableScrolling(g);
    } else {
        g.firstVisible = 0;
        DisableScrolling(g);
    }
}

void ResizeView(ViewGeometry& g, int clientWidth, int clientHeight) {
    SetClientSize(g, clientWidth, clientHeight);
    RecomputeScrollState(g);
    RecomputeZoomLimits(g);
}

void UpdateForFrameCount(ViewGeometry& g, uint32_t frameCount) {
    // An empty document also gets lastFrame 0, and its view is reset to frame 0.
    g.lastFrame = frameCount > 0 ? frameCount - 1 : 0;
    if (frameCount == 0) g.firstVisible = 0;
    RecomputeZoomLimits(g);
    RecomputeScrollState(g);
}

bool Scroll(ViewGeometry& g, ScrollCode code, uint32_t thumbFrame) {
    // Works from scrollPos. Every successful scroll here sets scrollPos, the bar position and
    // firstVisible to the same aligned frame.
    const int64_t pos = g.scrollPos;
    const int64_t visible = g.visibleFrames;
    const int64_t pageEnd = PageEnd(g);
    const int64_t lineEnd = LineEnd(g);
    const int64_t group = FramesPerColumn(g);
    int64_t next = 0;
    switch (code) {
        case ScrollCode::LineLeft:
            if (pos <= 0) return false;
            // A line move steps by one column's worth of frames, so at zoom 0.25 a line is 4
            // frames.
            next = pos >= group ? pos - group : 0;
            break;
        case ScrollCode::LineRight:
            if (pos >= lineEnd) return false;
            next = pos + group;
            break;
        case ScrollCode::PageLeft:
            if (pos <= 0) return false;
            next = pos <= visible ? 0 : pos - visible;
            break;
        case ScrollCode::PageRight:
            if (pos == pageEnd) return false;
            // A position already past pageEnd, as line moves can leave it, goes back to pageEnd.
            // Otherwise the view moves one page right, capped at pageEnd.
            next = pos > pageEnd ? pageEnd : std::min(pos + visible, pageEnd);
            break;
        case ScrollCode::ThumbPosition:
        case ScrollCode::ThumbTrack:
            // Thumb frames are capped at lineEnd and are not compared with the current position,
            // so these codes always report a change.
            next = std::min<int64_t>(thumbFrame, lineEnd);
            break;
        case ScrollCode::LeftEnd:
            if (pos <= 0) return false;
            next = 0;
            break;
        case ScrollCode::RightEnd:
            if (pos == pageEnd) return false;
            next = pageEnd;
            break;
        default:  // end scroll and codes the bar does not send
            return false;
    }
    // Every new position is aligned to a column start, so the view always begins on a whole
    // column.
    const uint32_t aligned = ColumnStart(g, ToFrame(next));
    g.scrollPos = aligned;
    g.scrollBar.SetPos(aligned);
    g.firstVisible = aligned;
    return true;
}

namespace {

// Makes `first` (limited to the scroll range and aligned to its column)
// the first visible frame and the scroll codes' position.
void ScrollTo(ViewGeometry& g, int64_t first) {
    // Clamped to 0..lineEnd, the same limit the scroll bar's range uses.
    const uint32_t aligned = ColumnStart(g, ToFrame(std::clamp<int64_t>(first, 0, LineEnd(g))));
    g.scrollPos = aligned;
    g.scrollBar.SetPos(aligned);
    g.firstVisible = aligned;
}

}  // namespace

bool ScrollFrameIntoView(ViewGeometry& g, uint32_t frame) {
    frame = std::min(frame, g.lastFrame);
    // Nothing scrolls when the bar has no range, which means the document fits, or when no frame
    // is visible.
    if (g.scrollBar.min == g.scrollBar.max || g.visibleFrames == 0) return false;
    const uint32_t before = g.firstVisible;
    if (frame < g.firstVisible)
        ScrollTo(g, frame);
    else if (frame >= VisibleEnd(g))
        ScrollTo(g, static_cast<int64_t>(frame) + 1 - g.visibleFrames);
    return g.firstVisible != before;
}

bool ScrollByWheel(ViewGeometry& g, int notches) {
    if (notches == 0 || g.scrollBar.min == g.scrollBar.max) return false;
    // A notch scrolls a tenth of the view, and at least one column: with 2400 visible frames, that
    // is 240 frames per notch.
    const int64_t step = std::max<int64_t>(g.visibleFrames / 10, FramesPerColumn(g));
    const uint32_t before = g.firstVisible;
    ScrollTo(g, static_cast<int64_t>(g.firstVisible) + step * notches);
    return g.firstVisible != before;
}

bool ZoomAroundColumn(ViewGeometry& g, int x, bool zoomIn) {
    if (zoomIn ? g.zoomInDisabled : g.zoomOutDisabled) return false;
    // Keeps the frame under the pointer column in the same column after zooming. Example: going
    // from zoom 1 to zoom 2 at offset 100 over frame 1100 makes first 1100 - 50 = 1050.
    const int offset = std::clamp(x - kLevelColumnWidth, 0, std::max(g.drawW, 0));
    const uint32_t frame = XToFrame(g, kLevelColumnWidth + offset);
    g.zoom *= zoomIn ? 2.0 : 0.5;
    g.visibleFrames = VisibleFramesFor(g.drawW, g.zoom);
    RecomputeZoomLimits(g);
    const int64_t first = static_cast<int64_t>(frame) - Trunc(static_cast<double>(offset) / g.zoom);
    g.firstVisible = ColumnStart(g, ToFrame(std::clamp<int64_t>(first, 0, LineEnd(g))));
    // Back from beyond the end, or to frame 0 when the document fits.
    RecomputeScrollState(g);
    // scrollPos follows firstVisible as RecomputeScrollState left it.
    g.scrollPos = g.firstVisible;
    return true;
}

bool ZoomIn(ViewGeometry& g, bool stopped, uint32_t selStart, uint32_t playhead) {
    if (g.zoomInDisabled) return false;
    g.zoom *= 2.0;
    g.visibleFrames = VisibleFramesFor(g.drawW, g.zoom);
    RecomputeZoomLimits(g);
    // When stopped, the view starts 10 frames before selStart if that view ends inside the
    // document, or at selStart when selStart is within the first 10 frames. When not stopped, it
    // starts at the playhead if that view ends inside the document; otherwise firstVisible stays.
    if (g.visibleFrames < g.lastFrame) {
        const uint64_t visible = g.visibleFrames;
        if (stopped) {
            if (selStart <= 10)
                g.firstVisible = selStart;
            else if (selStart - 10 + visible < g.lastFrame)
                g.firstVisible = selStart - 10;
        } else if (playhead + visible < g.lastFrame) {
            g.firstVisible = playhead;
        }
        EnableScrolling(g);
        g.scrollPos = g.firstVisible;
    } else {
        // When the document still fits after zooming in, only the arrows go off; the range and
        // firstVisible are left as they were.
        g.scrollBar.arrowsEnabled = false;
    }
    return true;
}

bool ZoomOut(ViewGeometry& g) {
    if (g.zoomOutDisabled) return false;
    g.zoom *= 0.5;
    g.visibleFrames = VisibleFramesFor(g.drawW, g.zoom);
    // If the wider view still ends before lastFrame, firstVisible stays and only the bar and the
    // zoom-in limit are refreshed.
    if (VisibleEnd(g) < g.lastFrame) {
        EnableScrolling(g);
        g.zoomInDisabled = false;
        return true;
    }
    // The comparison is with the first visible frame: a view near the start
    // goes back to frame 0 even when the document would allow less.
    g.firstVisible = g.firstVisible > g.visibleFrames ? ToFrame(PageEnd(g)) : 0;
    // Zoom out turns off, and scrolling too, only when the view reaches past the last frame.
    if (VisibleEnd(g) > g.lastFrame) {
        g.zoomOutDisabled = true;
        DisableScrolling(g);
    } else {
        EnableScrolling(g);
    }
    return true;
}

void ZoomNormal(ViewGeometry& g) {
    g.zoom = 1.0;
    g.visibleFrames = VisibleFramesFor(g.drawW, g.zoom);
    // At zoom 1, visibleFrames equals drawW, so the limits are tested on drawW directly.
    g.zoomInDisabled = g.drawW < static_cast<int64_t>(kMinFramesForZoomIn);
    g.zoomOutDisabled = g.drawW >= static_cast<int64_t>(g.lastFrame);
    if (g.drawW < static_cast<int64_t>(g.lastFrame)) {
        EnableScrolling(g);
    } else {
        DisableScrolling(g);
        g.firstVisible = 0;
    }
}

PlayheadRepaint MovePlayhead(const ViewGeometry& g, uint32_t& playhead, uint32_t newPos) {
    PlayheadRepaint r;
    const uint32_t old = playhead;
    if (IsFrameVisible(g, old) && newPos != old) {
        const uint32_t start = ColumnStart(g, old);
        // The old playhead's column is marked for redraw as the range start..start+1, and the end
        // stays at UINT32_MAX instead of wrapping.
        r.redrawFrames = std::pair{start, start == UINT32_MAX ? start : start + 1};
    }
    playhead = std::min(newPos, g.lastFrame);
    r.playhead = playhead;
    if (IsFrameVisible(g, newPos)) {
        const int x = FrameToX(g, playhead);
        // The playhead is as wide as a frame column when zoomed in, and one pixel wide otherwise.
        const int width = g.zoom > 1.0 ? static_cast<int>(Trunc(g.zoom)) : 1;
        r.playheadRect = PixelRect{x, 0, x + width, g.drawH};
    }
    // reportFrame is false once the playhead sits on the last frame.
    r.reportFrame = playhead < g.lastFrame;
    return r;
}

bool FollowPlayhead(ViewGeometry& g, uint32_t playhead) {
    // Checks only every kFollowCheckInterval-th frame, and only once the playhead has passed the
    // view's end; the view then turns one page right.
    if (playhead % kFollowCheckInterval != 0 || playhead <= VisibleEnd(g)) return false;
    return Scroll(g, ScrollCode::PageRight);
}

FramePaint PlanFramePaint(const ViewGeometry& g, uint32_t from, uint32_t to, bool clearRest, bool printing) {
    FramePaint p;
    // Printing doubles both the height and the column width.
    const int paper = printing ? 2 : 1;
    p.height = g.drawH * paper;
    p.rightX = kLevelColumnWidth + g.drawW;
    if (g.lastFrame > 0) {
        // The range is cut to begin at firstVisible and end at lastFrame, and any is false when
        // nothing remains. With lastFrame 0, no frames are planned.
        from = std::max(from, g.firstVisible);
        to = std::min(to, g.lastFrame);
        p.first = from;
        p.last = to;
        p.any = from <= to;
        p.step = FramesPerColumn(g);
        p.columnWidth = ColumnWidth(g) * paper;
        p.startX = FrameToX(g, from);
    }
    // The rest of the strip is cleared when fewer than visibleFrames + 1 frames were drawn,
    // starting just after the drawn part. Example: 100 frames at zoom 2 clear from x = 50 + 200 =
    // 250.
    if (clearRest && static_cast<uint64_t>(to) < static_cast<uint64_t>(from) + g.visibleFrames) {
        const int64_t drawn = static_cast<int64_t>(to) - from + 1;
        p.clearFromX = g.lastFrame > 0
                           ? kLevelColumnWidth + static_cast<int>(Trunc(static_cast<double>(drawn) * g.zoom))
                           : kLevelColumnWidth;
    }
    return p;
}

FramePaint PlanViewPaint(const ViewGeometry& g, bool printing) {
    // The last frame to paint is the view's end or lastFrame, whichever comes first.
    const uint32_t to = ToFrame(std::min<int64_t>(static_cast<int64_t>(VisibleEnd(g)), g.lastFrame));
    return PlanFramePaint(g, g.firstVisible, to, true, printing);
}

FrameBar BarFor(uint16_t levelWord, const LevelRange& levels, int height) {
    // Converts a level span of levels.high - levels.low into the pixel height.
    const float scale = static_cast<float>(height) / static_cast<float>(levels.high - levels.low);
    // The low 15 bits hold the level, and the top bit is returned as the bar's flag.
    const int level = levelWord & 0x7FFF;
    const float a = std::max(0.0f, static_cast<float>(level - levels.low) * scale);
    // The bar's top is the height minus the scaled level above low, so louder frames give a
    // smaller y. A level below low gives the full height, so no bar is drawn.
    return {static_cast<int>(static_cast<float>(height) - a), (levelWord & 0x8000) != 0};
}

}  // namespace miravel
