// The options `miravel silences` and `miravel split --at-silences` share:
// --threshold DB, --min-length TIME and --fast, read into one
// SilenceOptions.
#pragma once

#include <vector>

#include "cli/command_line.h"
#include "operations/silence_finder.h"

namespace miravel::cli {

// The rows of the three options, setting `options` and `fast`; none is
// listed in the usage (each command tells of them in its own words).
std::vector<Option> SilenceOptionRows(SilenceOptions& options, bool& fast);

}  // namespace miravel::cli
