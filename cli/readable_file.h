// Whether a file the command line names can be read at all, asked before
// it is loaded (by the document or by LoadedFile): a loader says only that
// the file cannot be opened, this says why, in the system's words.  The one
// check every subcommand makes of its input.
#pragma once

#include <string>

#include "resources/result.h"

namespace miravel::cli {

// Nothing when `path` opens for reading as a regular file; otherwise the
// failure whose reason is the tool's line "cannot open PATH: WHY" (the
// system's error text, or "not a regular file" for a device, FIFO or
// socket), with the path as its argument.
Status OpensForReading(const std::string& path);

}  // namespace miravel::cli
