// The one-line errors of `miravel edit --cue-in` and `--cue-out`, which
// run the editor's Import and Export cue sheet commands.
#pragma once

#include "resources/result.h"

namespace miravel::cli {

// Prints the failure of a cue sheet command and returns 1: "COMMAND: PATH:
// WHY" for a sheet that cannot be read, with the path as given for one
// that does not fit the document, and "COMMAND: cannot write PATH: WHY"
// for one that cannot be written.
int FailCueSheet(const char* command, const Failure& failure);

}  // namespace miravel::cli
