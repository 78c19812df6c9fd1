#include "cli/output_target.h"

#include <sys/stat.h>

#include <cstring>

#include "cli/command_line.h"

namespace miravel::cli {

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

bool CheckOutput(const char* command, const std::string& out) {
    const files::ReplacedFile found = files::FindReplacedFile(out);
    if (found.Replaceable()) return true;
    std::string reason = found.error != 0 ? std::strerror(found.error) : DescribeFileType(found.type);
    if (found.path != out) reason += " (" + found.path + ", where the link leads)";
    Fail(command, "cannot write " + out + ": " + reason);
    return false;
}

}  // namespace miravel::cli
