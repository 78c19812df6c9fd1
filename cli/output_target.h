// What `miravel edit` and `miravel convert` check of OUT before they do any
// work, and how they name what stands there when it cannot be replaced: a
// folder, a device node, a FIFO or a socket is never replaced by a file (as
// root, `-o /dev/null` would otherwise replace the system's).  A symbolic
// link is fine: the file it names is replaced and the link kept.  The save
// checks again when it writes (files::DurableReplace), so this only gives
// the early, clear answer.
#pragma once

#include <string>

#include "files/durable_replace.h"
#include "resources/result.h"

namespace miravel::cli {

// Why a file of type `type` (S_IFMT bits) is not replaced: "it is a folder,
// not a regular file" and the like.
std::string DescribeFileType(mode_t type);

// Nothing when OUT can be replaced by a file; otherwise the failure whose
// reason is the tool's line "cannot write OUT: WHY", with OUT as its
// argument.
Status CheckOutput(const std::string& out);

}  // namespace miravel::cli
