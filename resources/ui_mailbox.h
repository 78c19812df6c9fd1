// Tasks for one owner on the user-interface thread, from any thread.
//
// A worker that reports to an object on the user-interface thread (the
// playback worker to its document's view, the peaks worker to its
// waveform) hands each report over with UserInterface::RunOnUiThread; by
// the time the task runs there, the object may be gone.  The owner keeps a
// UiMailbox and posts through it: a task runs only if the mailbox is still
// open when its turn comes, so a task posted for an owner that has gone
// does nothing.  Closing waits for a task that is running on another
// thread (a user interface that runs tasks on the posting thread) to end,
// so once Close (or the destructor) returns, no task of the mailbox touches
// its owner.  A task may close its own mailbox, and destroy its owner.
//
// Threads.  Post may be called on any thread, also while the mailbox is
// closed or its posted tasks are dropped; Close, DropPosted and the
// destructor are the owner's, and the owner stops every thread that posts
// before it destroys the mailbox.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

namespace miravel {

class UserInterface;

class UiMailbox {
public:
    explicit UiMailbox(UserInterface& ui);
    ~UiMailbox();
    UiMailbox(const UiMailbox&) = delete;
    UiMailbox& operator=(const UiMailbox&) = delete;

    // Runs `task` on the user-interface thread, in the order of the posts,
    // unless the mailbox is closed (or the task dropped) by then.  Returns at
    // once.
    void Post(std::function<void()> task) const;

    // No task runs from here on, those posted later included.
    void Close();

    // The tasks posted so far are dropped; later ones run as usual (the
    // reports of a cancelled run of a worker that starts again).
    void DropPosted();

private:
    // The posts of one stretch between DropPosted calls: open until the
    // mailbox closes or drops them.  Held by every task posted in it.
    struct Slot {
        std::recursive_mutex running;  // held while a task runs, and to close
        bool open = true;
    };
    static void CloseSlot(Slot& slot);

    UserInterface& ui_;
    mutable std::mutex slotMutex_;  // guards slot_ against posting threads
    std::shared_ptr<Slot> slot_;
};

}  // namespace miravel
