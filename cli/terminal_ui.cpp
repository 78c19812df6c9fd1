/*
 * Prints messages to standard error as single lines headed by g_prefix, in a language picked from
 * the locale variables. It also queues tasks for the subcommand's thread. Any thread may add a
 * task; RunQueuedTasks runs the queue on that thread, and WaitForTask lets it sleep until a task
 * arrives.
 */
#include "cli/terminal_ui.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "cli/printable_text.h"

namespace miravel::cli {

namespace {

const char* g_prefix = "miravel";

// One line on the terminal: the message's line breaks become spaces.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n') c = ' ';
    return text;
}

}  // namespace

void SetMessagePrefix(const char* name) { g_prefix = name; }

TerminalUserInterface::TerminalUserInterface() {
    // The variables are read in POSIX order: LC_ALL, then LC_MESSAGES, then LANG. Each is skipped
    // when unset or empty, and if none is set an empty name is passed on.
    const char* locale = std::getenv("LC_ALL");
    if (!locale || !*locale) locale = std::getenv("LC_MESSAGES");
    if (!locale || !*locale) locale = std::getenv("LANG");
    language_ = LanguageForLocale(locale ? locale : "");
}

void TerminalUserInterface::ShowMessage(StringId id, std::string_view argument, MessageIcon icon) {
    ShowMessageWithReason(id, argument, {}, icon);
}

void TerminalUserInterface::ShowMessageWithReason(StringId id, std::string_view argument, std::string_view reason,
                                                  MessageIcon) {
    // The argument and reason are escaped before formatting, and the icon goes unused. The
    // formatted text is then folded onto one line.
    const std::string text = FormatReasonedString(id, language_, Printable(argument), Printable(reason));
    std::fprintf(stderr, "%s: %s\n", g_prefix, OneLine(text).c_str());
}

void TerminalUserInterface::ShowMessageBox(StringId captionId, std::string_view text, MessageIcon) {
    const std::string caption = OneLine(FormatString(captionId, language_, ""));
    const std::string body = Printable(OneLine(std::string(text)));
    // A body that is empty or only repeats the caption prints the caption alone.
    if (body.empty() || body == caption)
        std::fprintf(stderr, "%s: %s\n", g_prefix, caption.c_str());
    else
        std::fprintf(stderr, "%s: %s %s\n", g_prefix, caption.c_str(), body.c_str());
}

// Notifies under the lock: once the subcommand's thread has seen the task,
// this call no longer touches the queue, which may then be destroyed.
void TerminalUserInterface::RunOnUiThread(std::function<void()> task) {
    const std::lock_guard<std::mutex> hold(taskMutex_);
    tasks_.push_back(std::move(task));
    taskQueued_.notify_all();
}

size_t TerminalUserInterface::RunQueuedTasks() {
    std::deque<std::function<void()>> now;
    {
        const std::lock_guard<std::mutex> hold(taskMutex_);
        // The queue is swapped out under the lock and run outside it, so a task may queue another
        // without deadlock. A task queued that way waits for the next call.
        now.swap(tasks_);
    }
    for (const std::function<void()>& task : now)
        if (task) task();
    return now.size();
}

bool TerminalUserInterface::WaitForTask(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> hold(taskMutex_);
    // The predicate returns at once when a task is already waiting, and it ignores spurious
    // wake-ups. False means the time ran out with the queue still empty.
    return taskQueued_.wait_for(hold, timeout, [this] { return !tasks_.empty(); });
}

Answer TerminalUserInterface::AskOkCancel(StringId id, std::string_view argument) {
    ShowMessage(id, argument, MessageIcon::Information);
    return Answer::Ok;
}

}  // namespace miravel::cli
