// Reading a file front to back on a thread of its own.
//
// A scan of a long file spends as much time in the read calls (the
// kernel's copy and, on virtual machines above all, the cost of each call)
// as in parsing, and the parser's ring lets it ask for under 60 kB at a
// time.  A ReadAheadFile reads the file in blocks of 1 MiB on a second
// thread, a few blocks ahead of the parser, and hands the parser its bytes
// from them: each call is then one copy within memory the other core has
// just filled, and the read calls overlap the parsing.
//
// Use: construct over an open descriptor positioned where reading is to go
// on; call Read (one thread only) until it returns 0 (the end of the file)
// or -1 (a read error, with the errno of the failed call available from
// Error()).  The descriptor stays the caller's; destroy the ReadAheadFile
// before closing it.  Destruction asks the thread to stop (its stop
// token) and joins it, without reading the rest.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include "bitstream/file_io.h"

namespace miravel::bitstream {

class ReadAheadFile {
public:
    static constexpr size_t kBlockBytes = size_t{1} << 20;
    static constexpr unsigned kBlocks = 4;

    // Files shorter than this are read directly: the thread would not pay.
    static constexpr int64_t kWorthwhileBytes = 8 * int64_t{kBlockBytes};

    explicit ReadAheadFile(FileHandle file);
    ~ReadAheadFile();
    ReadAheadFile(const ReadAheadFile&) = delete;
    ReadAheadFile& operator=(const ReadAheadFile&) = delete;

    // False when the buffers or the thread could not be had; Read then
    // reads the descriptor directly.
    bool Running() const { return thread_.joinable(); }

    // Up to `count` bytes into `buffer` and, once that is full, up to
    // `count2` more into `buffer2`: the number copied, 0 at the end of the
    // file, -1 when the read failed there.  Like ReadFileInto, it may
    // return fewer bytes than asked for before the end.
    int64_t Read(void* buffer, size_t count, void* buffer2, size_t count2);

    // The errno of the read that failed, or 0.
    int Error() const { return error_; }

private:
    void Run(const std::stop_token& stop);
    size_t CopyOut(uint8_t* out, size_t count);

    FileHandle file_;
    std::unique_ptr<uint8_t[]> blocks_;
    size_t length_[kBlocks] = {};  // bytes in each block; 0 marks the end

    std::mutex lock_;
    // Also woken by a stop request, through Run's stop callback: a
    // condition variable that waits on the token itself would take a lock
    // of its own at every notice.
    std::condition_variable changed_;
    uint64_t filled_ = 0;    // blocks the thread has finished
    uint64_t consumed_ = 0;  // blocks the reader has finished with
    int error_ = 0;
    bool failedBlock_ = false;  // the block after the last filled one failed

    // The reader's side, touched by the reading thread only.
    uint64_t current_ = 0;   // block being read from
    size_t offset_ = 0;      // bytes of it already handed out
    bool available_ = false; // current_ < filled_ is known
    bool ended_ = false;

    std::jthread thread_;  // last: ended before what it uses goes
};

}  // namespace miravel::bitstream
