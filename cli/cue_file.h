// The one-line errors of `miravel edit --cue-in` and `--cue-out`, which
// run the editor's Import and Export cue sheet commands.
#pragma once

#include "resources/result.h"

namespace miravel::cli {

// The failure of a cue sheet command with the tool's line as its reason:
// "PATH: WHY" for a sheet that cannot be read, with the path as given for
// one that does not fit the document, and "cannot write PATH: WHY" for one
// that cannot be written.
Failure CueSheetFailure(Failure failure);

}  // namespace miravel::cli
