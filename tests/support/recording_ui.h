// User interfaces for tests.  RecordingUserInterface records every request
// and answers questions with a preset answer; tasks for the user-interface
// thread run at once on the thread that hands them over (playback's
// worker), as a GUI's would run later on its own thread.
// QueuedUserInterface records the same, and its tasks wait in a queue until
// the test runs them on its own thread (as a window's event loop would).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "resources/user_interface.h"

namespace miravel::test {

class RecordingUserInterface : public UserInterface {
public:
    struct Message {
        StringId id;
        std::string argument;
        MessageIcon icon;
    };

    void ShowMessage(StringId id, std::string_view argument, MessageIcon icon) override {
        std::lock_guard<std::mutex> lock(mutex);
        messages.push_back({id, std::string(argument), icon});
    }
    void ShowMessageBox(StringId caption, std::string_view text, MessageIcon icon) override {
        std::lock_guard<std::mutex> lock(mutex);
        boxes.push_back({caption, std::string(text), icon});
    }
    Answer AskOkCancel(StringId id, std::string_view argument) override {
        questions.push_back({id, std::string(argument), MessageIcon::Information});
        return answer;
    }
    void BeginWaitCursor() override { ++waitCursorDepth; }
    void EndWaitCursor() override { --waitCursorDepth; }
    void DispatchPendingMessages() override { ++dispatches; }
    void DispatchMessagesFor(unsigned milliseconds) override { dispatchedMs += milliseconds; }
    void RunOnUiThread(std::function<void()> task) override {
        ++tasks;
        if (task) task();
    }
    void ShowProgress(ProgressId id, StringId caption, std::string_view fileName, int64_t, int64_t) override {
        progressShown.push_back({caption, std::string(fileName), MessageIcon::Information});
        progressIds.push_back(id);
        progressVisible = true;
    }
    void UpdateProgress(ProgressId, int64_t position, std::string_view, std::string_view) override {
        ++progressUpdates;
        lastProgress = position;
    }
    void HideProgress(ProgressId) override { progressVisible = false; }

    // Messages may come from a playback worker thread: read them after
    // playback has ended, or under `mutex`.
    std::mutex mutex;
    std::vector<Message> messages;
    std::vector<Message> boxes;  // ShowMessageBox: id is the caption
    std::vector<Message> questions;
    Answer answer = Answer::Ok;
    int waitCursorDepth = 0;
    long dispatches = 0;
    unsigned dispatchedMs = 0;
    std::atomic<long> tasks{0};
    std::vector<Message> progressShown;
    std::vector<ProgressId> progressIds;
    bool progressVisible = false;
    long progressUpdates = 0;
    int64_t lastProgress = -1;
};

class QueuedUserInterface : public RecordingUserInterface {
public:
    void RunOnUiThread(std::function<void()> task) override {
        ++tasks;
        std::lock_guard<std::mutex> lock(queueMutex_);
        queue_.push_back(std::move(task));
        queued_.notify_all();
    }
    // Runs the tasks queued so far; returns how many ran.
    size_t Pump() {
        std::deque<std::function<void()>> now;
        {
            std::lock_guard<std::mutex> lock(queueMutex_);
            now.swap(queue_);
        }
        for (auto& t : now)
            if (t) t();
        return now.size();
    }
    // Waits until a task is queued or the time runs out.
    bool WaitForTask(std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(queueMutex_);
        return queued_.wait_for(lock, timeout, [this] { return !queue_.empty(); });
    }

private:
    std::mutex queueMutex_;
    std::condition_variable queued_;
    std::deque<std::function<void()>> queue_;
};

}  // namespace miravel::test
