// Tasks handed to a user-interface thread that has no toolkit event loop of
// its own (the command-line tool, tests): any thread posts, the owning
// thread waits for them and runs them in order.  A GUI uses its toolkit's
// event queue instead.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace miravel {

class UiTaskQueue {
public:
    // Any thread.
    void Post(std::function<void()> task);

    // The owning thread: runs every task queued now, in order; returns how
    // many ran.  Tasks posted while they run wait for the next call.
    size_t RunPending();
    // Waits until a task is queued or the time runs out; true when one is.
    bool WaitForTask(std::chrono::milliseconds timeout);

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> tasks_;
};

}  // namespace miravel
