// What the subcommands share in reading their command line and in reporting
// errors.  `command` is the prefix of every message, "miravel edit" and the
// like; a bad command line ends with status 2, any other failure with 1.
// Every message is one line with its non-printable bytes escaped (see
// printable_text.h), whatever file names it quotes.
//
// Every subcommand tells files from options the same way (OptionsAndFiles):
// "--" ends the options and every argument after it is a file, so a file
// whose name begins with '-' is named after "--"; before it, an argument
// beginning with '-' that is no option of the subcommand is an error, and
// a lone "-" is one too, since the tool reads no standard input.  The value
// of an option is the argument after it, taken as it is.
#pragma once

#include <optional>
#include <string>

namespace miravel::cli {

// "--help" or "-h".
bool IsHelp(const char* arg);

class OptionsAndFiles {
public:
    // True for the first "--", which ends the options and is no argument
    // of its own: the caller skips it.
    bool EndsOptions(const char* arg);
    // True when `arg` names a file: every argument after "--", and before
    // it one that does not begin with '-'.
    bool IsFile(const char* arg) const;

private:
    bool optionsEnded_ = false;
};

// Takes the argument after argv[i] as the value of the option argv[i] and
// moves i onto it; false when argv[i] is the last argument.
bool TakeValue(int argc, char** argv, int& i, std::string& into);

// `text` when it is a number from `least` to `most` in decimal digits
// alone (no sign, no spaces); nothing otherwise, however many digits it has.
std::optional<int> ParseNumber(const std::string& text, int least, int most);

// The command line of a subcommand that takes one FILE and no option:
// sets `path` and returns nothing to go on; otherwise the exit status
// (0 after printing `usage` for --help, 2 after a usage error).
std::optional<int> TakeOneFile(int argc, char** argv, const char* command, const char* usage, const char*& path);

// Prints "COMMAND: TEXT (see COMMAND --help)" and returns 2.
int UsageError(const char* command, const std::string& text);
// "unexpected argument 'ARG'"; for a lone "-", why it is refused.
int UnexpectedArgument(const char* command, const std::string& arg);
// An option that is the last argument: "OPTION needs a value; none follows it".
int MissingValue(const char* command, const std::string& option);
// "OPTION VALUE: WHY".
int BadValue(const char* command, const std::string& option, const std::string& value, const std::string& why);

// Prints "COMMAND: MESSAGE" and returns 1.
int Fail(const char* command, const std::string& message);

}  // namespace miravel::cli
