// What the core asks of whoever presents it to the user.  The core holds a
// reference to one of these, passed in by its owner and never global: the
// GUI implements it with wxWidgets, the command-line tool with the terminal
// and the tests with a recorder.  Where nobody listens, SilentUi() stands
// in, so the core never checks for a missing user interface.  It mentions
// no toolkit.
//
// Threads.  Everything here is called on the user-interface thread, except
// RunOnUiThread, which any thread may call: playback's worker hands its
// messages and its playhead notices to the user-interface thread with it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "resources/result.h"
#include "resources/string_table.h"

namespace miravel {

enum class MessageIcon { Information, Warning, Exclamation, Error };
enum class Answer { Ok, Cancel };

// Tells one document's progress window from another's: several documents
// may load or save at the same time in the window.
using ProgressId = uint64_t;

class UserInterface {
public:
    virtual ~UserInterface() = default;

    // A message box with the text of `id`, "%1" replaced by `argument`.
    virtual void ShowMessage(StringId id, std::string_view argument, MessageIcon icon) = 0;

    // The same for a text that says why something failed: "%2" replaced
    // by `reason` (the system's error text, "out of memory" and the like,
    // see FormatReasonedString).  A user interface that shows no reasons
    // shows the message of `id` without it.
    virtual void ShowMessageWithReason(StringId id, std::string_view argument, std::string_view reason,
                                       MessageIcon icon) {
        (void)reason;
        ShowMessage(id, argument, icon);
    }

    // A message box whose caption is the text of `captionId` and whose text
    // is `text` as it stands (an error text from the sound system); an
    // empty `text` means the caption's text.
    virtual void ShowMessageBox(StringId captionId, std::string_view text, MessageIcon icon) = 0;

    // An OK/Cancel question with the text of `id`.
    virtual Answer AskOkCancel(StringId id, std::string_view argument) = 0;

    // The wait cursor, nested calls counted.
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;

    // Handles the window messages waiting now, so the windows stay alive
    // during a long operation.  Headless users do nothing.
    virtual void DispatchPendingMessages() = 0;

    // Keeps handling window messages for `milliseconds`.  Headless users
    // have no message loop and return at once.
    virtual void DispatchMessagesFor(unsigned milliseconds) = 0;

    // Runs `task` on the user-interface thread, later, in the order of the
    // calls; returns at once.  Any thread may call it.  A user interface
    // without such a thread runs the task before returning.
    virtual void RunOnUiThread(std::function<void()> task) = 0;

    // A document's progress window, `id` naming the document's: shown with
    // a caption (the text of `captionId` followed by `fileName`), moved with
    // the elapsed and the remaining time as "HH:MM:SS" (empty while
    // unknown), hidden.
    virtual void ShowProgress(ProgressId id, StringId captionId, std::string_view fileName, int64_t minimum,
                              int64_t maximum) = 0;
    virtual void UpdateProgress(ProgressId id, int64_t position, std::string_view elapsed,
                                std::string_view remaining) = 0;
    virtual void HideProgress(ProgressId id) = 0;
};

// Shows nothing, answers every question with OK (what an unattended run
// does) and runs tasks at once.  It keeps no state.  A user interface that
// shows only some things (the terminal's) builds on it.
class SilentUserInterface : public UserInterface {
public:
    void ShowMessage(StringId, std::string_view, MessageIcon) override {}
    void ShowMessageBox(StringId, std::string_view, MessageIcon) override {}
    Answer AskOkCancel(StringId, std::string_view) override { return Answer::Ok; }
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    void DispatchPendingMessages() override {}
    void DispatchMessagesFor(unsigned) override {}
    void RunOnUiThread(std::function<void()> task) override {
        if (task) task();
    }
    void ShowProgress(ProgressId, StringId, std::string_view, int64_t, int64_t) override {}
    void UpdateProgress(ProgressId, int64_t, std::string_view, std::string_view) override {}
    void HideProgress(ProgressId) override {}
};

// The one silent user interface, for objects that nobody presents.
UserInterface& SilentUi();

// The text of `id` in `language` with every "%1" replaced by `argument` and
// every "%2" by `reason`, in one pass: a "%2" inside the argument stays as
// it is.
std::string FormatReasonedString(StringId id, Language language, std::string_view argument, std::string_view reason);

// Shows the message `failure` names, with its reason where it has one;
// nothing for a failure that names no message (its caller words its own).
void TellUser(UserInterface& ui, const Failure& failure, MessageIcon icon);

}  // namespace miravel
