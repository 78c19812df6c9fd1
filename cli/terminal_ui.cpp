#include "cli/terminal_ui.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace miravel::cli {

namespace {

// One line on the terminal: the message's line breaks become spaces.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n') c = ' ';
    return text;
}

}  // namespace

TerminalUserInterface::TerminalUserInterface() {
    const char* locale = std::getenv("LC_ALL");
    if (!locale || !*locale) locale = std::getenv("LC_MESSAGES");
    if (!locale || !*locale) locale = std::getenv("LANG");
    language_ = LanguageForLocale(locale ? locale : "");
}

void TerminalUserInterface::ShowMessage(StringId id, std::string_view argument, MessageIcon) {
    std::fprintf(stderr, "miravel: %s\n", OneLine(FormatString(id, language_, argument)).c_str());
}

void TerminalUserInterface::ShowMessageBox(StringId captionId, std::string_view text, MessageIcon) {
    const std::string caption = OneLine(FormatString(captionId, language_, ""));
    const std::string body = OneLine(std::string(text));
    if (body.empty() || body == caption)
        std::fprintf(stderr, "miravel: %s\n", caption.c_str());
    else
        std::fprintf(stderr, "miravel: %s %s\n", caption.c_str(), body.c_str());
}

Answer TerminalUserInterface::AskOkCancel(StringId id, std::string_view argument) {
    ShowMessage(id, argument, MessageIcon::Information);
    return Answer::Ok;
}

}  // namespace miravel::cli
