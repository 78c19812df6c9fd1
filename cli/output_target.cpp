/*
 * Checks before any work whether OUT can be replaced by a regular file, and words the refusal when
 * it cannot.
 */
#include "cli/output_target.h"

#include <sys/stat.h>

namespace miravel::cli {

// Compares whole S_IF* type values; any other type gets the general wording.
std::string DescribeFileType(mode_t type) {
    switch (type) {
        case S_IFDIR: return "it is a folder, not a regular file";
        case S_IFCHR:
        case S_IFBLK: return "it is a device, not a regular file";
        case S_IFIFO: return "it is a FIFO, not a regular file";
        case S_IFSOCK: return "it is a socket, not a regular file";
        default: return "it is not a regular file";
    }
}

Status CheckOutput(const std::string& out) {
    const files::ReplacedFile found = files::FindReplacedFile(out);
    if (found.Replaceable()) return {};
    // Links that do not end, or what stands where they lead.
    Failure failure =
        found.error != 0 ? SystemFailure(found.error) : Fail(FailureKind::Refused, DescribeFileType(found.type));
    failure.reason = "cannot write " + out + ": " + failure.reason;
    // found.path differs from out when out is a link, so the message also names the target, e.g.
    // "cannot write a.mp3: it is a folder, not a regular file (/m/x, where the link leads)".
    if (found.path != out) failure.reason += " (" + found.path + ", where the link leads)";
    failure.argument = out;
    return failure;
}

}  // namespace miravel::cli
