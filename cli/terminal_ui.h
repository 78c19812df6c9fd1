// The user interface of the command-line tool: messages go to standard
// error in the language of the user's locale; questions are answered OK
// (the tool runs unattended).  Everything else is the silent user
// interface's: there is no message loop to keep alive, long operations are
// not shown, and a task for the user-interface thread runs at once on the
// thread that hands it over (messages of playback's worker are printed
// from there), as the tool has no such thread.
#pragma once

#include "resources/user_interface.h"

namespace miravel::cli {

class TerminalUserInterface : public SilentUserInterface {
public:
    TerminalUserInterface();
    void ShowMessage(StringId id, std::string_view argument, MessageIcon icon) override;
    void ShowMessageBox(StringId captionId, std::string_view text, MessageIcon icon) override;
    Answer AskOkCancel(StringId id, std::string_view argument) override;

private:
    Language language_;
};

}  // namespace miravel::cli
