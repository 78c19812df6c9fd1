// A thin layer over POSIX file I/O with 64-bit offsets.  Handles are plain
// descriptors; every call retries on EINTR and reports failure as -1/false
// with errno left as the system set it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "files/unique_fd.h"

namespace miravel::bitstream {

using FileHandle = int;
// The owner of an open FileHandle: closes it when it goes.
using UniqueFile = files::UniqueFd;
inline constexpr FileHandle kNoFile = -1;

enum class SeekOrigin { Begin, Current, End };

// Opens an existing regular file for reading (other readers and writers
// are not excluded).  kNoFile when it cannot be opened or is not a regular
// file (errno EISDIR for a directory, EINVAL for a FIFO, device or socket).
FileHandle OpenForRead(const char* path);

// Creates `path` for writing, replacing an existing file.  kNoFile on failure.
FileHandle CreateForWrite(const char* path);

void CloseFile(FileHandle file);

// Reads up to `count` bytes; the number read (0 at end of file) or -1.
int64_t ReadFile(FileHandle file, void* buffer, size_t count);

// Reads up to `count` bytes into `buffer` and, once that is full, up to
// `count2` more into `buffer2` (one system call); the total read or -1.
int64_t ReadFileInto(FileHandle file, void* buffer, size_t count, void* buffer2, size_t count2);

// Writes all `count` bytes; false on any failure or short write.
bool WriteFile(FileHandle file, const void* buffer, size_t count);

// Moves the file position; the new position or -1.
int64_t SeekTo(FileHandle file, int64_t offset, SeekOrigin origin);

// The file's size in bytes, or -1.
int64_t FileSize(FileHandle file);

}  // namespace miravel::bitstream
