// The waveform view's arithmetic: frames and pixels at several zooms, the
// nine scroll codes and their two different right ends, column alignment
// when zoomed out, the scroll state after size and document changes, the
// three zoom commands and their limits, the playhead following playback
// page by page, what a playhead move repaints, which columns a paint covers
// and how tall a bar is.  Expected values are worked out by hand from the
// view's rules, not read back from the code.
#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

#include "editor/view_geometry.h"

namespace miravel {
namespace {

// Height of the waveform area; View adds kScrollBandHeight back, so every view built here has
// drawH 100 and a playhead rectangle ending at y 100.
constexpr int kDrawH = 100;

// A view drawW pixels wide on a document of `frames` frames, at `zoom`,
// asked to show from `first` (the scroll state may move it back when the
// document ends inside the window), with the scroll handler at `first`.
ViewGeometry View(int drawW, uint32_t frames, double zoom = 1.0, uint32_t first = 0) {
    // InitialViewGeometry takes the whole client size and subtracts the level column and the
    // scroll band, so adding them here leaves drawW exactly as asked: 300 gives a client 350 wide.
    ViewGeometry g = InitialViewGeometry(drawW + kLevelColumnWidth, kDrawH + kScrollBandHeight);
    UpdateForFrameCount(g, frames);
    g.zoom = zoom;
    // Setting zoom alone does not change visibleFrames, so the count is recomputed for the new
    // zoom before the scroll state uses it; at drawW 300, zoom 0.25 gives 1200 frames.
    g.visibleFrames = VisibleFramesFor(drawW, zoom);
    g.firstVisible = first;
    // This may move firstVisible back when the document ends inside the window: on 1000 frames at
    // zoom 1, a requested 800 becomes 699.
    RecomputeScrollState(g);
    // Assigned after RecomputeScrollState, so the scroll codes start from the requested position
    // even where firstVisible was moved back.
    g.scrollPos = first;
    return g;
}

// The bar's minimum is expected to be 0 in every state checked here.
void ExpectScrollBar(const ViewGeometry& g, uint32_t max, uint32_t pos, bool arrows) {
    EXPECT_EQ(g.scrollBar.min, 0u);
    EXPECT_EQ(g.scrollBar.max, max);
    EXPECT_EQ(g.scrollBar.pos, pos);
    EXPECT_EQ(g.scrollBar.arrowsEnabled, arrows);
}

// From 350 by 215 the level column takes 50 pixels on the left and the scroll band 15 at the
// bottom, leaving a 300 by 200 waveform; at zoom 1 one frame per pixel gives 300 visible frames.
TEST(ViewGeometryMapping, InitialStateFollowsTheClientSize) {
    const ViewGeometry g = InitialViewGeometry(350, 215);
    EXPECT_EQ(g.drawW, 300);
    EXPECT_EQ(g.drawH, 200);
    EXPECT_EQ(g.zoom, 1.0);
    EXPECT_EQ(g.visibleFrames, 300u);
    EXPECT_EQ(g.firstVisible, 0u);
    EXPECT_EQ(g.scrollPos, 0u);
    ExpectScrollBar(g, 0, 0, false);
    EXPECT_EQ(WaveformRect(g), (PixelRect{50, 0, 350, 200}));
    EXPECT_EQ(ScrollBandRect(g), (PixelRect{0, 200, 350, 215}));
    EXPECT_EQ(LevelColumnRect(g), (PixelRect{0, 0, 50, 200}));
}

// Below zoom 1 a column is one pixel holding 1/zoom frames; from zoom 1 up it holds one frame and
// is zoom pixels wide, e.g. 0.25 gives 4 frames per pixel, 8.0 gives 8 pixels per frame.
TEST(ViewGeometryMapping, ColumnWidthAndFramesPerColumn) {
    const std::vector<std::tuple<double, int, uint32_t>> cases = {
        {0.125, 1, 8}, {0.25, 1, 4}, {0.5, 1, 2}, {1.0, 1, 1}, {2.0, 2, 1}, {8.0, 8, 1},
    };
    for (const auto& [zoom, width, perColumn] : cases) {
        SCOPED_TRACE(zoom);
        const ViewGeometry g = View(300, 10000, zoom);
        EXPECT_EQ(ColumnWidth(g), width);
        EXPECT_EQ(FramesPerColumn(g), perColumn);
    }
}

// Showing from frame 100: at zoom 4 frame 174 is 74 columns of 4 pixels in, 50 + 296 = 346; at
// 0.25 frame 1299 is (1299 - 100) / 4 = 299 columns in, x 349.
TEST(ViewGeometryMapping, KnownColumnsAtThreeZooms) {
    // (zoom, frame, x of its column)
    const std::vector<std::tuple<double, uint32_t, int>> cases = {
        {1.0, 100, 50},  {1.0, 101, 51},  {1.0, 399, 349},                     //
        {4.0, 100, 50},  {4.0, 101, 54},  {4.0, 174, 346},                     //
        {0.25, 100, 50}, {0.25, 103, 50}, {0.25, 104, 51}, {0.25, 1299, 349},  //
    };
    for (const auto& [zoom, frame, x] : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << zoom << " frame " << frame);
        const ViewGeometry g = View(300, 10000, zoom, 100);
        EXPECT_EQ(FrameToX(g, frame), x);
        // Zoomed out, a pixel reads back the first frame of its four-frame group counted from the
        // first visible frame, so 103 reads 100.
        EXPECT_EQ(XToFrame(g, x), zoom < 1.0 ? 100 + (frame - 100) / 4 * 4 : frame);
    }
}

// Each x in the area must fall inside the column of the frame it reads, and each visible frame
// must map back to its group's first frame.
TEST(ViewGeometryMapping, RoundTripsOverTheWholeArea) {
    for (const double zoom : {0.25, 1.0, 4.0}) {
        SCOPED_TRACE(zoom);
        const ViewGeometry g = View(300, 10000, zoom, 100);
        const int width = ColumnWidth(g);
        const uint32_t group = FramesPerColumn(g);
        // Every pixel reads a frame whose column starts at or just left of it.
        for (int x = 50; x < 350; ++x) {
            const int left = FrameToX(g, XToFrame(g, x));
            ASSERT_LE(left, x) << x;
            ASSERT_GT(left + width, x) << x;
        }
        // Every visible frame reads back as the first frame of its column.
        for (uint32_t f = 100; f < 100 + g.visibleFrames; ++f)
            ASSERT_EQ(XToFrame(g, FrameToX(g, f)), 100 + (f - 100) / group * group) << f;
    }
}

// Pixels past the last frame read the last frame: with 50 frames, x 349 would be frame 299 and
// becomes 49. Pixels left of the area read the first visible frame.
TEST(ViewGeometryMapping, PixelsOutsideTheDocumentAndLeftOfTheArea) {
    ViewGeometry g = View(300, 50, 1.0);
    EXPECT_EQ(XToFrame(g, 349), 49u);  // right of the last frame: the last frame
    EXPECT_EQ(XToFrame(g, 10), 0u);
    g = View(300, 10000, 0.5, 200);
    EXPECT_EQ(XToFrame(g, 49), 200u);  // left of the area: the first visible frame
    // With 0 or 1 frames lastFrame is 0, so every pixel reads frame 0.
    for (const uint32_t frames : {0u, 1u}) {
        SCOPED_TRACE(frames);
        g = View(300, frames);
        EXPECT_EQ(g.lastFrame, 0u);
        EXPECT_EQ(XToFrame(g, 50), 0u);
        EXPECT_EQ(XToFrame(g, 300), 0u);
    }
}

// The visible range runs from firstVisible through firstVisible + visibleFrames inclusive; 1300 is
// the frame drawn in the column at x 350, just past the area.
TEST(ViewGeometryMapping, VisibleRangeIncludesTheColumnPastTheArea) {
    const ViewGeometry g = View(300, 10000, 1.0, 1000);
    EXPECT_FALSE(IsFrameVisible(g, 999));
    EXPECT_TRUE(IsFrameVisible(g, 1000));
    EXPECT_TRUE(IsFrameVisible(g, 1300));
    EXPECT_FALSE(IsFrameVisible(g, 1301));
}

// --- scrolling ---

struct ScrollCase {
    // Scroll handler position the case starts from; View sets scrollPos to it.
    uint32_t pos;
    ScrollCode code;
    // Position passed with the thumb codes; the other codes ignore it in these cases.
    uint32_t thumb;
    // Whether Scroll is expected to report a change.
    bool acts;
    // Expected scrollPos and firstVisible after the scroll; unused when acts is false.
    uint32_t next;
};

void RunScrollCases(double zoom, uint32_t frames, const std::vector<ScrollCase>& cases) {
    for (const ScrollCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << zoom << " from " << c.pos << " code "
                                        << static_cast<int>(c.code) << " thumb " << c.thumb);
        ViewGeometry g = View(300, frames, zoom, c.pos);
        // Pulling firstVisible away from scrollPos shows that Scroll works from scrollPos; a
        // refused scroll must leave this offset value untouched.
        g.firstVisible = c.pos + 3;  // only scrollPos counts as the start
        EXPECT_EQ(Scroll(g, c.code, c.thumb), c.acts);
        if (c.acts) {
            EXPECT_EQ(g.scrollPos, c.next);
            EXPECT_EQ(g.firstVisible, c.next);
            // The bar can be given a position past its maximum, so it is compared with the clamped
            // value.
            EXPECT_EQ(g.scrollBar.pos, std::min(c.next, g.scrollBar.max));
        } else {
            EXPECT_EQ(g.scrollPos, c.pos);
            EXPECT_EQ(g.firstVisible, c.pos + 3);
        }
    }
}

// Two right ends exist: page right and right end stop at lastFrame - visibleFrames (999 - 300 =
// 699) while line right and the thumb reach frames - visibleFrames (700); from 700, page right and
// right end move back to 699. End scroll never acts, and thumb track acts even on its own
// position.
TEST(ViewGeometryScroll, NineCodesAtNormalZoom) {
    // 300 frames fit; lastFrame 999: page right and right end stop at 699,
    // line right and the thumb at 700.
    using enum ScrollCode;
    RunScrollCases(1.0, 1000,
                   {
                       {0, LineLeft, 0, false, 0},         {5, LineLeft, 0, true, 4},
                       {699, LineRight, 0, true, 700},     {700, LineRight, 0, false, 0},
                       {0, PageLeft, 0, false, 0},         {300, PageLeft, 0, true, 0},
                       {301, PageLeft, 0, true, 1},        {0, PageRight, 0, true, 300},
                       {500, PageRight, 0, true, 699},     {699, PageRight, 0, false, 0},
                       {700, PageRight, 0, true, 699},     {0, ThumbPosition, 850, true, 700},
                       {0, ThumbTrack, 123, true, 123},    {123, ThumbTrack, 123, true, 123},
                       {0, LeftEnd, 0, false, 0},          {10, LeftEnd, 0, true, 0},
                       {0, RightEnd, 0, true, 699},        {699, RightEnd, 0, false, 0},
                       {700, RightEnd, 0, true, 699},      {5, EndScroll, 0, false, 0},
                   });
}

// At zoom 0.5 a line is one two-frame column and results snap down to an even frame: 101 + 2 gives
// 102 not 103, page right from 1000 reaches the end 1399 and snaps to 1398, page left from 1001
// gives 401, snapped to 400, and thumb 777 becomes 776.
TEST(ViewGeometryScroll, HalfZoomMovesByWholeColumns) {
    // 600 frames fit; lastFrame 1999: page end 1399, line end 1400.
    using enum ScrollCode;
    RunScrollCases(0.5, 2000,
                   {
                       {100, LineRight, 0, true, 102},     {101, LineRight, 0, true, 102},
                       {1399, LineRight, 0, true, 1400},   {1400, LineRight, 0, false, 0},
                       {100, LineLeft, 0, true, 98},       {1, LineLeft, 0, true, 0},
                       {1000, PageRight, 0, true, 1398},   {1001, PageLeft, 0, true, 400},
                       {0, RightEnd, 0, true, 1398},       {0, ThumbTrack, 777, true, 776},
                   });
}

// Every code that acts, from many start positions and mostly odd thumb values, must land on a
// multiple of the frames per column.
TEST(ViewGeometryScroll, ZoomedOutScrollsOnlyToColumnStarts) {
    for (const auto& [zoom, group] : {std::pair{0.5, 2u}, std::pair{0.25, 4u}}) {
        for (uint32_t pos = 0; pos < 1500; pos += 7) {
            for (int code = 0; code <= 8; ++code) {
                ViewGeometry g = View(300, 2000, zoom, pos);
                if (!Scroll(g, static_cast<ScrollCode>(code), pos * 3 + 1)) continue;
                ASSERT_EQ(g.firstVisible % group, 0u) << "zoom " << zoom << " from " << pos << " code " << code;
            }
        }
    }
}

// With 100 frames and 300 fitting, each of the nine codes leaves the view at frame 0, whether or
// not it reports a change.
TEST(ViewGeometryScroll, DocumentShorterThanTheWindowNeverScrollsPastFrameZero) {
    ViewGeometry g = View(300, 100);
    for (int code = 0; code <= 8; ++code) {
        Scroll(g, static_cast<ScrollCode>(code), 50);
        EXPECT_EQ(g.firstVisible, 0u) << code;
    }
}

// --- scroll state after size and document changes ---

TEST(ViewGeometryScrollState, DocumentUpdates) {
    // One document change: the new frame count, where the view showed from before, and the
    // expected start, bar maximum, arrows and zoom-out state after it.
    struct Case {
        uint32_t frames;
        uint32_t firstBefore;
        uint32_t first;
        uint32_t max;
        bool arrows;
        bool zoomOutDisabled;
    };
    // 300 frames fit.
    const std::vector<Case> cases = {
        {1000, 0, 0, 700, true, false},
        {1000, 650, 650, 700, true, false},
        {1000, 800, 699, 700, true, false},  // the document ends inside: back to lastFrame - 300
        {302, 0, 0, 2, true, false},
        {301, 0, 0, 1, true, true},  // lastFrame 300: scrolls by one, but zoom out is off
        {300, 100, 0, 0, false, true},
        {1, 0, 0, 0, false, true},
        {0, 5, 0, 0, false, true},
    };
    // The bar maximum is frames - visibleFrames when positive (1000 gives 700, 302 gives 2); zoom
    // out is disabled once visibleFrames reaches lastFrame, so 301 frames still scroll by one with
    // zoom out off.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames from " << c.firstBefore);
        // The view starts on 10000 frames so every firstBefore is a valid start before the count
        // shrinks.
        ViewGeometry g = View(300, 10000, 1.0, c.firstBefore);
        // An arbitrary scrollPos, to show that a frame count change leaves it alone.
        g.scrollPos = 123;
        UpdateForFrameCount(g, c.frames);
        EXPECT_EQ(g.firstVisible, c.first);
        // With the arrows off the bar position is expected at 0.
        ExpectScrollBar(g, c.max, c.arrows ? c.first : 0, c.arrows);
        EXPECT_EQ(g.zoomOutDisabled, c.zoomOutDisabled);
        EXPECT_FALSE(g.zoomInDisabled);
        EXPECT_EQ(g.scrollPos, 123u);  // only the scroll codes and zoom in set it
    }
}

// Widening to 400 pixels shows 400 frames, so a start of 650 would run past lastFrame 999 and
// moves back to 599, with bar maximum 1000 - 400 = 600.
TEST(ViewGeometryScrollState, ResizeRecomputesEverything) {
    ViewGeometry g = View(300, 1000, 1.0, 650);
    ResizeView(g, 450, 215);
    EXPECT_EQ(g.drawW, 400);
    EXPECT_EQ(g.drawH, 200);
    EXPECT_EQ(g.visibleFrames, 400u);
    EXPECT_EQ(g.firstVisible, 599u);
    ExpectScrollBar(g, 600, 599, true);
    EXPECT_EQ(g.scrollPos, 650u);
    EXPECT_EQ(ScrollBandRect(g), (PixelRect{0, 200, 450, 215}));
    EXPECT_FALSE(g.zoomInDisabled);
    EXPECT_FALSE(g.zoomOutDisabled);

    // A 19-pixel area holds 19 frames at zoom 1, fewer than 20, which disables zoom in.
    ResizeView(g, 69, 215);  // 19 frames fit
    EXPECT_EQ(g.visibleFrames, 19u);
    EXPECT_TRUE(g.zoomInDisabled);

    // The zoom is set directly; ResizeView computes visibleFrames from it: 1050 pixels at 0.5 hold
    // 2100 frames, more than the document, so the view returns to 0 and zoom out is disabled.
    g.zoom = 0.5;
    ResizeView(g, 1100, 215);  // 2100 frames fit
    EXPECT_EQ(g.visibleFrames, 2100u);
    EXPECT_EQ(g.firstVisible, 0u);
    ExpectScrollBar(g, 0, 0, false);
    EXPECT_TRUE(g.zoomOutDisabled);

    // A client narrower than the level column gives a negative drawW and no visible frames, which
    // also disables zoom in.
    ResizeView(g, 30, 10);  // narrower than the level column
    EXPECT_EQ(g.drawW, -20);
    EXPECT_EQ(g.visibleFrames, 0u);
    EXPECT_TRUE(g.zoomInDisabled);
}

// --- zoom ---

TEST(ViewGeometryZoom, ZoomInStopsOnceFewerThanTwentyFramesFit) {
    // On a 100-pixel area each step doubles the zoom: 50, 25, then 12 frames; 12 is under 20, so
    // that step sets zoomInDisabled and the next ZoomIn reports nothing.
    ViewGeometry g = View(100, 10000);
    std::vector<std::pair<uint32_t, bool>> steps;
    while (ZoomIn(g, true, 0, 0)) steps.push_back({g.visibleFrames, g.zoomInDisabled});
    EXPECT_EQ(steps, (std::vector<std::pair<uint32_t, bool>>{{50, false}, {25, false}, {12, true}}));
    EXPECT_EQ(g.zoom, 8.0);
}

// Stopped, the view goes to ten frames before the selection start when the start is above 10, else
// to the start itself; playing, it goes to the playhead with no margin. Either way the start is
// kept only if it plus 150 stays below lastFrame 9999: 9848 + 150 = 9998 passes, 9849 + 150 = 9999
// leaves the view at 5000.
TEST(ViewGeometryZoom, ZoomInBringsTheSelectionOrThePlayheadIntoView) {
    struct Case {
        bool stopped;
        uint32_t selStart;
        uint32_t playhead;
        uint32_t first;
    };
    // 300 pixels, lastFrame 9999, showing from 5000; after the step 150
    // frames fit.
    const std::vector<Case> cases = {
        {true, 500, 0, 490},     // ten frames before the selection
        {true, 7, 0, 7},         // near the start: the selection at the edge
        {true, 10, 0, 10},       //
        {true, 11, 0, 1},        //
        {true, 9858, 0, 9848},   // 9848 + 150 < 9999
        {true, 9859, 0, 5000},   // would reach the end: unchanged
        {false, 500, 4000, 4000},
        {false, 500, 9848, 9848},
        {false, 500, 9849, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.stopped ? "stopped" : "playing") << " sel " << c.selStart
                                        << " playhead " << c.playhead);
        ViewGeometry g = View(300, 10000, 1.0, 5000);
        ASSERT_TRUE(ZoomIn(g, c.stopped, c.selStart, c.playhead));
        EXPECT_EQ(g.zoom, 2.0);
        EXPECT_EQ(g.visibleFrames, 150u);
        EXPECT_EQ(g.firstVisible, c.first);
        EXPECT_EQ(g.scrollPos, c.first);
        // The bar maximum after the step is 10000 - 150 = 9850.
        ExpectScrollBar(g, 9850, c.first, true);
    }
}

TEST(ViewGeometryZoom, ZoomInWithEverythingStillVisibleOnlyDisablesTheArrows) {
    // At zoom 0.5, 600 frames fit over a lastFrame of 100; after zooming in 300 still cover it, so
    // the arrows set on here must be switched off and zoom out stays disabled.
    ViewGeometry g = View(300, 101, 0.5);  // lastFrame 100; 600 frames fit
    g.scrollBar.arrowsEnabled = true;
    ASSERT_TRUE(ZoomIn(g, true, 50, 0));
    EXPECT_EQ(g.visibleFrames, 300u);
    EXPECT_EQ(g.firstVisible, 0u);
    EXPECT_FALSE(g.scrollBar.arrowsEnabled);
    EXPECT_TRUE(g.zoomOutDisabled);
}

// The doubled window of 800 frames from 300 would pass lastFrame 999, and 300 is within the new
// width, so the view shows from 0 with bar maximum 1000 - 800 = 200; scrollPos keeps 300.
TEST(ViewGeometryZoom, ZoomOutShowsFromZeroWhenTheFirstVisibleFrameIsWithinTheNewWidth) {
    // 1000 frames, 800 fit after the step, showing from 300.
    ViewGeometry g = View(400, 1000, 1.0, 300);
    ASSERT_TRUE(ZoomOut(g));
    EXPECT_EQ(g.zoom, 0.5);
    EXPECT_EQ(g.visibleFrames, 800u);
    EXPECT_EQ(g.firstVisible, 0u);
    ExpectScrollBar(g, 200, 0, true);
    EXPECT_FALSE(g.zoomOutDisabled);
    EXPECT_EQ(g.scrollPos, 300u);  // not changed by zooming out
}

// With 600 frames fitting after the step, every start here would run past lastFrame 999; starts
// above 600 show the end from 999 - 600 = 399, starts at or below 600 show from 0.
TEST(ViewGeometryZoom, ZoomOutComparesWithTheFirstVisibleFrame) {
    // 300 pixels, lastFrame 999: after the step 600 frames fit.  From 699
    // the view keeps the end in view; from 500 it falls back to frame 0.
    const std::vector<std::pair<uint32_t, uint32_t>> cases = {{699, 399}, {601, 399}, {600, 0}, {500, 0}};
    for (const auto& [before, after] : cases) {
        SCOPED_TRACE(before);
        ViewGeometry g = View(300, 1000, 1.0, before);
        ASSERT_TRUE(ZoomOut(g));
        EXPECT_EQ(g.firstVisible, after);
        ExpectScrollBar(g, 400, after, true);
    }
}

// From 100, the 600 frames that now fit end well before lastFrame 9999, so the start stays; the
// bar maximum is 10000 - 600 = 9400, and zooming out clears the zoomInDisabled set here.
TEST(ViewGeometryZoom, ZoomOutWithRoomToTheRightKeepsThePlaceAndAllowsZoomingIn) {
    ViewGeometry g = View(300, 10000, 1.0, 100);
    g.zoomInDisabled = true;
    ASSERT_TRUE(ZoomOut(g));
    EXPECT_EQ(g.firstVisible, 100u);
    ExpectScrollBar(g, 9400, 100, true);
    EXPECT_FALSE(g.zoomInDisabled);
}

// At 300 pixels, 600 then 1200 frames fit; the second step covers lastFrame 999, disabling zoom
// out, and a third is refused with the zoom left at 0.25. With 0 or 1 frames, zoom 1 already
// covers lastFrame 0, so even the first ZoomOut is refused.
TEST(ViewGeometryZoom, ZoomOutStopsOnceAllFramesFit) {
    ViewGeometry g = View(300, 1000);
    ASSERT_TRUE(ZoomOut(g));  // 600 fit
    EXPECT_FALSE(g.zoomOutDisabled);
    ASSERT_TRUE(ZoomOut(g));  // 1200 fit
    EXPECT_TRUE(g.zoomOutDisabled);
    EXPECT_EQ(g.firstVisible, 0u);
    ExpectScrollBar(g, 0, 0, false);
    EXPECT_FALSE(ZoomOut(g));
    EXPECT_EQ(g.zoom, 0.25);

    for (const uint32_t frames : {0u, 1u}) {
        ViewGeometry tiny = View(300, frames);
        EXPECT_FALSE(ZoomOut(tiny)) << frames;
        EXPECT_EQ(tiny.zoom, 1.0);
    }
}

// Back at zoom 1, 300 frames fit from 800, well inside 10000 frames, so the start stays and both
// zoom directions are enabled again.
TEST(ViewGeometryZoom, ZoomNormal) {
    ViewGeometry g = View(300, 10000, 0.25, 800);
    g.zoomInDisabled = g.zoomOutDisabled = true;
    ZoomNormal(g);
    EXPECT_EQ(g.zoom, 1.0);
    EXPECT_EQ(g.visibleFrames, 300u);
    EXPECT_EQ(g.firstVisible, 800u);
    ExpectScrollBar(g, 9700, 800, true);
    EXPECT_FALSE(g.zoomInDisabled);
    EXPECT_FALSE(g.zoomOutDisabled);

    // With 201 frames, the 300 that fit at zoom 1 cover lastFrame 200, so the view returns to 0
    // and zoom out is disabled.
    g = View(300, 201, 4.0, 150);
    ZoomNormal(g);
    EXPECT_EQ(g.firstVisible, 0u);
    ExpectScrollBar(g, 0, 0, false);
    EXPECT_TRUE(g.zoomOutDisabled);
}

// --- the playhead ---

TEST(ViewGeometryPlayhead, PlaybackPagesRightEveryFifthFrameBeyondTheView) {
    // At zoom 1, 300 frames fit and lastFrame is 9999.
    ViewGeometry g = View(300, 10000);
    uint32_t playhead = 0;
    std::vector<std::pair<uint32_t, uint32_t>> pages;  // (playhead, first visible frame)
    for (int i = 0; i < 10050; ++i) {
        // MovePlayhead limits the new position to lastFrame, so the 50 steps past the end leave
        // the playhead at 9999.
        MovePlayhead(g, playhead, playhead + 1);
        // Each page comes five frames after the page start: the playhead at 305 moves the view to
        // 300, at 605 to 600, up to 9605 to 9600; at 9905 the view stops at 9999 - 300 = 9699.
        if (FollowPlayhead(g, playhead)) pages.push_back({playhead, g.firstVisible});
    }
    EXPECT_EQ(playhead, 9999u);
    std::vector<std::pair<uint32_t, uint32_t>> expected;
    for (uint32_t k = 1; k <= 32; ++k) expected.push_back({300 * k + 5, 300 * k});
    expected.push_back({9905, 9699});  // page right stops at lastFrame - visibleFrames
    EXPECT_EQ(pages, expected);
}

// From 5000 with 300 visible, 5300 is still visible and 5301, just outside, does not page yet; at
// 5305 the view pages to 5300.
TEST(ViewGeometryPlayhead, FollowingLeavesAViewThatShowsThePlayhead) {
    ViewGeometry g = View(300, 10000, 1.0, 5000);
    EXPECT_FALSE(FollowPlayhead(g, 5300));
    EXPECT_FALSE(FollowPlayhead(g, 5301));
    EXPECT_TRUE(FollowPlayhead(g, 5305));
    EXPECT_EQ(g.firstVisible, 5300u);
}

// redraw is the old playhead's frame as a half-open range when it was visible, snapped to its
// column's first frame; rect is the new playhead's column when it is visible. At zoom 0.25, 1110
// is (1110 - 1000) / 4 = 27 columns in, x 77; at zoom 4, 1010 is 10 columns of 4 pixels in, x 90
// to 94.
TEST(ViewGeometryPlayhead, RepaintAfterAMove) {
    struct Case {
        double zoom;
        uint32_t from;
        uint32_t to;
        std::optional<std::pair<uint32_t, uint32_t>> redraw;
        std::optional<PixelRect> rect;
        uint32_t playhead;
    };
    using Frames = std::pair<uint32_t, uint32_t>;
    // lastFrame 9999, showing from 1000, 300 pixels wide.
    const std::vector<Case> cases = {
        {1.0, 1100, 1200, Frames{1100, 1101}, PixelRect{250, 0, 251, kDrawH}, 1200},
        {1.0, 1300, 1200, Frames{1300, 1301}, PixelRect{250, 0, 251, kDrawH}, 1200},  // the edge column counts
        {1.0, 500, 1200, std::nullopt, PixelRect{250, 0, 251, kDrawH}, 1200},  // old one not visible
        {1.0, 1100, 2000, Frames{1100, 1101}, std::nullopt, 2000},  // new one not visible
        {1.0, 1100, 1100, std::nullopt, PixelRect{150, 0, 151, kDrawH}, 1100},  // not moved: only painted
        {1.0, 1100, 20000, Frames{1100, 1101}, std::nullopt, 9999},  // limited to lastFrame
        {0.25, 1103, 1110, Frames{1100, 1101}, PixelRect{77, 0, 78, kDrawH}, 1110},  // old snapped to its column
        {4.0, 1001, 1010, Frames{1001, 1002}, PixelRect{90, 0, 94, kDrawH}, 1010},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " " << c.from << " -> " << c.to);
        const ViewGeometry g = View(300, 10000, c.zoom, 1000);
        uint32_t playhead = c.from;
        const PlayheadRepaint r = MovePlayhead(g, playhead, c.to);
        EXPECT_EQ(playhead, c.playhead);
        EXPECT_EQ(r.playhead, c.playhead);
        EXPECT_EQ(r.redrawFrames, c.redraw);
        EXPECT_EQ(r.playheadRect, c.rect);
        // In these cases a frame is reported for every playhead but the last frame.
        EXPECT_EQ(r.reportFrame, c.playhead < 9999);
    }
}

// --- painting ---

std::vector<std::pair<uint32_t, int>> Columns(const FramePaint& p) {
    std::vector<std::pair<uint32_t, int>> columns;
    // Collects each (frame, x) pair in the order ForEachColumn visits them.
    p.ForEachColumn([&](uint32_t f, int x) { columns.push_back({f, x}); });
    return columns;
}

TEST(ViewGeometryPaint, ZoomedOutReadsOnlyTheFirstFrameOfEachColumn) {
    // 300 one-pixel columns of four frames from 1000, plus the column past the area at 2200, give
    // 301 columns; the document goes on past the view, so nothing is cleared.
    const ViewGeometry g = View(300, 10000, 0.25, 1000);  // 1200 frames fit
    const FramePaint p = PlanViewPaint(g);
    const auto columns = Columns(p);
    ASSERT_EQ(columns.size(), 301u);  // 1000, 1004, ..., 2200
    EXPECT_EQ(columns[0], (std::pair<uint32_t, int>{1000, 50}));
    EXPECT_EQ(columns[1], (std::pair<uint32_t, int>{1004, 51}));
    EXPECT_EQ(columns.back(), (std::pair<uint32_t, int>{2200, 350}));
    EXPECT_EQ(p.columnWidth, 1);
    EXPECT_EQ(p.height, kDrawH);
    EXPECT_FALSE(p.clearFromX);
}

TEST(ViewGeometryPaint, ShortDocumentClearsTheRestOfTheStrip) {
    // 100 frames end inside the 300-pixel area: at zoom 1 the last frame sits at 149 and clearing
    // starts at 150; at zoom 2 it sits at 248, two pixels wide, so clearing starts at 250.
    const std::vector<std::tuple<double, int, int>> cases = {{1.0, 1, 150}, {2.0, 2, 250}};
    for (const auto& [zoom, width, clearFrom] : cases) {
        SCOPED_TRACE(zoom);
        const ViewGeometry g = View(300, 100, zoom);
        const FramePaint p = PlanViewPaint(g);
        const auto columns = Columns(p);
        ASSERT_EQ(columns.size(), 100u);
        EXPECT_EQ(columns.back(), (std::pair<uint32_t, int>{99, 50 + 99 * width}));
        EXPECT_EQ(p.clearFromX, clearFrom);
        EXPECT_EQ(p.rightX, 350);
    }
}

// With 0 or 1 frames no column is read and the whole area from the level column's edge to the
// right edge is cleared.
TEST(ViewGeometryPaint, EmptyAndOneFrameDocumentsDrawOnlyBackground) {
    for (const uint32_t frames : {0u, 1u}) {
        SCOPED_TRACE(frames);
        const FramePaint p = PlanViewPaint(View(300, frames));
        EXPECT_TRUE(Columns(p).empty());
        EXPECT_EQ(p.clearFromX, 50);
        EXPECT_EQ(p.rightX, 350);
    }
}

// Requested ranges are cut to the visible range and to lastFrame: 400 to 502 starts at the first
// visible frame 500, and 998 to 1200 stops at 999.
TEST(ViewGeometryPaint, PartialPaintsAreLimitedToTheViewAndTheDocument) {
    const ViewGeometry g = View(300, 1000, 1.0, 500);
    EXPECT_EQ(Columns(PlanFramePaint(g, 400, 502, false)),
              (std::vector<std::pair<uint32_t, int>>{{500, 50}, {501, 51}, {502, 52}}));
    EXPECT_EQ(Columns(PlanFramePaint(g, 998, 1200, false)),
              (std::vector<std::pair<uint32_t, int>>{{998, 548}, {999, 549}}));
}

// The second argument doubles the height to 200 and the column width from 2 to 4 at zoom 2; frame
// 1 still starts from x 50, at 54.
TEST(ViewGeometryPaint, PaperDoublesHeightAndColumnWidth) {
    const ViewGeometry g = View(300, 1000, 2.0, 0);
    const FramePaint p = PlanViewPaint(g, true);
    EXPECT_EQ(p.height, 2 * kDrawH);
    EXPECT_EQ(p.columnWidth, 4);
    EXPECT_EQ(Columns(p)[1], (std::pair<uint32_t, int>{1, 54}));
}

// With range 130 to 220 and height 90, each level step is one pixel: 175 is 45 steps up, top 45. A
// word at or below 130 leaves the top at the bottom, one above 220 gives a negative top, and with
// the high bit set the bar is the same but cutEdge is reported.
TEST(ViewGeometryPaint, BarTops) {
    const LevelRange levels;  // 130..220
    // (level word, paint height, top, cut edge)
    const std::vector<std::tuple<uint16_t, int, int, bool>> cases = {
        {175, 90, 45, false},  {130, 90, 90, false},  {100, 90, 90, false},  // at or below low: no bar
        {220, 90, 0, false},   {250, 90, -30, false},                         // above high: clipped by the window
        {0x8000 | 175, 90, 45, true},                                         // cut edge: same bar
        {131, 256, 253, false},                                               // 256 - 2.84 truncated
    };
    // At height 256 one step above the low level is 256 / 90 = 2.84 pixels, giving top 253.
    for (const auto& [word, height, top, cut] : cases) {
        SCOPED_TRACE(testing::Message() << "word " << word << " height " << height);
        const FrameBar bar = BarFor(word, levels, height);
        EXPECT_EQ(bar.top, top);
        EXPECT_EQ(bar.cutEdge, cut);
    }
}

}  // namespace
}  // namespace miravel
