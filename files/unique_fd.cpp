// Closing for UniqueFd: kept out of the header so that its users do not
// take in the POSIX headers.
#include "files/unique_fd.h"

#include <unistd.h>

namespace miravel::files {

void UniqueFd::reset(int fd) noexcept {
    if (fd_ >= 0 && fd_ != fd) ::close(fd_);
    fd_ = fd < 0 ? -1 : fd;
}

bool UniqueFd::Close() noexcept {
    if (fd_ < 0) return true;
    // Linux releases the descriptor even when close() fails, EINTR
    // included; retrying could close a descriptor another thread just got.
    const int fd = release();
    return ::close(fd) == 0;
}

}  // namespace miravel::files
