// Sequential file output through buffers, so that writing a file frame by
// frame costs one system call per 256 KiB rather than per frame (file
// systems charge much per write call, more than copying costs).  A full
// buffer is written by a thread of the writer's own while the caller fills
// the other buffer, so a producer that parses what it writes (the exporter)
// does not wait for the file system.  A write of a whole buffer's size or
// more is not copied: it goes from the caller's memory, after what is
// buffered, in one system call.
// A failed write (full disk, I/O error) is remembered: every later call
// reports failure once it is known (a full buffer's write at the latest by
// the next buffer's, Flush, Patch or Close), and Close returns false.  The
// errno of the first failed write is kept, also when the writing thread
// met it, so the caller can say why.
// A running checksum over a stretch of the output (BeginChecksum,
// EndChecksum) is computed by the writing thread as it writes each buffer,
// so that a producer on the other core does not pay for it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include "bitstream/file_io.h"

namespace miravel {

class BufferedWriter {
public:
    static constexpr size_t kBufferSize = 256 << 10;

    BufferedWriter() = default;
    ~BufferedWriter();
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
    // The errno of the first failed write or close, once the failure is
    // known; 0 while none failed (or a write failed without one).
    int Error() const { return error_; }
    bool IsOpen() const { return file_ != bitstream::kNoFile; }

    // A checksum that continues from `sum` over `n` more bytes.
    using Checksum = uint16_t (*)(const uint8_t* bytes, size_t n, uint16_t sum);
    // Starts a checksum (from 0) over the bytes written from now on.
    void BeginChecksum(Checksum checksum);
    // The checksum over the bytes written since BeginChecksum; waits for
    // the writing thread.  Ends the checksum.
    uint16_t EndChecksum();

    // Flushes, ends the writing thread and, for a file this writer created,
    // closes it.  False when any write failed.
    bool Close();

    // For a file that will be flushed to the disk when it is complete: the
    // writing thread starts the disk writes of every few megabytes written
    // (without waiting for them), so the final flush has little left to
    // do.  Applies to the files written from now on.
    void SetWriteBehind(bool on) { writeBehind_ = on; }

private:
    // Hands the current buffer to the writing thread (written here when
    // the thread cannot be started) and goes on in the other buffer.
    bool Submit();
    // Waits until the writing thread has written what it was handed.
    bool Drain();
    void StopThread();
    void RunThread(const std::stop_token& stop);
    // Adds the bytes of the current buffer from `bufferStart` (the offset
    // of its first byte) to `used` to the running checksum, here.
    void SumHere(const uint8_t* bytes, uint64_t bufferStart, size_t used);
    // Remembers a failure with `error`, the first failure's errno kept.
    void FailWith(int error);

    bitstream::FileHandle file_ = bitstream::kNoFile;
    bool ownsFile_ = false;
    std::unique_ptr<uint8_t[]> buffers_[2];
    int current_ = 0;
    size_t used_ = 0;
    uint64_t offset_ = 0;
    bool failed_ = false;
    int error_ = 0;
    bool writeBehind_ = false;
    Checksum checksum_ = nullptr;  // while a checksum runs
    uint64_t checksumFrom_ = 0;    // its first byte's offset

    // Shared with the writing thread, under mutex_.
    std::mutex mutex_;
    // Also woken by a stop request, through RunThread's stop callback: a
    // condition variable that waits on the token itself would take a lock
    // of its own at every buffer's notice.
    std::condition_variable changed_;
    const uint8_t* job_ = nullptr;  // a buffer being written
    size_t jobBytes_ = 0;
    bitstream::FileHandle jobFile_ = bitstream::kNoFile;
    bool jobFailed_ = false;
    int jobError_ = 0;  // the errno of the thread's failed write
    bool jobWriteBehind_ = false;
    Checksum jobChecksum_ = nullptr;  // sums the job's bytes from jobSumFrom_ on into sum_
    size_t jobSumFrom_ = 0;
    uint16_t sum_ = 0;

    // Ended by its stop token once it has written what it was handed.
    std::jthread thread_;  // last: ended before what it uses goes
};

}  // namespace miravel
