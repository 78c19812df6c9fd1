// What the core asks of whoever presents it to the user.  The core holds a
// pointer to one of these, passed in by its owner and never global: the GUI
// implements it with wxWidgets, the command-line tool with the terminal and
// the tests with a recorder.  It mentions no toolkit.
//
// Playback calls ShowMessage and ShowMessageBox from its worker thread as
// well (a source file gone at a range change, no audio device): a GUI hands
// such calls to its own thread and returns without waiting.
#pragma once

#include <cstdint>
#include <string_view>

#include "resources/string_table.h"

namespace miravel {

enum class MessageIcon { Information, Warning, Exclamation, Error };
enum class Answer { Ok, Cancel };

class UserInterface {
public:
    virtual ~UserInterface() = default;

    // A message box with the text of `id`, "%1" replaced by `argument`.
    virtual void ShowMessage(StringId id, std::string_view argument, MessageIcon icon) = 0;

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

    // A document's progress window: shown with a caption (the text of
    // `captionId` followed by `fileName`), moved with the elapsed and the
    // remaining time as "HH:MM:SS" (empty while unknown), hidden.
    virtual void ShowProgress(StringId captionId, std::string_view fileName, int64_t minimum, int64_t maximum) = 0;
    virtual void UpdateProgress(int64_t position, std::string_view elapsed, std::string_view remaining) = 0;
    virtual void HideProgress() = 0;
};

}  // namespace miravel
