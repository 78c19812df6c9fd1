// How the subcommands read their command line, and how they report errors.
// `command` is the prefix of every message, "miravel edit" and the like; a
// bad command line ends with status 2, any other failure with 1.  Every
// message is one line with its non-printable bytes escaped (see
// printable_text.h), whatever file names it quotes.
//
// Each subcommand describes its options in one table (CommandLineTable):
// every option's name, what the usage calls its value, its help and what
// it sets.  One reader (ReadCommandLine) walks the arguments by that table,
// and the usage that --help prints is made from the same table, so an
// option cannot be read one way and described another.
//
// Every subcommand tells files from options the same way: "--" ends the
// options and every argument after it is a file, so a file whose name
// begins with '-' is named after "--"; before it, an argument beginning
// with '-' that is no option of the subcommand is an error, and a lone "-"
// is one too, since the tool reads no standard input.  The value of an
// option is the argument after it, taken as it is.  Arguments are read in
// order, and the first that is wrong ends the reading with its error.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "resources/result.h"

namespace miravel::cli {

// "--help" or "-h".
bool IsHelp(std::string_view arg);

// Where the reading goes on after an option it took.
enum class AfterOption {
    Next,  // the next argument follows
    Stop,  // the arguments after it are not read at all
};

// What an option made of its value (or of being given, for one without):
// taken, or refused.  A value the option does not read fails as BadInput,
// its reason the why of the line "OPTION VALUE: WHY"; an option that may
// not be given here fails as Refused, its reason the whole complaint.
using OptionOutcome = Result<AfterOption>;

inline OptionOutcome Taken() { return AfterOption::Next; }
inline OptionOutcome RefuseValue(std::string why) { return miravel::Fail(FailureKind::BadInput, std::move(why)); }
inline OptionOutcome RefuseOption(std::string text) { return miravel::Fail(FailureKind::Refused, std::move(text)); }
inline OptionOutcome StopReading() { return AfterOption::Stop; }

// How an option shows in the usage's list of options.
enum class Shown {
    InText,    // not listed: the usage's text tells of it
    OwnLine,   // on a line of its own, "  NAME VALUE   HELP"
    SameLine,  // on the line of the option before it, after ", "
};

// One row of a subcommand's table.
struct Option {
    std::string_view name = {};   // "--depth", "-o"
    std::string_view value = {};  // what the usage calls its value, "PERCENT"; empty when it takes none
    // The help beside the option's line, its lines joined by '\n'; the
    // help of a line that lists several options is that of the first.
    std::string_view help = {};
    Shown shown = Shown::OwnLine;
    // What the usage prints before the option's line: a group's heading
    // ending in '\n', or "\n" for a blank line.
    std::string_view heading = {};
    // Takes the value (empty for an option without one).
    std::function<OptionOutcome(const std::string& value)> set = {};
};

struct CommandLineTable {
    const char* command = "";     // "miravel edit"
    std::string_view usage = {};  // the usage's text above the list of options
    int helpColumn = 0;           // the width of the column of names in that list
    // Takes a file name; false when the command takes no more, which makes
    // it an unexpected argument.
    std::function<bool(const std::string& file)> file = {};
    std::vector<Option> options = {};
};

// The usage --help prints: the table's text, then a line for every listed
// option, each help beside it in a column of its own.
std::string UsageText(const CommandLineTable& table);

// One line of a list in a usage: "  LABEL", and beside it, in a column
// `column` wide, the lines of `help` (joined by '\n') one under the other.
std::string HelpLine(std::string_view label, std::string_view help, int column);

// How a command line ends when its command is not to run: the exit status,
// and the usage (for --help) or the error line to print.
struct CommandLineExit {
    int status = 0;
    std::string out;  // for standard output
    std::string err;  // for standard error
};

// Prints what `exit` holds and returns its status.
int Print(const CommandLineExit& exit);

// A subcommand's command line read into its values, or how it ended.
template <class T>
class [[nodiscard]] Parsed {
public:
    Parsed(T values) : state_(std::in_place_index<0>, std::move(values)) {}
    Parsed(CommandLineExit exit) : state_(std::in_place_index<1>, std::move(exit)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& operator*() { return std::get<0>(state_); }
    const T& operator*() const { return std::get<0>(state_); }
    T* operator->() { return &std::get<0>(state_); }
    const T* operator->() const { return &std::get<0>(state_); }
    const CommandLineExit& exit() const { return std::get<1>(state_); }

private:
    std::variant<T, CommandLineExit> state_;
};

// Reads argv[1..argc) by `table`: file names and options through their
// setters; --help gives the usage.  Nothing when the command goes on (also
// after an option that stops the reading).
std::optional<CommandLineExit> ReadCommandLine(const CommandLineTable& table, int argc, char** argv);

// The command line of a subcommand that takes one FILE and the options of
// `table` (whose `file` it sets itself): the file, or how the command line
// ended; `missing` is the complaint when it names no file.
Parsed<std::string> ReadOneFile(CommandLineTable table, int argc, char** argv, const char* missing);

// `text` when it is a number from `least` to `most` in decimal digits
// alone (no sign, no spaces); nothing otherwise, however many digits it has.
std::optional<int> ParseNumber(const std::string& text, int least, int most);

// Up to `most` files, in order, into `files`.
std::function<bool(const std::string&)> TakeFiles(std::vector<std::string>& files, std::size_t most);
// One file into `into`, taken while `into` is empty: a file named "" names
// none, and the file after it is taken in its place.
std::function<bool(const std::string&)> TakeFileWhileEmpty(std::string& into);

// Setters for the common kinds of option.
std::function<OptionOutcome(const std::string&)> SetFlag(bool& flag);
template <class T>
std::function<OptionOutcome(const std::string&)> SetTo(T& into, T value) {
    return [&into, value](const std::string&) {
        into = value;
        return Taken();
    };
}
std::function<OptionOutcome(const std::string&)> SetText(std::string& into);
// A number from `least` to `most` (ParseNumber), else refused with `why`.
std::function<OptionOutcome(const std::string&)> SetNumber(int& into, int least, int most, std::string why);

// Status 2 and "COMMAND: TEXT (see COMMAND --help)".
CommandLineExit UsageError(const char* command, const std::string& text);
// "unexpected argument 'ARG'"; for a lone "-", why it is refused.
CommandLineExit UnexpectedArgument(const char* command, const std::string& arg);
// An option that is the last argument: "OPTION needs a value; none follows it".
CommandLineExit MissingValue(const char* command, const std::string& option);
// "OPTION VALUE: WHY".
CommandLineExit BadValue(const char* command, const std::string& option, const std::string& value,
                         const std::string& why);

// Prints "COMMAND: MESSAGE" and returns 1.
int Fail(const char* command, const std::string& message);

// How a subcommand tells a failure that came back to it: prints the
// failure's reason as its line, "COMMAND: REASON", and returns 1.  A
// failure of kind OutOfMemory that gives no more than the system's text
// for it (OutOfMemoryFailure) reads "out of memory".
int PrintFailure(const char* command, const Failure& failure);

}  // namespace miravel::cli
