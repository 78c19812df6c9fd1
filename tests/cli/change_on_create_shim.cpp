// Preloaded into the miravel tool by source_change_test.cpp: changes a
// file on disk at the moment the tool creates its first file in a given
// folder, that is after the tool has loaded its input, as it starts to
// save.  The change is read from the environment:
//   MIRAVEL_SHIM_FOLDER   the folder (a path prefix) whose first created file triggers it
//   MIRAVEL_SHIM_CHANGE   "truncate PATH SIZE" or "zero PATH OFFSET LENGTH"
// It fires once.  Test-only; never linked into the program.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

int fired;

void Change(const char* path) {
    const char* folder = getenv("MIRAVEL_SHIM_FOLDER");
    const char* change = getenv("MIRAVEL_SHIM_CHANGE");
    if (fired || !folder || !change || !path || strncmp(path, folder, strlen(folder)) != 0) return;
    fired = 1;
    char what[16], target[4096];
    long long a = 0, b = 0;
    if (sscanf(change, "%15s %4095s %lld %lld", what, target, &a, &b) < 3) return;
    if (strcmp(what, "truncate") == 0) {
        if (truncate(target, static_cast<off_t>(a)) != 0) perror("shim truncate");
    } else if (strcmp(what, "zero") == 0) {
        int (*real_open)(const char*, int, ...) = reinterpret_cast<int (*)(const char*, int, ...)>(dlsym(RTLD_NEXT, "open"));
        const int fd = real_open(target, O_WRONLY);
        if (fd < 0) return;
        char zeros[4096];
        memset(zeros, 0, sizeof zeros);
        while (b > 0) {
            const size_t n = b < static_cast<long long>(sizeof zeros) ? static_cast<size_t>(b) : sizeof zeros;
            if (pwrite(fd, zeros, n, static_cast<off_t>(a)) != static_cast<ssize_t>(n)) break;
            a += static_cast<long long>(n);
            b -= static_cast<long long>(n);
        }
        close(fd);
    }
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list ap;
        va_start(ap, flags);
        mode = static_cast<mode_t>(va_arg(ap, int));
        va_end(ap);
        if (flags & O_CREAT) Change(path);
    }
    int (*real)(const char*, int, ...) = reinterpret_cast<int (*)(const char*, int, ...)>(dlsym(RTLD_NEXT, "open"));
    return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list ap;
        va_start(ap, flags);
        mode = static_cast<mode_t>(va_arg(ap, int));
        va_end(ap);
        if (flags & O_CREAT) Change(path);
    }
    int (*real)(const char*, int, ...) = reinterpret_cast<int (*)(const char*, int, ...)>(dlsym(RTLD_NEXT, "open64"));
    return real(path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list ap;
        va_start(ap, flags);
        mode = static_cast<mode_t>(va_arg(ap, int));
        va_end(ap);
        if (flags & O_CREAT) Change(path);
    }
    int (*real)(int, const char*, int, ...) = reinterpret_cast<int (*)(int, const char*, int, ...)>(dlsym(RTLD_NEXT, "openat"));
    return real(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list ap;
        va_start(ap, flags);
        mode = static_cast<mode_t>(va_arg(ap, int));
        va_end(ap);
        if (flags & O_CREAT) Change(path);
    }
    int (*real)(int, const char*, int, ...) = reinterpret_cast<int (*)(int, const char*, int, ...)>(dlsym(RTLD_NEXT, "openat64"));
    return real(dirfd, path, flags, mode);
}

}  // extern "C"
