#include "cli/readable_file.h"

#include <cerrno>
#include <cstring>

#include "bitstream/file_io.h"
#include "cli/command_line.h"

namespace miravel::cli {

bool OpensForReading(const char* command, const std::string& path) {
    const bitstream::FileHandle probe = bitstream::OpenForRead(path.c_str());
    if (probe == bitstream::kNoFile) {
        const int error = errno;
        Fail(command, "cannot open " + path + ": " + (error == EINVAL ? "not a regular file" : std::strerror(error)));
        return false;
    }
    bitstream::CloseFile(probe);
    return true;
}

}  // namespace miravel::cli
