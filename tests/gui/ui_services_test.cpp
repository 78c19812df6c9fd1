// The window's user-interface services: a document's progress window
// survives a close request and serves the next load or save, its bar keeps
// its proportions for files whose size in bits needs more than 32 bits,
// and the frame block's mark on the system clipboard is recognised only
// while it is the last one this process put there.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include "view/progress_dialog.h"
#include "view/system_clipboard.h"
#include "view/wx_user_interface.h"

namespace miravel {
namespace {

TEST(GuiUiServices, ProgressWindowSurvivesACloseRequest) {
    WxUserInterface ui;
    ui.ShowProgress(7, kStrLoading, "song.mp3", 0, 1000);
    ProgressDialog* dialog = ui.Progress(7);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(dialog->GetTitle(), "Loading song.mp3");

    EXPECT_FALSE(dialog->Close());  // vetoed: hidden, not destroyed
    wxTheApp->ProcessPendingEvents();
    ASSERT_EQ(ui.Progress(7), dialog);
    EXPECT_FALSE(dialog->IsShown());

    ui.ShowProgress(7, kStrSaving, "song.mp3", 0, 50);
    EXPECT_EQ(ui.Progress(7), dialog);
    EXPECT_TRUE(dialog->IsShown());
    ui.UpdateProgress(7, 25, "00:00:01", "00:00:01");
    EXPECT_EQ(dialog->BarValue() * 2, dialog->BarRange());
    EXPECT_EQ(dialog->ElapsedText(), "00:00:01");
    ui.HideProgress(7);
    EXPECT_FALSE(dialog->IsShown());
    // Another document has a window of its own.
    ui.ShowProgress(8, kStrLoading, "other.mp3", 0, 10);
    EXPECT_NE(ui.Progress(8), dialog);
}

TEST(GuiUiServices, ProgressBarKeepsProportionsBeyondThirtyTwoBits) {
    struct Case {
        int64_t minimum, maximum, position;
        double fraction;
    };
    const Case cases[] = {
        {0, int64_t{1} << 40, int64_t{1} << 39, 0.5},
        {0, (int64_t{1} << 36) + 12345, (int64_t{3} << 34), 0.75},
        {100, 1100, 350, 0.25},
        {0, 1000, 5000, 1.0},  // beyond the range: a full bar
    };
    WxUserInterface ui;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maximum);
        ui.ShowProgress(1, kStrLoading, "big.mp3", c.minimum, c.maximum);
        ui.UpdateProgress(1, c.position, "00:00:01", "");
        const ProgressDialog& dialog = *ui.Progress(1);
        ASSERT_GT(dialog.BarRange(), 0);
        EXPECT_NEAR(double(dialog.BarValue()) / dialog.BarRange(), c.fraction, 0.001);
    }
}

TEST(GuiUiServices, ClipboardHoldsOurBlockUntilSomethingElseIsCopied) {
    ASSERT_TRUE(PublishFrameBlock());
    EXPECT_TRUE(SystemClipboardHoldsOurFrames());
    ASSERT_TRUE(PublishFrameBlock());
    EXPECT_TRUE(SystemClipboardHoldsOurFrames());
    {
        wxClipboardLocker locker;
        ASSERT_TRUE(!!locker);
        wxTheClipboard->SetData(new wxTextDataObject("some text"));
    }
    EXPECT_FALSE(SystemClipboardHoldsOurFrames());
}

TEST(GuiUiServices, BlockMarksOfOtherProcessesOrOtherTextsAreNotOurs) {
    const FrameBlockMark mark{4242, 17};
    const auto read = ParseFrameBlockMark(FormatFrameBlockMark(mark));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->process, 4242);
    EXPECT_EQ(read->copy, 17u);
    for (const char* text : {"", "miravel-frames", "miravel-frames 1", "miravel-frames 1 2 3", "frames 1 2"})
        EXPECT_FALSE(ParseFrameBlockMark(text).has_value()) << text;
}

}  // namespace
}  // namespace miravel
