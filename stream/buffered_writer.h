// Sequential file output through a large buffer, so that writing a file
// frame by frame costs one system call per megabyte rather than per frame.
// Large writes (kWriteThroughBytes or more) are not copied: they are
// written from the caller's memory, after what is buffered, in one system
// call.
// A failed write (full disk, I/O error) is remembered: every later call
// reports failure, and Close returns false.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "bitstream/file_io.h"

namespace miravel {

class BufferedWriter {
public:
    static constexpr size_t kBufferSize = 1 << 20;
    static constexpr size_t kWriteThroughBytes = 16 << 10;

    BufferedWriter() = default;
    ~BufferedWriter() { Close(); }
    BufferedWriter(const BufferedWriter&) = delete;
    BufferedWriter& operator=(const BufferedWriter&) = delete;

    // Creates `path` (replacing an existing file).  False when it cannot.
    bool Create(const char* path);
    // Writes through an already open handle, starting at its current
    // offset `offset`; the handle stays the caller's.
    bool Attach(bitstream::FileHandle file, uint64_t offset);

    bool Write(const void* data, size_t n);
    // Writes `n` bytes from `first`, then `n2` from `second`.
    bool Write(const void* first, size_t n, const void* second, size_t n2);
    // Writes `n` bytes of value `byte`.
    bool WriteFill(uint8_t byte, size_t n);
    // Overwrites bytes already written at `offset` (flushes first).
    bool Patch(uint64_t offset, const void* data, size_t n);
    bool Flush();

    // Offset of the next byte to be written.
    uint64_t Offset() const { return offset_; }
    bool Failed() const { return failed_; }
    bool IsOpen() const { return file_ != bitstream::kNoFile; }

    // Flushes and, for a file this writer created, closes it.  False when
    // any write failed.
    bool Close();

private:
    bitstream::FileHandle file_ = bitstream::kNoFile;
    bool ownsFile_ = false;
    std::unique_ptr<uint8_t[]> buffer_;
    size_t used_ = 0;
    uint64_t offset_ = 0;
    bool failed_ = false;
};

}  // namespace miravel
