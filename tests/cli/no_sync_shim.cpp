// Preloaded into the miravel tool by split_safety_test.cpp: the flushes to
// the disk (fsync, fdatasync, sync_file_range, syncfs) return at once,
// having done nothing but check the descriptor.  Those tests count files,
// signals and open descriptors of splits into thousands of parts, and a
// flush per part would only make each run wait for the disk; what reaches
// the disk is tested without it.  Test-only; never linked into the program.
#include <errno.h>
#include <fcntl.h>
#include <sys/types.h>

namespace {

int Done(int fd) {
    if (fcntl(fd, F_GETFD) < 0) return -1;  // errno EBADF, as the real call gives
    return 0;
}

}  // namespace

extern "C" {

int fsync(int fd) { return Done(fd); }
int fdatasync(int fd) { return Done(fd); }
int syncfs(int fd) { return Done(fd); }
int sync_file_range(int fd, off_t, off_t, unsigned int) { return Done(fd); }

}  // extern "C"
