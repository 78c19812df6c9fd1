/*
 * Opens a path for reading and closes it at once, so a command can refuse its input with a
 * one-line reason before loading anything.
 */
#include "cli/readable_file.h"

#include <cerrno>
#include <cstring>

#include "bitstream/file_io.h"

namespace miravel::cli {

Status OpensForReading(const std::string& path) {
    const bitstream::FileHandle probe = bitstream::OpenForRead(path.c_str());
    if (probe == bitstream::kNoFile) {
        // errno is copied immediately, before the calls below can change it; ENOENT becomes
        // NotFound and other errors become Io.
        const int error = errno;
        // The opener refuses what is not a regular file with EINVAL.
        Failure failure = error == EINVAL ? Fail(FailureKind::Refused, "not a regular file")
                                          : SystemFailure(error, error == ENOENT ? FailureKind::NotFound
                                                                                 : FailureKind::Io);
        failure.reason = "cannot open " + path + ": " + failure.reason;
        failure.argument = path;
        return failure;
    }
    bitstream::CloseFile(probe);
    return {};
}

}  // namespace miravel::cli
