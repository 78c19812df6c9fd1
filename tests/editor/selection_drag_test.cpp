// The waveform view's mouse rules: selecting with the left button (a new
// selection, taking an edge of the existing one, dragging across the
// anchor, the edges of the waveform area), placing the playhead with the
// right button and when it is refused, and what each event asks the window
// to do, down to restarting a looping play after a new selection.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "editor/selection_drag.h"

namespace miravel {
namespace {

constexpr int kDrawH = 100;

// 300 pixels wide at one pixel per frame: frame f is at x = 50 + f - first.
ViewGeometry View(uint32_t frames = 1000, uint32_t first = 0) {
    ViewGeometry g = InitialViewGeometry(350, kDrawH + kScrollBandHeight);
    UpdateForFrameCount(g, frames);
    g.firstVisible = first;
    return g;
}

int X(uint32_t frame, uint32_t first = 0) { return 50 + static_cast<int>(frame - first); }

SelectionDrag Selected(uint32_t start, uint32_t end) {
    SelectionDrag s;
    s.selStart = start;
    s.selEnd = end;
    s.playhead = 400;
    return s;
}

const MouseContext kStopped{};

TEST(SelectionDrag, PressOutsideStartsAOneFrameSelection) {
    const ViewGeometry g = View();
    SelectionDrag s = Selected(10, 20);
    const MouseOutcome out = LeftButtonDown(s, g, X(50), 40);
    EXPECT_EQ(s.selStart, 50u);
    EXPECT_EQ(s.selEnd, 50u);
    EXPECT_EQ(s.anchor, 50u);
    EXPECT_EQ(s.dragMode, DragMode::FromAnchor);
    EXPECT_TRUE(s.capture);
    EXPECT_TRUE(out.captureMouse);
    EXPECT_TRUE(out.selectionChanged);
    EXPECT_TRUE(out.repaintWaveform);
    EXPECT_FALSE(out.repaintVisibleFrames);
    EXPECT_FALSE(out.playheadMoved);
}

TEST(SelectionDrag, PressBelowTheWaveformAreaIsIgnored) {
    const ViewGeometry g = View();
    SelectionDrag s = Selected(10, 20);
    EXPECT_TRUE(LeftButtonDown(s, g, X(50), kDrawH + 1).Nothing());
    EXPECT_FALSE(s.capture);
    EXPECT_EQ(s.selStart, 10u);
    EXPECT_FALSE(LeftButtonDown(s, g, X(50), kDrawH).Nothing());  // the last row still counts
    EXPECT_EQ(s.selStart, 50u);
}

TEST(SelectionDrag, PressAndReleaseInsideKeepsTheSelection) {
    const ViewGeometry g = View();
    for (const uint32_t at : {10u, 15u, 20u}) {
        SCOPED_TRACE(at);
        SelectionDrag s = Selected(10, 20);
        const MouseOutcome down = LeftButtonDown(s, g, X(at), 40);
        EXPECT_TRUE(down.captureMouse);
        EXPECT_FALSE(down.repaintWaveform);
        EXPECT_EQ(s.dragMode, DragMode::InsideSelection);
        const MouseOutcome up = LeftButtonUp(s, g, kStopped, X(at), 40, false);
        EXPECT_EQ(s.selStart, 10u);
        EXPECT_EQ(s.selEnd, 20u);
        EXPECT_FALSE(s.capture);
        EXPECT_TRUE(up.releaseMouse);
        EXPECT_TRUE(up.repaintPlayhead);
        EXPECT_FALSE(up.repaintVisibleFrames);
        EXPECT_FALSE(up.replayLastMode);
    }
}

TEST(SelectionDrag, FirstMoveAfterAPressInsideTakesOneEdge) {
    struct Case {
        uint32_t moveTo;
        uint32_t start;
        uint32_t end;
        uint32_t anchor;
        DragMode mode;
    };
    const std::vector<Case> cases = {
        {5, 5, 20, 20, DragMode::FromAnchor},         // before: only the start moves
        {10, 10, 20, 20, DragMode::FromAnchor},       // onto the start: the start is taken
        {25, 10, 25, 10, DragMode::FromAnchor},       // past the end: only the end moves
        {20, 10, 20, 10, DragMode::FromAnchor},       // onto the end
        {12, 10, 20, 0, DragMode::InsideSelection},  // strictly inside: nothing yet
    };
    const ViewGeometry g = View();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moveTo);
        SelectionDrag s = Selected(10, 20);
        LeftButtonDown(s, g, X(15), 40);
        const MouseOutcome out = MouseMove(s, g, kStopped, X(c.moveTo), 40, false);
        EXPECT_EQ(s.selStart, c.start);
        EXPECT_EQ(s.selEnd, c.end);
        EXPECT_EQ(s.anchor, c.anchor);
        EXPECT_EQ(s.dragMode, c.mode);
        EXPECT_EQ(out.selectionChanged, c.mode == DragMode::FromAnchor);
        EXPECT_FALSE(out.repaintVisibleFrames);  // the edge is taken without a repaint
    }
}

TEST(SelectionDrag, DragAfterTakingAnEdgeCrossesTheAnchor) {
    const ViewGeometry g = View();
    SelectionDrag s = Selected(10, 20);
    LeftButtonDown(s, g, X(15), 40);
    MouseMove(s, g, kStopped, X(25), 40, false);  // takes the end; anchor 10
    const MouseOutcome out = MouseMove(s, g, kStopped, X(3), 40, false);
    EXPECT_EQ(s.selStart, 3u);
    EXPECT_EQ(s.selEnd, 10u);
    EXPECT_TRUE(out.repaintVisibleFrames);
}

TEST(SelectionDrag, DragFromANewSelection) {
    const ViewGeometry g = View();
    SelectionDrag s = Selected(10, 20);
    LeftButtonDown(s, g, X(50), 40);
    MouseOutcome out = MouseMove(s, g, kStopped, X(80), 40, false);
    EXPECT_EQ(s.selStart, 50u);
    EXPECT_EQ(s.selEnd, 80u);
    EXPECT_TRUE(out.selectionChanged);
    EXPECT_TRUE(out.showSelection);
    EXPECT_TRUE(out.repaintVisibleFrames);
    EXPECT_FALSE(out.repaintWaveform);

    MouseContext inactive;
    inactive.activeView = false;
    out = MouseMove(s, g, inactive, X(30), 40, false);
    EXPECT_EQ(s.selStart, 30u);
    EXPECT_EQ(s.selEnd, 50u);
    EXPECT_FALSE(out.showSelection);  // only the active view writes to the time bar
    EXPECT_TRUE(out.repaintVisibleFrames);

    out = LeftButtonUp(s, g, kStopped, X(35), 40, false);
    EXPECT_EQ(s.selStart, 35u);
    EXPECT_EQ(s.selEnd, 50u);
    // The left button never moves the playhead.
    EXPECT_EQ(s.playhead, 400u);
    EXPECT_FALSE(out.playheadMoved);
}

TEST(SelectionDrag, EdgesOfTheWaveformArea) {
    const ViewGeometry g = View(10000, 100);
    SelectionDrag s = Selected(0, 0);
    LeftButtonDown(s, g, X(200, 100), 40);
    // Right of the area: nothing changes, there is no automatic scrolling.
    EXPECT_TRUE(MouseMove(s, g, kStopped, 351, 40, false).Nothing());
    EXPECT_EQ(s.selStart, 200u);
    EXPECT_EQ(s.selEnd, 200u);
    MouseMove(s, g, kStopped, 350, 40, false);  // the column just past the area still counts
    EXPECT_EQ(s.selEnd, 400u);
    // Left of the area: from the first visible frame.
    MouseMove(s, g, kStopped, 3, 40, false);
    EXPECT_EQ(s.selStart, 100u);
    EXPECT_EQ(s.selEnd, 200u);
}

TEST(SelectionDrag, SelectionEndsAtTheLastFrame) {
    const ViewGeometry g = View(100);
    SelectionDrag s = Selected(0, 0);
    LeftButtonDown(s, g, X(250), 40);
    EXPECT_EQ(s.selStart, 99u);
    MouseMove(s, g, kStopped, X(50), 40, false);
    EXPECT_EQ(s.selStart, 50u);
    EXPECT_EQ(s.selEnd, 99u);

    for (const uint32_t frames : {0u, 1u}) {
        SCOPED_TRACE(frames);
        const ViewGeometry tiny = View(frames);
        SelectionDrag t = Selected(0, 0);
        LeftButtonDown(t, tiny, X(120), 40);  // frame 0 is the selection
        MouseMove(t, tiny, kStopped, X(200), 40, false);
        EXPECT_EQ(t.selStart, 0u);
        EXPECT_EQ(t.selEnd, 0u);
    }
}

TEST(SelectionDrag, MovesWithoutCaptureAreIgnored) {
    const ViewGeometry g = View();
    SelectionDrag s = Selected(10, 20);
    EXPECT_TRUE(MouseMove(s, g, kStopped, X(50), 40, false).Nothing());
    EXPECT_TRUE(MouseMove(s, g, kStopped, X(50), 40, true).Nothing());
    EXPECT_TRUE(LeftButtonUp(s, g, kStopped, X(50), 40, false).Nothing());
    EXPECT_EQ(s.selStart, 10u);
    EXPECT_EQ(s.playhead, 400u);
}

TEST(SelectionDrag, ReleaseRestartsOnlyALoopThatFollowsTheSelection) {
    struct Case {
        PlayActivity play;
        bool loopFollowsSelection;
        bool replay;
    };
    const std::vector<Case> cases = {
        {PlayActivity::Playing, true, true},
        {PlayActivity::Playing, false, false},
        {PlayActivity::Paused, true, false},
        {PlayActivity::Stopped, true, false},
    };
    const ViewGeometry g = View();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.play) << " " << c.loopFollowsSelection);
        MouseContext context;
        context.play = c.play;
        context.loopFollowsSelection = c.loopFollowsSelection;
        SelectionDrag s = Selected(10, 20);
        LeftButtonDown(s, g, X(50), 40);
        const MouseOutcome out = LeftButtonUp(s, g, context, X(60), 40, false);
        EXPECT_EQ(out.replayLastMode, c.replay);
        EXPECT_EQ(s.selEnd, 60u);
    }
}

TEST(SelectionDrag, RightButtonOnlyInTheActiveViewWhileStopped) {
    struct Case {
        bool active;
        PlayActivity play;
        int x;
        bool moves;
    };
    const std::vector<Case> cases = {
        {true, PlayActivity::Stopped, X(120), true},
        {true, PlayActivity::Playing, X(120), false},
        {true, PlayActivity::Paused, X(120), false},
        {false, PlayActivity::Stopped, X(120), false},
        {true, PlayActivity::Stopped, 49, false},  // on the level column
    };
    const ViewGeometry g = View();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.active << " " << static_cast<int>(c.play) << " x " << c.x);
        MouseContext context;
        context.activeView = c.active;
        context.play = c.play;
        SelectionDrag s = Selected(10, 20);
        const MouseOutcome down = RightButtonDown(s, g, context, c.x, 40);
        EXPECT_EQ(s.capture, c.moves);
        EXPECT_EQ(down.captureMouse, c.moves);
        EXPECT_EQ(s.playhead, c.moves ? static_cast<uint32_t>(c.x - 50) : 400u);
        EXPECT_EQ(down.playheadMoved, c.moves);
        const MouseOutcome up = RightButtonUp(s, g, context, X(130), 40);
        EXPECT_EQ(s.playhead, c.moves ? 130u : 400u);
        EXPECT_EQ(up.releaseMouse, c.moves);
        EXPECT_FALSE(s.capture);
        EXPECT_EQ(s.selStart, 10u);  // the right button never touches the selection
        EXPECT_EQ(s.selEnd, 20u);
    }
}

TEST(SelectionDrag, RightDragMovesThePlayheadAndRepaintsTheOldColumn) {
    const ViewGeometry g = View(100);
    SelectionDrag s = Selected(10, 20);
    s.playhead = 5;
    RightButtonDown(s, g, kStopped, X(40), 40);
    EXPECT_EQ(s.playhead, 40u);
    const MouseOutcome move = MouseMove(s, g, kStopped, X(250), 40, true);  // past the end of the document
    EXPECT_EQ(s.playhead, 99u);
    ASSERT_TRUE(move.playheadMoved);
    EXPECT_EQ(move.playhead.redrawFrames, (std::pair<uint32_t, uint32_t>{40, 41}));
    EXPECT_EQ(move.playhead.playheadRect, (PixelRect{149, 0, 150, kDrawH}));
    EXPECT_FALSE(move.playhead.reportFrame);  // on the last frame
    EXPECT_FALSE(move.selectionChanged);
    RightButtonUp(s, g, kStopped, X(70), 40);
    EXPECT_EQ(s.playhead, 70u);
    EXPECT_TRUE(MouseMove(s, g, kStopped, X(80), 40, true).Nothing());  // released
}

}  // namespace
}  // namespace miravel
