// The user interface of the command-line tool: messages go to standard
// error in the language of the user's locale; questions are answered OK
// (the tool runs unattended).  Each message is one line that begins with
// the running subcommand's name ("miravel edit: ..."), like the
// subcommands' own messages, and shows the file names it quotes with their
// non-printable bytes escaped; a failure's reason follows the file on the
// same line.  Everything else is the silent user
// interface's: there is no message loop to keep alive, long operations are
// not shown, and a task for the user-interface thread runs at once on the
// thread that hands it over (messages of playback's worker are printed
// from there), as the tool has no such thread.
#pragma once

#include "resources/user_interface.h"

namespace miravel::cli {

// Names the subcommand that the messages of every terminal interface
// begin with; main sets it once, before the subcommand runs.  Until then
// they begin with "miravel".  `name` must outlive the messages.
void SetMessagePrefix(const char* name);

class TerminalUserInterface : public SilentUserInterface {
public:
    TerminalUserInterface();
    void ShowMessage(StringId id, std::string_view argument, MessageIcon icon) override;
    void ShowMessageWithReason(StringId id, std::string_view argument, std::string_view reason,
                               MessageIcon icon) override;
    void ShowMessageBox(StringId captionId, std::string_view text, MessageIcon icon) override;
    Answer AskOkCancel(StringId id, std::string_view argument) override;

private:
    Language language_;
};

}  // namespace miravel::cli
