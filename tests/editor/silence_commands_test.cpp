// The silence commands of the Edit menu, run through a window's command
// objects on an in-memory document whose silences are faded-out frames.
#include <gtest/gtest.h>

#include <vector>

#include "document/frame_clipboard.h"
#include "editor/commands.h"
#include "editor/editor_window_state.h"
#include "tests/document/document_fixture.h"
#include "tests/support/recording_ui.h"

namespace miravel {
namespace {

// Lowers frames a..b by `steps` level steps of the default depth.
void LowerBy(AudioDocument& doc, uint32_t a, uint32_t b, int steps) {
    for (int i = 0; i < steps; ++i) doc.GainDown(a, b);
}

// The two silence commands on a window: select the next silence after the
// selection, and markers in the middle of each silence once.
TEST(SilenceCommands, SelectNextAndMarkersAtSilences) {
    Source src(90, "a.mp3", 200);
    test::RecordingUserInterface ui;
    FrameClipboard clipboard;
    TestDocument doc(ui, nullptr, &clipboard);
    doc.Add(src, 0, 89);
    LowerBy(doc, 10, 39, 50);  // faded out
    LowerBy(doc, 50, 79, 50);
    EditorWindowState window(&doc);
    const CommandContext c{doc, window, clipboard, ui};

    window.SetPlayhead(0);
    EXPECT_EQ(RunCommand(kCmdSelectNextSilence, c).outcome, CommandOutcome::Done);
    EXPECT_EQ(window.SelStart(), 10u);
    EXPECT_EQ(window.SelEnd(), 39u);
    EXPECT_EQ(RunCommand(kCmdSelectNextSilence, c).outcome, CommandOutcome::Done);
    EXPECT_EQ(window.SelStart(), 50u);
    EXPECT_EQ(window.SelEnd(), 79u);
    EXPECT_EQ(RunCommand(kCmdSelectNextSilence, c).outcome, CommandOutcome::Refused);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back().id, kStrNoSilence);

    EXPECT_EQ(RunCommand(kCmdMarkersAtSilences, c).outcome, CommandOutcome::Done);
    EXPECT_EQ(doc.MarkerPositions(), (std::vector<uint32_t>{24, 64}));
    // Silences that hold a marker get no second one.
    EXPECT_EQ(RunCommand(kCmdMarkersAtSilences, c).outcome, CommandOutcome::Ignored);
    EXPECT_EQ(doc.MarkerPositions(), (std::vector<uint32_t>{24, 64}));
    // Undo of an earlier edit still works after markers came in.
    doc.EraseFrames(0, 4);
    doc.Undo();
    EXPECT_EQ(doc.GetFrameCount(), 90u);
}

}  // namespace
}  // namespace miravel
