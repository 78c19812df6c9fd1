#include "cli/command_line.h"

#include <cstdio>
#include <cstring>

namespace miravel::cli {

bool IsHelp(const char* arg) { return !std::strcmp(arg, "--help") || !std::strcmp(arg, "-h"); }

bool TakeValue(int argc, char** argv, int& i, std::string& into) {
    if (i + 1 >= argc) return false;
    into = argv[++i];
    return true;
}

int UsageError(const char* command, const std::string& text) {
    std::fprintf(stderr, "%s: %s (see %s --help)\n", command, text.c_str(), command);
    return 2;
}

int UnexpectedArgument(const char* command, const std::string& arg) {
    return UsageError(command, "unexpected argument '" + arg + "'");
}

int MissingValue(const char* command, const std::string& option) {
    return UsageError(command, option + " needs a value");
}

int Fail(const char* command, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", command, message.c_str());
    return 1;
}

}  // namespace miravel::cli
