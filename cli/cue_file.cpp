#include "cli/cue_file.h"

#include "cli/command_line.h"
#include "cli/printable_text.h"

namespace miravel::cli {

int FailCueSheet(const char* command, const Failure& failure) {
    if (failure.message == kStrCannotWrite)
        return Fail(command, "cannot write " + Printable(failure.argument) + ": " + failure.reason);
    if (failure.kind == FailureKind::Refused) return Fail(command, failure.argument + ": " + failure.reason);
    return Fail(command, Printable(failure.argument) + ": " + failure.reason);
}

}  // namespace miravel::cli
