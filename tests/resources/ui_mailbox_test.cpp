// The mailbox through which workers reach an owner on the user-interface
// thread: what runs, in which order, once the owner closes it or drops what
// was posted, and (on threads that post and run at once) that nothing of a
// closed mailbox runs after Close returns.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "resources/ui_mailbox.h"
#include "tests/support/recording_ui.h"

namespace miravel {
namespace {

using test::QueuedUserInterface;

// What happens to the posts 'a', 'b' (and 'c', while there is a mailbox)
// when the owner does `step` after posting a and b, and the user-interface
// thread then runs everything.
TEST(UiMailbox, WhatRunsAfterTheOwnerClosesOrDrops) {
    enum class Step { Nothing, Close, DropPosted, Destroy };
    struct Case {
        const char* name;
        Step step;
        std::string ran;
        size_t tasks;  // handed to the user interface
    };
    const Case cases[] = {
        {"open: everything, in order", Step::Nothing, "abc", 3},
        {"closed: nothing, later posts neither", Step::Close, "", 3},
        {"dropped: what was posted before", Step::DropPosted, "c", 3},
        {"destroyed: nothing", Step::Destroy, "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueuedUserInterface ui;
        std::string ran;
        auto box = std::make_unique<UiMailbox>(ui);
        box->Post([&] { ran += 'a'; });
        box->Post([&] { ran += 'b'; });
        switch (c.step) {
            case Step::Nothing: break;
            case Step::Close: box->Close(); break;
            case Step::DropPosted: box->DropPosted(); break;
            case Step::Destroy: box.reset(); break;
        }
        if (box) box->Post([&] { ran += 'c'; });
        EXPECT_EQ(ui.Pump(), c.tasks);
        EXPECT_EQ(ran, c.ran);
    }
}

// A task may close its mailbox and destroy the owner that holds it; the
// tasks behind it find the mailbox closed.
TEST(UiMailbox, ATaskMayDestroyItsOwner) {
    struct Owner {
        explicit Owner(UserInterface& ui) : box(ui) {}
        UiMailbox box;
    };
    QueuedUserInterface ui;
    auto owner = std::make_unique<Owner>(ui);
    int ran = 0;
    owner->box.Post([&] {
        ++ran;
        owner.reset();
    });
    owner->box.Post([&] { ++ran; });
    EXPECT_EQ(ui.Pump(), 2u);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(owner, nullptr);
}

// Tasks run at once on the threads that post them, as with a user interface
// that has no thread of its own.  Each task writes the owner's unguarded
// count, in two steps with a yield between: once Close has returned, no
// task is halfway, none starts any more, and the count the owner reads is
// final (ThreadSanitizer checks that the writes reach it in order).
TEST(UiMailbox, NoTaskRunsOnceCloseHasReturned) {
    constexpr int kPosters = 4;
    for (int round = 0; round < 20; ++round) {
        SilentUserInterface ui;
        UiMailbox box(ui);
        long count = 0;  // the owner's, unguarded
        std::atomic<long> started{0}, finished{0};
        std::atomic<bool> go{false}, closed{false};
        std::vector<std::thread> posters;
        for (int p = 0; p < kPosters; ++p)
            posters.emplace_back([&] {
                while (!go) std::this_thread::yield();
                // Posting goes on after the close, and some posts race it.
                for (int i = 0; i < 2000 || !closed; ++i)
                    box.Post([&] {
                        ++started;
                        const long seen = count;
                        std::this_thread::yield();
                        count = seen + 1;
                        ++finished;
                    });
            });
        go = true;
        while (started < 50) std::this_thread::yield();
        box.Close();
        const long countAtClose = count;
        const long startedAtClose = started;
        EXPECT_EQ(startedAtClose, finished.load()) << "a task was still running after Close returned";
        closed = true;
        for (std::thread& t : posters) t.join();
        EXPECT_EQ(started.load(), startedAtClose) << "a task started after Close returned";
        EXPECT_EQ(count, countAtClose);
        EXPECT_EQ(count, startedAtClose) << "tasks ran at the same time";
    }
}

}  // namespace
}  // namespace miravel
