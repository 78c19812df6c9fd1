// The user interface of the command-line tool: messages go to standard
// error in the language of the user's locale; questions are answered OK
// (the tool runs unattended); there is no message loop to keep alive.
// Each message is one line that begins with the running subcommand's name
// ("miravel edit: ..."), like the subcommands' own messages, and shows the
// file names it quotes with their non-printable bytes escaped.
#pragma once

#include "resources/user_interface.h"

namespace miravel::cli {

// Names the subcommand that the messages of every terminal interface
// begin with; main sets it once, before the subcommand runs.  Until then
// they begin with "miravel".  `name` must outlive the messages.
void SetMessagePrefix(const char* name);

class TerminalUserInterface : public UserInterface {
public:
    TerminalUserInterface();
    void ShowMessage(StringId id, std::string_view argument, MessageIcon icon) override;
    void ShowMessageBox(StringId captionId, std::string_view text, MessageIcon icon) override;
    Answer AskOkCancel(StringId id, std::string_view argument) override;
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    void DispatchPendingMessages() override {}
    void DispatchMessagesFor(unsigned) override {}
    // The tool has no user-interface thread of its own: a task runs at once,
    // on the thread that hands it over (messages of playback's worker are
    // printed from there).
    void RunOnUiThread(std::function<void()> task) override {
        if (task) task();
    }
    // Long operations of the tool are not shown.
    void ShowProgress(ProgressId, StringId, std::string_view, int64_t, int64_t) override {}
    void UpdateProgress(ProgressId, int64_t, std::string_view, std::string_view) override {}
    void HideProgress(ProgressId) override {}

private:
    Language language_;
};

}  // namespace miravel::cli
