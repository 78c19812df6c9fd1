// What the subcommands share in reading their command line and in reporting
// errors.  `command` is the prefix of every message, "miravel edit" and the
// like; a bad command line ends with status 2, any other failure with 1.
#pragma once

#include <string>

namespace miravel::cli {

// "--help" or "-h".
bool IsHelp(const char* arg);

// Takes the argument after argv[i] as the value of the option argv[i] and
// moves i onto it; false when argv[i] is the last argument.
bool TakeValue(int argc, char** argv, int& i, std::string& into);

// Prints "COMMAND: TEXT (see COMMAND --help)" and returns 2.
int UsageError(const char* command, const std::string& text);
int UnexpectedArgument(const char* command, const std::string& arg);
int MissingValue(const char* command, const std::string& option);

// Prints "COMMAND: MESSAGE" and returns 1.
int Fail(const char* command, const std::string& message);

}  // namespace miravel::cli
