/*
 * Checks ProgressWindow against a recording user interface and a clock the test controls. Begin
 * shows the window once with its string id and argument. Update reaches the interface at most once
 * per clock second, with the elapsed time and, once past the minimum, a projected remaining time.
 * Hide clears the window. Every call carries the window's own id, so two windows stay apart, and
 * FormatSpan prints seconds as HH:MM:SS.
 */
#include <gtest/gtest.h>

#include <vector>

#include "document/progress_window.h"
#include "tests/support/recording_ui.h"

namespace miravel {
namespace {

TEST(ProgressWindow, ElapsedAndRemainingOncePerSecond) {
    int64_t now = 1000;
    test::RecordingUserInterface ui;
    // The lambda reads `now` by reference, so bumping it moves the window's clock; the values are
    // seconds, as 10 gives 00:00:10.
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
    // Only the Update at +10 s reached the interface; the one at 50 in the same second was
    // dropped.
    EXPECT_EQ(ui.progressUpdates, 1);
    now += 10;
    p.Update(25);  // 20 s for a quarter: 60 s to go
    EXPECT_EQ(p.Elapsed(), "00:00:20");
    EXPECT_EQ(p.Remaining(), "00:01:00");
    EXPECT_EQ(ui.lastProgress, 25);
    p.Hide();
    EXPECT_FALSE(ui.progressVisible);
}

// Two documents loading or saving at once: every call names the progress
// window it is for, so a window can show both.
TEST(ProgressWindow, EachDocumentsProgressIsToldApart) {
    struct Call {
        ProgressId id;
        char what;
        bool operator==(const Call&) const = default;
    };
    struct Ui : test::RecordingUserInterface {
        void ShowProgress(ProgressId id, StringId, std::string_view, int64_t, int64_t) override {
            calls.push_back({id, 's'});
        }
        void UpdateProgress(ProgressId id, int64_t, std::string_view, std::string_view) override {
            calls.push_back({id, 'u'});
        }
        void HideProgress(ProgressId id) override { calls.push_back({id, 'h'}); }
        std::vector<Call> calls;
    } ui;
    int64_t now = 0;
    ProgressWindow a(ui, [&] { return now; }), b(ui, [&] { return now; });
    ASSERT_NE(a.Id(), b.Id());
    a.Begin(0, 10, kStrLoading, "a.mp3");
    b.Begin(0, 10, kStrSaving, "b.mp3");
    // One second on, so both Updates pass the once-per-second limit and reach the interface.
    ++now;
    b.Update(5);
    a.Update(5);
    a.Hide();
    b.Hide();
    const std::vector<Call> expected = {{a.Id(), 's'}, {b.Id(), 's'}, {b.Id(), 'u'},
                                        {a.Id(), 'u'}, {a.Id(), 'h'}, {b.Id(), 'h'}};
    EXPECT_EQ(ui.calls, expected);
}

TEST(ProgressWindow, SpansCountHoursWithinADay) {
    EXPECT_EQ(ProgressWindow::FormatSpan(0), "00:00:00");
    EXPECT_EQ(ProgressWindow::FormatSpan(3661), "01:01:01");
    // 90005 s is 25 h 0 m 5 s; the hour wraps past a day to 01.
    EXPECT_EQ(ProgressWindow::FormatSpan(25 * 3600 + 5), "01:00:05");
    // A negative span prints as zero.
    EXPECT_EQ(ProgressWindow::FormatSpan(-4), "00:00:00");
}

}  // namespace
}  // namespace miravel
