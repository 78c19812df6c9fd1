/*
 * Rewrites a cue sheet command's failure reason into the tool's one line, prefixing the argument
 * (shown raw for a refused sheet, printable otherwise) or "cannot write".
 */
#include "cli/cue_file.h"

#include "cli/printable_text.h"

namespace miravel::cli {

Failure CueSheetFailure(Failure failure) {
    if (failure.message == kStrCannotWrite)
        failure.reason = "cannot write " + Printable(failure.argument) + ": " + failure.reason;
    else if (failure.kind == FailureKind::Refused)
        failure.reason = failure.argument + ": " + failure.reason;
    else
        failure.reason = Printable(failure.argument) + ": " + failure.reason;
    return failure;
}

}  // namespace miravel::cli
