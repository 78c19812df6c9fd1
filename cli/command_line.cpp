#include "cli/command_line.h"

#include <cstdio>
#include <cstring>

#include "cli/printable_text.h"

namespace miravel::cli {

bool IsHelp(const char* arg) { return !std::strcmp(arg, "--help") || !std::strcmp(arg, "-h"); }

bool OptionsAndFiles::EndsOptions(const char* arg) {
    if (optionsEnded_ || std::strcmp(arg, "--") != 0) return false;
    optionsEnded_ = true;
    return true;
}

bool OptionsAndFiles::IsFile(const char* arg) const { return optionsEnded_ || arg[0] != '-'; }

std::optional<int> TakeOneFile(int argc, char** argv, const char* command, const char* usage, const char*& path) {
    path = nullptr;
    OptionsAndFiles args;
    for (int i = 1; i < argc; ++i) {
        if (args.EndsOptions(argv[i])) continue;
        if (args.IsFile(argv[i]) && !path) {
            path = argv[i];
        } else if (!args.IsFile(argv[i]) && IsHelp(argv[i])) {
            std::puts(usage);
            return 0;
        } else {
            return UnexpectedArgument(command, argv[i]);
        }
    }
    if (!path) return UsageError(command, "expected one FILE");
    return std::nullopt;
}

bool TakeValue(int argc, char** argv, int& i, std::string& into) {
    if (i + 1 >= argc) return false;
    into = argv[++i];
    return true;
}

std::optional<int> ParseNumber(const std::string& text, int least, int most) {
    if (text.empty()) return std::nullopt;
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > most) return std::nullopt;  // stops before it could overflow
    }
    if (value < least) return std::nullopt;
    return static_cast<int>(value);
}

int UsageError(const char* command, const std::string& text) {
    std::fprintf(stderr, "%s: %s (see %s --help)\n", command, Printable(text).c_str(), command);
    return 2;
}

int UnexpectedArgument(const char* command, const std::string& arg) {
    if (arg == "-")
        return UsageError(command, "unexpected argument '-': this tool reads no standard input (name a file "
                                   "called - as ./- or after --)");
    if (arg[0] == '-')
        return UsageError(command, "unexpected argument '" + arg +
                                       "' (a file whose name begins with - goes after --)");
    return UsageError(command, "unexpected argument '" + arg + "'");
}

int MissingValue(const char* command, const std::string& option) {
    return UsageError(command, option + " needs a value; none follows it");
}

int BadValue(const char* command, const std::string& option, const std::string& value, const std::string& why) {
    return UsageError(command, option + " " + value + ": " + why);
}

int Fail(const char* command, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", command, Printable(message).c_str());
    return 1;
}

}  // namespace miravel::cli
