// The options `miravel silences` and `miravel split --at-silences` share:
// --threshold DB, --min-length TIME and --fast, read into one
// SilenceOptions.
#pragma once

#include <string>

#include "operations/silence_finder.h"

namespace miravel::cli {

enum class SilenceOptionResult { NotOurs, Taken, Failed };

// Reads argv[i] (and its value) when it is one of the silence options;
// Failed after printing the error (the exit status is then 2).
SilenceOptionResult TakeSilenceOption(const char* command, int argc, char** argv, int& i, SilenceOptions& options,
                                      bool& fast);


}  // namespace miravel::cli
