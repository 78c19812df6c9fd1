/*
 * Implements the command-line reader and its error lines. ReadCommandLine walks the arguments in
 * order: plain arguments go to the table's file callback, and options are found by FindOption and
 * handed to their set function, with the next argument as their value when the row names one. The
 * first error returns a CommandLineExit built by UsageError or one of its wrappers, which has
 * status 2 and only an error line. UsageText and HelpLine render the same table for --help. The
 * file takers and setters return lambdas that capture references, so their targets must outlive
 * every call through the table.
 */
#include "cli/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/printable_text.h"

namespace miravel::cli {

namespace {

// A linear search where the first row with exactly this name wins, so a later row with the same
// name is never reached.
const Option* FindOption(const CommandLineTable& table, std::string_view name) {
    for (const Option& option : table.options)
        if (option.name == name) return &option;
    return nullptr;
}

// "--depth PERCENT", "--raw".
std::string Label(const Option& option) {
    std::string label(option.name);
    if (!option.value.empty()) label.append(" ").append(option.value);
    return label;
}

}  // namespace

std::string HelpLine(std::string_view label, std::string_view help, int column) {
    std::string text = "  ";
    text += label;
    if (!help.empty()) {
        const std::size_t width = static_cast<std::size_t>(column);
        // Pads the label out to the column. For example, with column 20 the label "--depth
        // PERCENT" (15 characters) gets 5 spaces, while a label as wide as the column or wider
        // gets a single space.
        text.append(label.size() < width ? width - label.size() : 1, ' ');
        for (std::size_t at = 0;;) {
            const std::size_t end = help.find('\n', at);
            text += help.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
            if (end == std::string_view::npos) break;
            text += '\n';
            // Continuation lines are indented by width + 2 so they sit under the first help line,
            // which is pushed right by the two leading spaces before the label.
            text.append(width + 2, ' ');
            at = end + 1;
        }
    }
    text += '\n';
    return text;
}

bool IsHelp(std::string_view arg) { return arg == "--help" || arg == "-h"; }

std::string UsageText(const CommandLineTable& table) {
    std::string text(table.usage);
    std::string label;  // of the line being gathered
    std::string_view help;
    bool open = false;
    for (const Option& option : table.options) {
        if (option.shown == Shown::InText) continue;
        // A SameLine option joins the pending line only if one is open. If it comes first, it
        // starts a line of its own just as an OwnLine option would.
        if (option.shown == Shown::SameLine && open) {
            label += ", " + Label(option);
            continue;
        }
        // The pending line is written only when the next one starts, because SameLine options
        // after it may still extend its label. Its help stays that of the first option on the
        // line.
        if (open) text += HelpLine(label, help, table.helpColumn);
        text += option.heading;
        label = Label(option);
        help = option.help;
        open = true;
    }
    if (open) text += HelpLine(label, help, table.helpColumn);
    return text;
}

int Print(const CommandLineExit& exit) {
    std::fputs(exit.out.c_str(), stdout);
    std::fputs(exit.err.c_str(), stderr);
    return exit.status;
}

std::optional<CommandLineExit> ReadCommandLine(const CommandLineTable& table, int argc, char** argv) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The first "--" ends the options and is no argument of its own.
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        // An empty argument reads '\0' at index 0, so it counts as a file rather than an option.
        if (optionsEnded || arg[0] != '-') {
            if (!table.file(arg)) return UnexpectedArgument(table.command, arg);
            continue;
        }
        // Help is checked before the table is searched, so --help and -h work even when no row
        // names them, but only before "--".
        if (IsHelp(arg)) return CommandLineExit{0, UsageText(table), {}};
        const Option* option = FindOption(table, arg);
        if (!option) return UnexpectedArgument(table.command, arg);
        std::string value;
        if (!option->value.empty()) {
            if (i + 1 >= argc) return MissingValue(table.command, arg);
            // The value is taken as it stands, even when it begins with '-' or is "--".
            value = argv[++i];
        }
        const OptionOutcome outcome = option->set(value);
        if (!outcome) {
            const Failure& refused = outcome.failure();
            if (refused.kind == FailureKind::Refused) return UsageError(table.command, refused.reason);
            return BadValue(table.command, arg, value, refused.reason);
        }
        // Stop ends the reading with no exit, so the later arguments are never checked, including
        // unknown ones and --help.
        if (*outcome == AfterOption::Stop) return std::nullopt;
    }
    return std::nullopt;
}

Parsed<std::string> ReadOneFile(CommandLineTable table, int argc, char** argv, const char* missing) {
    std::optional<std::string> path;
    table.file = [&path](const std::string& file) {
        // A second file is refused, which makes it an unexpected argument.
        if (path) return false;
        path = file;
        return true;
    };
    // The table is a copy here, so setting its file callback leaves the caller's table untouched.
    if (auto exit = ReadCommandLine(table, argc, argv)) return std::move(*exit);
    if (!path) return UsageError(table.command, missing);
    return std::move(*path);
}

std::function<bool(const std::string&)> TakeFiles(std::vector<std::string>& files, std::size_t most) {
    return [&files, most](const std::string& file) {
        if (files.size() >= most) return false;
        files.push_back(file);
        return true;
    };
}

std::function<bool(const std::string&)> TakeFileWhileEmpty(std::string& into) {
    return [&into](const std::string& file) {
        if (!into.empty()) return false;
        into = file;
        return true;
    };
}

std::optional<int> ParseNumber(const std::string& text, int least, int most) {
    if (text.empty()) return std::nullopt;
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Value never exceeds most before the next multiply, so value * 10 + 9 fits in long long.
        // With most 100, "0100" passes through 0, 1, 10 and 100 and is taken, while "101" is
        // refused.
        if (value > most) return std::nullopt;  // stops before it could overflow
    }
    // The lower bound is checked only at the end, since each digit can only raise the value.
    if (value < least) return std::nullopt;
    return static_cast<int>(value);
}

std::function<OptionOutcome(const std::string&)> SetFlag(bool& flag) { return SetTo(flag, true); }

std::function<OptionOutcome(const std::string&)> SetText(std::string& into) {
    return [&into](const std::string& value) {
        into = value;
        return Taken();
    };
}

std::function<OptionOutcome(const std::string&)> SetNumber(int& into, int least, int most, std::string why) {
    return [&into, least, most, why = std::move(why)](const std::string& value) {
        const std::optional<int> n = ParseNumber(value, least, most);
        if (!n) return RefuseValue(why);
        into = *n;
        return Taken();
    };
}

CommandLineExit UsageError(const char* command, const std::string& text) {
    // Only the text is escaped by Printable; the command prefix is printed as it is.
    return {2, {}, std::string(command) + ": " + Printable(text) + " (see " + command + " --help)\n"};
}

CommandLineExit UnexpectedArgument(const char* command, const std::string& arg) {
    if (arg == "-")
        return UsageError(command, "unexpected argument '-': this tool reads no standard input (name a file "
                                   "called - as ./- or after --)");
    if (arg[0] == '-')
        return UsageError(command, "unexpected argument '" + arg +
                                       "' (a file whose name begins with - goes after --)");
    return UsageError(command, "unexpected argument '" + arg + "'");
}

CommandLineExit MissingValue(const char* command, const std::string& option) {
    return UsageError(command, option + " needs a value; none follows it");
}

CommandLineExit BadValue(const char* command, const std::string& option, const std::string& value,
                         const std::string& why) {
    return UsageError(command, option + " " + value + ": " + why);
}

int Fail(const char* command, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", command, Printable(message).c_str());
    return 1;
}

int PrintFailure(const char* command, const Failure& failure) {
    // Only a bare failure is shortened: error ENOMEM with exactly the system's text for it. A
    // reason with added context is printed in full.
    const bool bareOutOfMemory = failure.kind == FailureKind::OutOfMemory && failure.error == ENOMEM &&
                                 failure.reason == std::strerror(ENOMEM);
    return Fail(command, bareOutOfMemory ? std::string("out of memory") : failure.reason);
}

}  // namespace miravel::cli
