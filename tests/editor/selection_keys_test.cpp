// The waveform's keys and wheel without a display: extending a selection
// within the document, one second's worth of frames next to a frame, wheel
// notches adding up, and the view the wheel scrolls and zooms: a zoom
// around the pointer keeps the frame under the pointer there (to its
// column's group when zoomed out) at every zoom level and pointer column,
// except where the document's ends stop the view.
#include <gtest/gtest.h>

#include <cstdint>

#include "editor/selection_keys.h"
#include "editor/view_geometry.h"
#include "tests/document/document_fixture.h"

namespace miravel {
namespace {

TEST(SelectionKeys, ExtendWithinTheDocument) {
    struct Case {
        FrameSpan in;
        bool right;
        uint32_t frames;
        FrameSpan out;
    };
    const Case cases[] = {
        {{10, 20}, false, 1, {9, 20}},   {{10, 20}, true, 1, {10, 21}},   {{0, 20}, false, 1, {0, 20}},
        {{10, 99}, true, 1, {10, 99}},   {{10, 20}, false, 38, {0, 20}},  {{10, 20}, true, 38, {10, 58}},
        {{50, 60}, true, 100, {50, 99}}, {{5, 5}, true, 0, {5, 5}},
        {{10, 0xFFFFFFF0u}, true, 100, {10, 0xFFFFFFF0u}},  // no wrap past the largest frame number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.in.first << "-" << c.in.last << (c.right ? " right " : " left ")
                                        << c.frames);
        const FrameSpan out = c.right ? ExtendSelectionRight(c.in, c.frames, 99) : ExtendSelectionLeft(c.in, c.frames);
        EXPECT_EQ(out, c.out);
    }
}

// Frames of 26.12 ms (44.1 kHz), and a second source of 24 ms frames
// (48 kHz) pasted after them: the second is counted in the frames it crosses.
TEST(SelectionKeys, OneSecondOfFrames) {
    Source a(100, "a.mp3");
    TestDocument doc;
    doc.Add(a, 0, 99);
    EXPECT_EQ(FramesInOneSecond(doc, 50, true), 38u);
    EXPECT_EQ(FramesInOneSecond(doc, 50, false), 38u);
    EXPECT_EQ(FramesInOneSecond(doc, 90, true), 9u) << "as many as there are";
    EXPECT_EQ(FramesInOneSecond(doc, 10, false), 10u);
    EXPECT_EQ(FramesInOneSecond(doc, 99, true), 0u) << "none after the last frame";
    EXPECT_EQ(FramesInOneSecond(doc, 0, false), 0u);
    EXPECT_EQ(FramesInOneSecond(doc, 100, true), 0u);
    // Each count is the most that fit: one more frame plays longer than a second.
    for (uint32_t from : {0u, 20u, 45u, 55u}) {  // each with more than a second after it
        const uint32_t n = FramesInOneSecond(doc, from, true);
        EXPECT_LE(doc.FrameToMs(from + 1 + n) - doc.FrameToMs(from + 1), 1000) << from;
        EXPECT_GT(doc.FrameToMs(from + 2 + n) - doc.FrameToMs(from + 1), 1000) << from;
    }
    TestDocument empty;
    EXPECT_EQ(FramesInOneSecond(empty, 0, true), 0u);
}

TEST(SelectionKeys, WheelNotchesAddUp) {
    struct Step {
        int rotation, delta, notches, rest;
    };
    // One run through the steps, the rest carried from each to the next.
    const Step steps[] = {{120, 120, 1, 0},  {-240, 120, -2, 0}, {40, 120, 0, 40}, {40, 120, 0, 80},
                          {50, 120, 1, 10},  {-30, 120, 0, -20}, {-100, 120, -1, 0}, {360, 120, 3, 0},
                          {120, 0, 0, 0}};
    int rest = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.rotation);
        EXPECT_EQ(TakeWheelNotches(rest, s.rotation, s.delta), s.notches);
        EXPECT_EQ(rest, s.rest);
    }
}

// A 200-column waveform over 10,000 frames.
ViewGeometry WideView() {
    ViewGeometry g = InitialViewGeometry(50 + 200, 15 + 100);
    UpdateForFrameCount(g, 10000);
    return g;
}

TEST(SelectionKeys, WheelScrollsByATenthOfTheWindow) {
    ViewGeometry g = WideView();
    int rest = 0;
    WheelInput down{-120, 120, false, false, 100};
    EXPECT_TRUE(ApplyWheel(g, rest, down));
    EXPECT_EQ(g.firstVisible, 20u) << "down scrolls toward the end";
    WheelInput right{240, 120, true, false, 100};
    EXPECT_TRUE(ApplyWheel(g, rest, right));
    EXPECT_EQ(g.firstVisible, 60u) << "a sideways wheel to the right too";
    WheelInput up{120 * 10, 120, false, false, 100};
    EXPECT_TRUE(ApplyWheel(g, rest, up));
    EXPECT_EQ(g.firstVisible, 0u) << "stops at the start";
    EXPECT_FALSE(ApplyWheel(g, rest, up)) << "nothing further to scroll";
    EXPECT_EQ(g.scrollPos, 0u);
    ASSERT_TRUE(Scroll(g, ScrollCode::RightEnd));
    EXPECT_TRUE(ApplyWheel(g, rest, WheelInput{-120 * 50, 120, false, false, 0}));
    EXPECT_EQ(g.firstVisible, 9800u) << "stops where the last frame shows whole";
    EXPECT_EQ(g.scrollBar.pos, 9800u);
    EXPECT_FALSE(ApplyWheel(g, rest, down));
    WheelInput half{-60, 120, false, false, 0};
    EXPECT_FALSE(ApplyWheel(g, rest, half)) << "half a notch waits for the other half";
    // A document that fits the window does not scroll.
    ViewGeometry small = InitialViewGeometry(50 + 200, 15 + 100);
    UpdateForFrameCount(small, 150);
    EXPECT_FALSE(ApplyWheel(small, rest, down));
    EXPECT_EQ(small.firstVisible, 0u);
}

TEST(SelectionKeys, CtrlWheelZoomsAroundThePointer) {
    // Zoom levels from 1/8 to 8 pixels per frame, the view scrolled to
    // several places, the pointer at several columns.
    for (int zoomSteps = -3; zoomSteps <= 3; ++zoomSteps) {
        for (uint32_t start : {0u, 1234u, 5000u, 9990u}) {
            for (int column : {0, 1, 57, 100, 199}) {
                for (bool in : {true, false}) {
                    ViewGeometry g = WideView();
                    for (int i = 0; i < zoomSteps; ++i) ASSERT_TRUE(ZoomIn(g, true, 0, 0));
                    for (int i = 0; i > zoomSteps; --i) ASSERT_TRUE(ZoomOut(g));
                    Scroll(g, ScrollCode::ThumbPosition, start);
                    const int x = kLevelColumnWidth + column;
                    const uint32_t under = XToFrame(g, x);
                    const double before = g.zoom;
                    int rest = 0;
                    SCOPED_TRACE(::testing::Message() << "zoom " << g.zoom << " from " << g.firstVisible << " column "
                                                    << column << (in ? " in" : " out"));
                    ASSERT_TRUE(ApplyWheel(g, rest, WheelInput{in ? 120 : -120, 120, false, true, x}));
                    EXPECT_EQ(g.zoom, in ? before * 2 : before / 2);
                    EXPECT_EQ(g.visibleFrames, VisibleFramesFor(200, g.zoom));
                    EXPECT_EQ(g.scrollPos, g.firstVisible);
                    EXPECT_EQ(g.scrollBar.pos, g.firstVisible);
                    EXPECT_LE(uint64_t{g.firstVisible} + g.visibleFrames, 10000u) << "never past the end";
                    const uint32_t now = XToFrame(g, x);
                    // The view's start and end may stop it; otherwise the
                    // frame (or its column's group) stays under the pointer.
                    const bool stopped = g.firstVisible == 0 || uint64_t{g.firstVisible} + g.visibleFrames >= 9999;
                    if (!stopped) {
                        EXPECT_EQ(ColumnStart(g, now), ColumnStart(g, under)) << under << " became " << now;
                    } else {
                        EXPECT_LE(now > under ? now - under : under - now, g.visibleFrames);
                    }
                }
            }
        }
    }
}

TEST(SelectionKeys, ZoomAroundThePointerKeepsToTheLimits) {
    ViewGeometry g = WideView();
    int rest = 0;
    // In until fewer than 20 frames fit: 200 columns, 16 pixels a frame is
    // 12 frames.
    int zooms = 0;
    while (ApplyWheel(g, rest, WheelInput{120, 120, false, true, 150})) ++zooms;
    EXPECT_EQ(zooms, 4);
    EXPECT_EQ(g.zoom, 16.0);
    EXPECT_TRUE(g.zoomInDisabled);
    // Out until the whole document fits: then at frame 0, no scrolling.
    zooms = 0;
    while (ApplyWheel(g, rest, WheelInput{-120, 120, false, true, 150})) ++zooms;
    EXPECT_TRUE(g.zoomOutDisabled);
    EXPECT_GE(g.visibleFrames, 9999u);
    EXPECT_EQ(g.firstVisible, 0u);
    EXPECT_FALSE(g.scrollBar.arrowsEnabled);
}

TEST(SelectionKeys, AFrameBroughtIntoView) {
    struct Case {
        uint32_t firstVisible, frame;
        bool scrolls;
        uint32_t after;
    };
    const Case cases[] = {
        {1000, 1000, false, 1000}, {1000, 1199, false, 1000}, {1000, 1200, true, 1001}, {1000, 999, true, 999},
        {1000, 0, true, 0},        {1000, 9999, true, 9800},  {1000, 20000, true, 9800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        ViewGeometry g = WideView();
        ASSERT_TRUE(Scroll(g, ScrollCode::ThumbPosition, c.firstVisible));
        EXPECT_EQ(ScrollFrameIntoView(g, c.frame), c.scrolls);
        EXPECT_EQ(g.firstVisible, c.after);
        EXPECT_EQ(g.scrollBar.pos, c.after);
    }
    ViewGeometry fits = InitialViewGeometry(50 + 200, 15 + 100);
    UpdateForFrameCount(fits, 100);
    EXPECT_FALSE(ScrollFrameIntoView(fits, 99));
}

}  // namespace
}  // namespace miravel
