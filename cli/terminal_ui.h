// The user interface of the command-line tool: messages go to standard
// error in the language of the user's locale; questions are answered OK
// (the tool runs unattended).  Each message is one line that begins with
// the running subcommand's name ("miravel edit: ..."), like the
// subcommands' own messages, and shows the file names it quotes with their
// non-printable bytes escaped; a failure's reason follows the file on the
// same line.  Everything else is the silent user
// interface's (there is no message loop to keep alive, long operations are
// not shown) except the tasks for the user-interface thread: the
// subcommand's own thread is that thread.  The tasks wait in a queue, from
// any thread, until it runs them (RunQueuedTasks); `miravel play` does so in
// its wait loop, so the playhead notices and the messages of playback's
// worker are handled and printed on the main thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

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
    void RunOnUiThread(std::function<void()> task) override;

    // Runs the tasks queued so far, in order; returns how many ran.  On the
    // subcommand's thread.
    size_t RunQueuedTasks();
    // Waits until a task is queued or the time runs out.
    bool WaitForTask(std::chrono::milliseconds timeout);

private:
    Language language_;
    std::mutex taskMutex_;
    std::condition_variable taskQueued_;
    std::deque<std::function<void()>> tasks_;
};

}  // namespace miravel::cli
