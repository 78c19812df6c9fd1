// A user interface for tests: records every request and answers questions
// with a preset answer.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "resources/user_interface.h"

namespace miravel::testing {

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
    void ShowProgress(StringId caption, std::string_view fileName, int64_t, int64_t) override {
        progressShown.push_back({caption, std::string(fileName), MessageIcon::Information});
        progressVisible = true;
    }
    void UpdateProgress(int64_t position, std::string_view, std::string_view) override {
        ++progressUpdates;
        lastProgress = position;
    }
    void HideProgress() override { progressVisible = false; }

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
    std::vector<Message> progressShown;
    bool progressVisible = false;
    long progressUpdates = 0;
    int64_t lastProgress = -1;
};

}  // namespace miravel::testing
