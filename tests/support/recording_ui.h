// A user interface for tests: records every request and answers questions
// with a preset answer.
#pragma once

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
        messages.push_back({id, std::string(argument), icon});
    }
    Answer AskOkCancel(StringId id, std::string_view argument) override {
        questions.push_back({id, std::string(argument), MessageIcon::Information});
        return answer;
    }
    void BeginWaitCursor() override { ++waitCursorDepth; }
    void EndWaitCursor() override { --waitCursorDepth; }
    void DispatchPendingMessages() override { ++dispatches; }
    void DispatchMessagesFor(unsigned milliseconds) override { dispatchedMs += milliseconds; }

    std::vector<Message> messages;
    std::vector<Message> questions;
    Answer answer = Answer::Ok;
    int waitCursorDepth = 0;
    long dispatches = 0;
    unsigned dispatchedMs = 0;
};

}  // namespace miravel::testing
