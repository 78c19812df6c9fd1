/*
 * POSIX file access for the parser: opening and creating files, reads and writes that retry when a
 * signal interrupts them, a two-piece read for a ring whose free space wraps, seeking and file
 * size. Failures come back as kNoFile, -1 or false, with errno left describing the cause.
 */
#include "bitstream/file_io.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace miravel::bitstream {

FileHandle OpenForRead(const char* path) {
    // Non-blocking, so that opening a FIFO without a writer does not wait;
    // only regular files are accepted.
    int fd;
    do {
        fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return kNoFile;
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
        // errno is saved before close can overwrite it; a directory reports EISDIR, another
        // non-regular file EINVAL. An accepted file then has O_NONBLOCK cleared so reads block
        // normally.
        const int saved = !known ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = saved;
        return kNoFile;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

FileHandle CreateForWrite(const char* path) {
    int fd;
    do {
        fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? kNoFile : fd;
}

void CloseFile(FileHandle file) {
    if (file >= 0) ::close(file);
}

int64_t ReadFile(FileHandle file, void* buffer, size_t count) {
    ssize_t n;
    do {
        // Returns 0 at end of file and -1 on an error other than EINTR.
        n = ::read(file, buffer, count);
    } while (n < 0 && errno == EINTR);
    return n;
}

int64_t ReadFileInto(FileHandle file, void* buffer, size_t count, void* buffer2, size_t count2) {
    if (count2 == 0) return ReadFile(file, buffer, count);
    // readv fills `buffer` completely before writing into `buffer2`, so the ring's two free pieces
    // are read in order.
    iovec pieces[2] = {{buffer, count}, {buffer2, count2}};
    ssize_t n;
    do {
        n = ::readv(file, pieces, 2);
    } while (n < 0 && errno == EINTR);
    return n;
}

bool WriteFile(FileHandle file, const void* buffer, size_t count) {
    const auto* p = static_cast<const uint8_t*>(buffer);
    while (count > 0) {
        const ssize_t n = ::write(file, p, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write that makes no progress is reported as failure rather than retried forever.
        if (n == 0) return false;
        p += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

int64_t SeekTo(FileHandle file, int64_t offset, SeekOrigin origin) {
    const int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
    const off_t r = ::lseek(file, static_cast<off_t>(offset), whence);
    // Any failed lseek becomes -1, whatever off_t holds.
    return r < 0 ? -1 : static_cast<int64_t>(r);
}

int64_t FileSize(FileHandle file) {
    struct stat st {};
    if (::fstat(file, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

}  // namespace miravel::bitstream
