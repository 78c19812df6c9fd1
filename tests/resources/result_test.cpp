// The failure result every fallible operation of the core returns, and the
// one way a caller tells the user about it.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

#include "resources/result.h"
#include "resources/user_interface.h"
#include "tests/support/recording_ui.h"

namespace miravel {
namespace {

// Checks the core's failure result: MakeOrFail returns a Result that holds either a move-only
// pointer to 7 or a NotFound failure built from ENOENT, and the tests read back its kind, error
// number and reason text. TellUser is then shown to put up a message only when the failure has
// been told which string and argument to name.
Result<std::unique_ptr<int>> MakeOrFail(bool make) {
    if (!make) return SystemFailure(ENOENT, FailureKind::NotFound);
    return std::make_unique<int>(7);
}

TEST(Result, HoldsAMoveOnlyValueOrTheFailure) {
    auto made = MakeOrFail(true);
    ASSERT_TRUE(made.ok());
    // value() is called on an rvalue Result so the move-only pointer can be taken out of it.
    std::unique_ptr<int> taken = std::move(made).value();
    EXPECT_EQ(*taken, 7);

    auto failed = MakeOrFail(false);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.failure().kind, FailureKind::NotFound);
    EXPECT_EQ(failed.failure().error, ENOENT);
    // SystemFailure takes its reason from strerror of the error number it is given.
    EXPECT_EQ(failed.failure().reason, std::strerror(ENOENT));
}

TEST(Result, OutOfMemoryIsOneKindWithTheSystemsText) {
    const Status s = OutOfMemoryFailure();
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.failure().kind, FailureKind::OutOfMemory);
    EXPECT_EQ(s.failure().error, ENOMEM);
    EXPECT_FALSE(s.failure().reason.empty());
    EXPECT_TRUE(Status{}.ok());
}

TEST(TellUser, ShowsTheNamedMessageWithItsReasonOrNothing) {
    test::RecordingUserInterface ui;
    TellUser(ui, Fail(FailureKind::BadInput, "line 3"), MessageIcon::Warning);  // names no message
    EXPECT_TRUE(ui.messages.empty());

    // Told attaches the message id and its argument, so the recording interface holds exactly one
    // message carrying both.
    TellUser(ui, Failure{FailureKind::Io, {}, 0, {}, {}}.Told(kStrCannotOpen, "a.mp3"), MessageIcon::Warning);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].id, kStrCannotOpen);
    EXPECT_EQ(ui.messages[0].argument, "a.mp3");
}

}  // namespace
}  // namespace miravel
