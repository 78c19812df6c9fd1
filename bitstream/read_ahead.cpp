/*
 * Reads a file ahead on a worker thread into a ring of kBlocks blocks of kBlockBytes each, and
 * hands the bytes out to Read in order. The worker fills blocks in rising order and publishes each
 * one through filled_ and length_. The reader advances current_ and releases finished blocks by
 * raising consumed_; these shared counters are guarded by lock_ and signalled through changed_.
 * When Running() is false, Read goes straight to the file.
 */
#include "bitstream/read_ahead.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>

namespace miravel::bitstream {

ReadAheadFile::ReadAheadFile(FileHandle file) : file_(file) {
    blocks_.reset(new (std::nothrow) uint8_t[kBlockBytes * kBlocks]);
    // A failed allocation or thread start leaves blocks_ empty and no thread started.
    if (!blocks_) return;
    try {
        thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
    } catch (const std::system_error&) {
        blocks_.reset();
    }
}

ReadAheadFile::~ReadAheadFile() {
    if (!thread_.joinable()) return;
    thread_.request_stop();  // wakes its wait for a free block
    thread_.join();
}

void ReadAheadFile::Run(const std::stop_token& stop) {
    // A stop request wakes the wait for a free block.  Under the lock, so
    // the wake cannot fall between the wait's look at the token and its
    // sleep.  Registered once: a block costs no more than it did.
    const std::stop_callback wake(stop, [this] {
        const std::lock_guard<std::mutex> hold(lock_);
        changed_.notify_all();
    });
    for (uint64_t block = 0;; ++block) {
        {
            std::unique_lock<std::mutex> hold(lock_);
            // The condition block - consumed_ < kBlocks keeps the worker at most kBlocks blocks
            // ahead of the reader, so the slot it fills is one the reader has released.
            changed_.wait(hold, [&] { return stop.stop_requested() || block - consumed_ < kBlocks; });
            if (stop.stop_requested()) return;
        }
        const size_t slot = block % kBlocks;
        uint8_t* to = blocks_.get() + slot * kBlockBytes;
        size_t got = 0;
        int err = 0;
        while (got < kBlockBytes) {
            const int64_t n = ReadFile(file_, to + got, kBlockBytes - got);
            if (n < 0) {
                err = errno != 0 ? errno : EIO;
                break;
            }
            // A short read is retried and only a 0 ends the loop; a block published with length 0
            // tells CopyOut that the file has ended.
            if (n == 0) break;
            got += static_cast<size_t>(n);
        }
        {
            const std::lock_guard<std::mutex> hold(lock_);
            // Bytes read before a failure are handed out first.
            if (got > 0 || err == 0) {
                length_[slot] = got;
                filled_ = block + 1;
            }
            if (err != 0) {
                error_ = err;
                failedBlock_ = true;
            }
        }
        changed_.notify_all();
        if (err != 0 || got == 0) return;
    }
}

size_t ReadAheadFile::CopyOut(uint8_t* out, size_t count) {
    size_t copied = 0;
    while (copied < count && !ended_) {
        if (!available_) {
            std::unique_lock<std::mutex> hold(lock_);
            // Blocks before current_ are finished, and raising consumed_ to current_ lets a worker
            // that is waiting on a full ring continue.
            const bool freed = consumed_ != current_;
            consumed_ = current_;
            if (freed) changed_.notify_all();
            changed_.wait(hold, [&] { return filled_ > current_ || failedBlock_; });
            // If failedBlock_ woke this wait with no new block, the bytes copied so far are
            // returned and Read reports error_.
            if (filled_ <= current_) break;  // the read of this block failed
            available_ = true;
        }
        const size_t slot = current_ % kBlocks;
        const size_t length = length_[slot];
        if (length == 0) {
            ended_ = true;
            break;
        }
        const size_t n = std::min(count - copied, length - offset_);
        std::memcpy(out + copied, blocks_.get() + slot * kBlockBytes + offset_, n);
        copied += n;
        offset_ += n;
        if (offset_ == length) {
            ++current_;
            offset_ = 0;
            available_ = false;
        }
    }
    return copied;
}

int64_t ReadAheadFile::Read(void* buffer, size_t count, void* buffer2, size_t count2) {
    if (!Running()) return ReadFileInto(file_, buffer, count, buffer2, count2);
    size_t total = CopyOut(static_cast<uint8_t*>(buffer), count);
    if (total == count && count2 > 0) total += CopyOut(static_cast<uint8_t*>(buffer2), count2);
    // Bytes already copied are returned even after a failure or the end of the file; the -1 or 0
    // comes on the next call.
    if (total > 0) return static_cast<int64_t>(total);
    if (ended_) return 0;
    errno = error_;
    return -1;
}

}  // namespace miravel::bitstream
