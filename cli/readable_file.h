// Whether a file the command line names can be read at all, asked before
// it is loaded (by the document or by LoadedFile): a loader says only that
// the file cannot be opened, this says why, in the system's words.  The one
// check every subcommand makes of its input.
#pragma once

#include <string>

namespace miravel::cli {

// True when `path` opens for reading as a regular file; otherwise prints
// "COMMAND: cannot open PATH: REASON" (the system's error text, or "not a
// regular file" for a device, FIFO or socket) and returns false.
bool OpensForReading(const char* command, const std::string& path);

}  // namespace miravel::cli
