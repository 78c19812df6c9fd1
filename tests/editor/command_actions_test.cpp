// What the window commands do, on in-memory documents: cut and paste
// bringing frames back where they were, paste selecting what it inserted,
// the layer check of paste (message 65013, nothing changed) and an empty
// document taking a block of any layer, the structural edits doing nothing
// while the window plays or is paused while copy still copies, the
// selection and the playhead at frame 0 after every structural edit,
// unselect, the fades over the selection, zoom through the window's zoom
// arithmetic, and a disabled command not run by RunCommand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/frame_clipboard.h"
#include "editor/commands.h"
#include "editor/editor_window_state.h"
#include "tests/document/document_fixture.h"
#include "tests/support/recording_ui.h"

namespace miravel {
namespace {

using Table = std::vector<std::pair<std::string, uint32_t>>;

class CommandActions : public ::testing::Test {
protected:
    void SetUp() override { doc_.Add(a_, 0, 99); }

    CommandContext Context() { return {doc_, window_, clipboard_, ui_}; }
    CommandResult Run(int id) { return RunCommand(id, Context()); }
    void Select(uint32_t a, uint32_t b, uint32_t playhead) {
        window_.SetSelection(a, b);
        window_.SetPlayhead(playhead);
    }
    // Copies frames a..b of `doc` in a window of its own.
    void CopyFrom(TestDocument& doc, uint32_t a, uint32_t b) {
        EditorWindowState window(&doc);
        window.SetSelection(a, b);
        ASSERT_EQ(RunCommand(kCmdCopy, {doc, window, clipboard_, ui_}).outcome, CommandOutcome::Done);
    }
    void ExpectWindow(uint32_t selStart, uint32_t selEnd, uint32_t playhead) {
        EXPECT_EQ(window_.SelStart(), selStart);
        EXPECT_EQ(window_.SelEnd(), selEnd);
        EXPECT_EQ(window_.Playhead(), playhead);
    }

    Source a_{100, "a.mp3"};
    Source b_{20, "b.mp3"};
    test::RecordingUserInterface ui_;
    FrameClipboard clipboard_;
    TestDocument doc_{ui_, nullptr, &clipboard_};
    EditorWindowState window_{&doc_};
};

TEST_F(CommandActions, CutThenPasteReproducesTheFrames) {
    Select(10, 19, 50);
    CommandResult r = Run(kCmdCut);
    EXPECT_EQ(r.outcome, CommandOutcome::Done);
    EXPECT_TRUE(r.redrawWindow);
    EXPECT_EQ(doc_.Table(), Join({Range("a.mp3", 0, 9), Range("a.mp3", 20, 99)}));
    ASSERT_NE(clipboard_.Block(), nullptr);
    EXPECT_EQ(clipboard_.Block()->count, 10u);
    ExpectWindow(0, 0, 0);

    window_.SetPlayhead(10);
    r = Run(kCmdPaste);
    EXPECT_EQ(r.outcome, CommandOutcome::Done);
    EXPECT_TRUE(r.redrawWindow);
    EXPECT_EQ(doc_.Table(), Range("a.mp3", 0, 99));
    EXPECT_EQ(doc_.Segments().size(), 1u) << "the frames joined their neighbours again";
    ExpectWindow(10, 19, 10);  // the pasted frames are selected, the playhead stays
}

TEST_F(CommandActions, CopyLeavesTheDocumentAndPasteInsertsBeforeThePlayhead) {
    Select(10, 19, 70);
    EXPECT_EQ(Run(kCmdCopy).outcome, CommandOutcome::Done);
    EXPECT_EQ(doc_.Table(), Range("a.mp3", 0, 99));
    ExpectWindow(10, 19, 70);
    EXPECT_EQ(doc_.UndoDepth(), 0u);

    window_.SetPlayhead(5);
    EXPECT_EQ(Run(kCmdPaste).outcome, CommandOutcome::Done);
    EXPECT_EQ(doc_.Table(), Join({Range("a.mp3", 0, 4), Range("a.mp3", 10, 19), Range("a.mp3", 5, 99)}));
    EXPECT_EQ(doc_.Frame(5)->cutEdge, 1);
    EXPECT_EQ(doc_.Frame(14)->cutEdge, 1);
    ExpectWindow(5, 14, 5);
    EXPECT_EQ(window_.PlayModes().LastFrame(), 109u);
}

TEST_F(CommandActions, PasteOfAnotherLayerShowsTheMessageAndChangesNothing) {
    b_.index->SetLayerCode(2);
    TestDocument other(ui_, nullptr, &clipboard_);
    other.Add(b_, 0, 19);
    CopyFrom(other, 0, 19);

    Select(30, 40, 35);
    const CommandResult r = Run(kCmdPaste);
    EXPECT_EQ(r.outcome, CommandOutcome::Refused);
    EXPECT_FALSE(r.redrawWindow);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].id, kStrDifferentLayer);
    EXPECT_EQ(ui_.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(doc_.Table(), Range("a.mp3", 0, 99));
    EXPECT_EQ(doc_.UndoDepth(), 0u);
    EXPECT_FALSE(doc_.IsModified());
    ExpectWindow(30, 40, 35);
    ASSERT_NE(clipboard_.Block(), nullptr);
    EXPECT_EQ(clipboard_.Block()->count, 20u) << "the block stays on the clipboard";
}

// An empty document has no layer to compare: a block of either layer goes
// in, and becomes the selection.
TEST_F(CommandActions, PasteIntoAnEmptyDocumentTakesEitherLayer) {
    for (uint16_t layer : {uint16_t{1}, uint16_t{2}}) {
        SCOPED_TRACE(layer);
        b_.index->SetLayerCode(layer);
        TestDocument source(ui_, nullptr, &clipboard_);
        source.Add(b_, 0, 19);
        CopyFrom(source, 5, 9);

        TestDocument empty(ui_, nullptr, &clipboard_);
        EditorWindowState window(&empty);
        const CommandResult r = RunCommand(kCmdPaste, {empty, window, clipboard_, ui_});
        EXPECT_EQ(r.outcome, CommandOutcome::Done);
        EXPECT_EQ(empty.Table(), Range("b.mp3", 5, 9));
        EXPECT_EQ(window.SelStart(), 0u);
        EXPECT_EQ(window.SelEnd(), 4u);
    }
    EXPECT_TRUE(ui_.messages.empty());
}

// Copy in an empty document leaves an empty block stamped 0xFFFF: a
// document with frames refuses it with the message, an empty one takes
// nothing from it.
TEST_F(CommandActions, TheBlockOfAnEmptyDocument) {
    TestDocument empty(ui_, nullptr, &clipboard_);
    CopyFrom(empty, 0, 0);
    ASSERT_NE(clipboard_.Block(), nullptr);
    EXPECT_EQ(clipboard_.Block()->count, 0u);
    EXPECT_EQ(static_cast<uint16_t>(clipboard_.Block()->layer), 0xFFFF);

    EXPECT_EQ(Run(kCmdPaste).outcome, CommandOutcome::Refused);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].id, kStrDifferentLayer);

    EditorWindowState window(&empty);
    EXPECT_EQ(RunCommand(kCmdPaste, {empty, window, clipboard_, ui_}).outcome, CommandOutcome::Ignored);
    EXPECT_EQ(empty.GetFrameCount(), 0u);
    EXPECT_EQ(ui_.messages.size(), 1u);
}

// The window's own play state decides, not the document's: nothing plays
// here, so only the commands' rule can keep the document as it is.
TEST_F(CommandActions, StructuralEditsWaitUntilStoppedWhileCopyWorks) {
    doc_.EraseFrames(90, 99);  // an undo step, so that undo is enabled
    for (int state : {int{kPlaySelection}, int{kPlayAfterSelection}, int{kPlayPaused}}) {
        SCOPED_TRACE(state);
        FrameClipboard clipboard;
        Select(10, 19, 15);
        window_.PlayModes().ForcePlayState(state);
        const CommandContext context{doc_, window_, clipboard, ui_};
        for (int id : {kCmdCut, kCmdEraseSelection, kCmdClearUnselected, kCmdUndo}) {
            SCOPED_TRACE(id);
            const CommandResult r = RunCommand(id, context);
            EXPECT_EQ(r.outcome, CommandOutcome::Ignored);
            EXPECT_FALSE(r.redrawWindow);
            EXPECT_EQ(doc_.Table(), Range("a.mp3", 0, 89));
            EXPECT_EQ(doc_.UndoDepth(), 1u);
            EXPECT_EQ(clipboard.Block(), nullptr) << "a cut that waits copies nothing either";
            ExpectWindow(10, 19, 15);
        }
        EXPECT_EQ(RunCommand(kCmdCopy, context).outcome, CommandOutcome::Done);
        ASSERT_NE(clipboard.Block(), nullptr);
        EXPECT_EQ(clipboard.Block()->count, 10u);
        window_.PlayModes().ForcePlayState(kPlayStopped);
    }
}

TEST_F(CommandActions, AfterEveryStructuralEditSelectionAndPlayheadAreAtZero) {
    struct Case {
        int command;
        Table after;
    };
    const std::vector<Case> cases = {
        {kCmdCut, Join({Range("a.mp3", 0, 29), Range("a.mp3", 41, 99)})},
        {kCmdEraseSelection, Join({Range("a.mp3", 0, 29), Range("a.mp3", 41, 99)})},
        {kCmdClearUnselected, Range("a.mp3", 30, 40)},
        {kCmdUndo, Range("a.mp3", 0, 99)},   // of the erase below
        {kCmdRedo, Range("a.mp3", 10, 99)},  // of the erase below, undone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        TestDocument doc(ui_, nullptr, &clipboard_);
        doc.Add(a_, 0, 99);
        if (c.command == kCmdUndo || c.command == kCmdRedo) doc.EraseFrames(0, 9);
        if (c.command == kCmdRedo) doc.Undo();
        EditorWindowState window(&doc);
        window.SetSelection(30, 40);
        window.SetPlayhead(35);
        const CommandResult r = RunCommand(c.command, {doc, window, clipboard_, ui_});
        EXPECT_EQ(r.outcome, CommandOutcome::Done);
        EXPECT_TRUE(r.redrawWindow);
        EXPECT_EQ(doc.Table(), c.after);
        EXPECT_EQ(window.SelStart(), 0u);
        EXPECT_EQ(window.SelEnd(), 0u);
        EXPECT_EQ(window.Playhead(), 0u);
        EXPECT_EQ(window.PlayModes().LastFrame(), doc.GetFrameCount() - 1) << "the window knows the new length";
    }
}

TEST_F(CommandActions, UnselectCollapsesToTheFirstFrameAndKeepsThePlayhead) {
    Select(30, 40, 35);
    const CommandResult r = Run(kCmdUnselect);
    EXPECT_EQ(r.outcome, CommandOutcome::Done);
    EXPECT_TRUE(r.redrawWindow) << "only the window changed: it must say so";
    ExpectWindow(30, 30, 35);
    EXPECT_FALSE(doc_.IsModified());
    EXPECT_EQ(Run(kCmdUnselect).outcome, CommandOutcome::NotEnabled);
}

// RunCommand keeps to the enabling rule; the action itself does not look at
// it (the command-line tool runs a one-frame crop that way).
TEST_F(CommandActions, ADisabledCommandDoesNotRun) {
    Select(10, 10, 0);
    EXPECT_EQ(Run(kCmdClearUnselected).outcome, CommandOutcome::NotEnabled);
    EXPECT_EQ(doc_.Table(), Range("a.mp3", 0, 99));
    EXPECT_EQ(FindCommand(kCmdClearUnselected)->Execute(Context()).outcome, CommandOutcome::Done);
    EXPECT_EQ(doc_.Table(), Range("a.mp3", 10, 10));

    // Undo without a step: the document would say there is nothing to undo.
    TestDocument fresh(ui_, nullptr, &clipboard_);
    fresh.Add(a_, 0, 9);
    EditorWindowState window(&fresh);
    EXPECT_EQ(RunCommand(kCmdUndo, {fresh, window, clipboard_, ui_}).outcome, CommandOutcome::NotEnabled);
    EXPECT_TRUE(ui_.messages.empty());
}

// The fades act on selStart..selEnd and leave the selection and the
// playhead where they are; frames 9 and 21 stay untouched throughout.
TEST_F(CommandActions, FadesActOnTheSelection) {
    Select(10, 20, 50);
    auto gain = [&](uint32_t i) { return doc_.Frame(i)->gain; };
    auto check = [&](int id, auto&& expect) {
        SCOPED_TRACE(id);
        const CommandResult r = Run(id);
        EXPECT_EQ(r.outcome, CommandOutcome::Done);
        EXPECT_FALSE(r.redrawWindow);
        EXPECT_EQ(gain(9), 1.0f);
        EXPECT_EQ(gain(21), 1.0f);
        expect();
        ExpectWindow(10, 20, 50);
    };
    check(kCmdFadeIn, [&] {
        EXPECT_LT(gain(10), gain(15));
        EXPECT_EQ(gain(20), 1.0f);
    });
    check(kCmdFadeDelete, [&] {
        for (uint32_t i = 10; i <= 20; ++i) EXPECT_EQ(gain(i), 1.0f) << i;
    });
    check(kCmdFadeOut, [&] {
        EXPECT_EQ(gain(10), 1.0f);
        EXPECT_LT(gain(20), gain(15));
    });
    check(kCmdFadeDelete, [] {});
    check(kCmdFadeAuto, [&] {
        EXPECT_LT(gain(10), 1.0f);
        EXPECT_LT(gain(20), 1.0f);
    });
    check(kCmdFadeDelete, [] {});
    check(kCmdLevelDown, [&] {
        EXPECT_LT(gain(10), 1.0f);
        for (uint32_t i = 11; i <= 20; ++i) EXPECT_EQ(gain(i), gain(10)) << i;
    });
    check(kCmdLevelUp, [&] {
        for (uint32_t i = 10; i <= 20; ++i) EXPECT_FLOAT_EQ(gain(i), 1.0f) << i;
    });
    const int curves[] = {kCmdFadeCurve1, kCmdFadeCurve2, kCmdFadeCurve3, kCmdFadeCurve4};
    for (int curve = 3; curve >= 0; --curve) {
        EXPECT_EQ(Run(curves[curve]).outcome, CommandOutcome::Done);
        EXPECT_EQ(doc_.FadeCurve(), curve);
    }
}

// Undo and redo of a fade change levels only: they leave the selection
// and the playhead, and run while the window plays, where undo and redo of
// an erase wait (undo ignored, redo grey).
TEST_F(CommandActions, UndoAndRedoOfAFadeKeepTheWindowAndRunWhilePlaying) {
    doc_.EraseFrames(90, 99);
    Select(10, 20, 50);
    ASSERT_EQ(Run(kCmdFadeIn).outcome, CommandOutcome::Done);
    const float faded = doc_.Frame(10)->gain;
    ASSERT_LT(faded, 1.0f);
    window_.PlayModes().ForcePlayState(kPlaySelection);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        CommandResult r = Run(kCmdUndo);
        EXPECT_EQ(r.outcome, CommandOutcome::Done);
        EXPECT_FALSE(r.redrawWindow);
        EXPECT_EQ(doc_.Frame(10)->gain, 1.0f);
        ExpectWindow(10, 20, 50);
        r = Run(kCmdRedo);
        EXPECT_EQ(r.outcome, CommandOutcome::Done);
        EXPECT_FALSE(r.redrawWindow);
        EXPECT_EQ(doc_.Frame(10)->gain, faded);
        ExpectWindow(10, 20, 50);
    }
    Run(kCmdUndo);  // the fade
    EXPECT_EQ(Run(kCmdUndo).outcome, CommandOutcome::Ignored) << "the erase waits";
    EXPECT_EQ(doc_.GetFrameCount(), 90u);
    window_.PlayModes().ForcePlayState(kPlayStopped);
    EXPECT_EQ(Run(kCmdUndo).outcome, CommandOutcome::Done);
    EXPECT_EQ(doc_.GetFrameCount(), 100u);
    window_.PlayModes().ForcePlayState(kPlaySelection);
    EXPECT_EQ(Run(kCmdRedo).outcome, CommandOutcome::NotEnabled);
    EXPECT_EQ(doc_.GetFrameCount(), 100u);
}

// The waveform's keys on the 100 frames of the document, whose frames play
// 26.12 ms each: one second is 38 of them.  The view is 40 columns wide at
// one frame per column, starting at frame 30.
TEST_F(CommandActions, KeysExtendTheSelectionAndMoveThePlayheadIntoView) {
    struct Case {
        const char* what;
        int command;
        uint32_t selStart, selEnd, playhead;
        CommandOutcome outcome;
        uint32_t wantStart, wantEnd, wantPlayhead, wantFirstVisible;
    };
    using O = CommandOutcome;
    const Case cases[] = {
        {"a frame to the right", kCmdExtendSelectionRight, 40, 45, 50, O::Done, 40, 46, 50, 30},
        {"a frame to the left", kCmdExtendSelectionLeft, 40, 45, 50, O::Done, 39, 45, 50, 30},
        {"from a collapsed selection", kCmdExtendSelectionRight, 40, 40, 50, O::Done, 40, 41, 50, 30},
        {"left at the first frame", kCmdExtendSelectionLeft, 0, 5, 50, O::Ignored, 0, 5, 50, 30},
        {"right at the last frame", kCmdExtendSelectionRight, 90, 99, 50, O::Ignored, 90, 99, 50, 30},
        {"the end brought into view", kCmdExtendSelectionRight, 40, 69, 50, O::Done, 40, 70, 50, 31},
        {"the start brought into view", kCmdExtendSelectionLeft, 30, 35, 50, O::Done, 29, 35, 50, 29},
        {"a second to the right", kCmdExtendSelectionRight + 2, 40, 45, 50, O::Done, 40, 83, 50, 44},
        {"a second to the left", kCmdExtendSelectionLeft + 2, 50, 60, 50, O::Done, 12, 60, 50, 12},
        {"a second cut short at the start", kCmdExtendSelectionLeftSecond, 20, 30, 50, O::Done, 0, 30, 50, 0},
        {"a second cut short at the end", kCmdExtendSelectionRightSecond, 40, 80, 50, O::Done, 40, 99, 50, 60},
        {"home", kCmdPlayheadToFirstFrame, 40, 45, 50, O::Done, 40, 45, 0, 0},
        {"end", kCmdPlayheadToLastFrame, 40, 45, 50, O::Done, 40, 45, 99, 60},
        {"home in view already", kCmdPlayheadToFirstFrame, 40, 45, 50, O::Done, 40, 45, 0, 0},
    };
    static_assert(kCmdExtendSelectionRight + 2 == kCmdExtendSelectionRightSecond);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ViewGeometry& g = window_.geometry;
        g = ViewGeometry{};
        ResizeView(g, 50 + 40, 15 + 100);
        UpdateForFrameCount(g, doc_.GetFrameCount());
        ASSERT_TRUE(Scroll(g, ScrollCode::ThumbPosition, 30));
        if (std::string(c.what) == "home in view already") {
            ASSERT_TRUE(Scroll(g, ScrollCode::LeftEnd));
        }
        Select(c.selStart, c.selEnd, c.playhead);
        const CommandResult r = Run(c.command);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.redrawWindow, c.outcome == O::Done);
        ExpectWindow(c.wantStart, c.wantEnd, c.wantPlayhead);
        EXPECT_EQ(g.firstVisible, c.wantFirstVisible);
        EXPECT_EQ(g.scrollBar.pos, g.firstVisible);
    }
    // The playhead keys wait while the window plays; the selection keys do not.
    window_.PlayModes().ForcePlayState(kPlayAll);
    Select(40, 45, 50);
    EXPECT_EQ(Run(kCmdPlayheadToLastFrame).outcome, CommandOutcome::NotEnabled);
    EXPECT_EQ(Run(kCmdExtendSelectionRight).outcome, CommandOutcome::Done);
    ExpectWindow(40, 46, 50);
    window_.PlayModes().ForcePlayState(kPlayStopped);
    EXPECT_FALSE(doc_.IsModified());
}

// The zoom commands zoom the window's own geometry: 40 pixels of waveform
// over the 100 frames of the document.
TEST_F(CommandActions, ZoomCommandsZoomTheWindowsGeometryWithinItsLimits) {
    ViewGeometry& g = window_.geometry;
    ResizeView(g, 50 + 40, 15 + 100);
    UpdateForFrameCount(g, doc_.GetFrameCount());
    Select(30, 35, 0);
    EXPECT_TRUE(Run(kCmdZoomIn).redrawWindow);
    EXPECT_EQ(g.zoom, 2.0);
    EXPECT_EQ(g.visibleFrames, 20u);
    EXPECT_EQ(g.firstVisible, 20u) << "the selection start ten frames from the left edge";
    EXPECT_EQ(Run(kCmdZoomIn).outcome, CommandOutcome::Done);  // 10 frames fit now: the limit
    EXPECT_TRUE(g.zoomInDisabled);
    EXPECT_EQ(Run(kCmdZoomIn).outcome, CommandOutcome::NotEnabled);
    EXPECT_EQ(g.zoom, 4.0);
    EXPECT_TRUE(Run(kCmdZoomNormal).redrawWindow);
    EXPECT_EQ(g.zoom, 1.0);
    EXPECT_FALSE(g.zoomInDisabled);
    EXPECT_EQ(Run(kCmdZoomOut).outcome, CommandOutcome::Done);  // 80 frames fit
    EXPECT_FALSE(g.zoomOutDisabled);
    EXPECT_EQ(Run(kCmdZoomOut).outcome, CommandOutcome::Done);  // all fit: the limit
    EXPECT_TRUE(g.zoomOutDisabled);
    EXPECT_EQ(Run(kCmdZoomOut).outcome, CommandOutcome::NotEnabled);
    EXPECT_EQ(g.zoom, 0.25);
    EXPECT_EQ(g.firstVisible, 0u);

    // Ctrl+Up: enabled, and nothing happens.
    Select(10, 20, 15);
    EXPECT_EQ(Run(kCmdNoEffect).outcome, CommandOutcome::Ignored);
    ExpectWindow(10, 20, 15);
    EXPECT_EQ(g.zoom, 0.25);
    EXPECT_FALSE(doc_.IsModified());
}

}  // namespace
}  // namespace miravel
