#include <gtest/gtest.h>

#include "document/progress_window.h"
#include "tests/support/recording_ui.h"

namespace miravel {
namespace {

TEST(ProgressWindow, ElapsedAndRemainingOncePerSecond) {
    int64_t now = 1000;
    testing::RecordingUserInterface ui;
    ProgressWindow p(ui, [&] { return now; });
    p.Begin(0, 100, kStrSaving, "/x/song.mp3");
    ASSERT_EQ(ui.progressShown.size(), 1u);
    EXPECT_EQ(ui.progressShown[0].id, kStrSaving);
    EXPECT_EQ(ui.progressShown[0].argument, "/x/song.mp3");

    p.Update(5);  // the same second as Begin: nothing
    EXPECT_EQ(ui.progressUpdates, 0);
    now += 10;
    p.Update(0);  // at the minimum: elapsed only
    EXPECT_EQ(p.Elapsed(), "00:00:10");
    EXPECT_EQ(p.Remaining(), "");
    now += 0;
    p.Update(50);  // still the same second
    EXPECT_EQ(ui.progressUpdates, 1);
    now += 10;
    p.Update(25);  // 20 s for a quarter: 60 s to go
    EXPECT_EQ(p.Elapsed(), "00:00:20");
    EXPECT_EQ(p.Remaining(), "00:01:00");
    EXPECT_EQ(ui.lastProgress, 25);
    p.Hide();
    EXPECT_FALSE(ui.progressVisible);
}

TEST(ProgressWindow, SpansCountHoursWithinADay) {
    EXPECT_EQ(ProgressWindow::FormatSpan(0), "00:00:00");
    EXPECT_EQ(ProgressWindow::FormatSpan(3661), "01:01:01");
    EXPECT_EQ(ProgressWindow::FormatSpan(25 * 3600 + 5), "01:00:05");
    EXPECT_EQ(ProgressWindow::FormatSpan(-4), "00:00:00");
}

}  // namespace
}  // namespace miravel
