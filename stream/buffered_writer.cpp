#include "stream/buffered_writer.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

namespace miravel {

using namespace bitstream;

namespace {

// Writes all of the pieces, in order, in as few system calls as the kernel
// allows; false on any failure or short write (errno then says why).
bool WriteAll(FileHandle file, iovec* pieces, int count) {
    while (count > 0 && pieces->iov_len == 0) {
        ++pieces;
        --count;
    }
    while (count > 0) {
        const ssize_t k = ::writev(file, pieces, count);
        if (k < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (k == 0) {
            errno = ENOSPC;  // nothing written, no error given: the room ran out
            return false;
        }
        auto done = static_cast<size_t>(k);
        while (count > 0 && done >= pieces->iov_len) {
            done -= pieces->iov_len;
            ++pieces;
            --count;
        }
        if (count > 0) {
            pieces->iov_base = static_cast<uint8_t*>(pieces->iov_base) + done;
            pieces->iov_len -= done;
        }
    }
    return true;
}

}  // namespace

void BufferedWriter::FailWith(int error) {
    if (!failed_) error_ = error;
    failed_ = true;
}

BufferedWriter::~BufferedWriter() {
    Close();
    StopThread();
}

bool BufferedWriter::Create(const char* path) {
    Close();
    const FileHandle f = CreateForWrite(path);
    if (f == kNoFile) return false;
    if (!Attach(f, 0)) {
        CloseFile(f);
        return false;
    }
    ownsFile_ = true;
    return true;
}

bool BufferedWriter::Attach(FileHandle file, uint64_t offset) {
    Drain();
    for (auto& b : buffers_) {
        if (!b) b.reset(new (std::nothrow) uint8_t[kBufferSize]);
        if (!b) return false;
    }
    file_ = file;
    ownsFile_ = false;
    used_ = 0;
    offset_ = offset;
    failed_ = false;
    error_ = 0;
    checksum_ = nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    jobFailed_ = false;
    jobError_ = 0;
    sum_ = 0;
    return true;
}

void BufferedWriter::RunThread(const std::stop_token& stop) {
    // A stop request wakes the wait for a job.  Under the lock, so the wake
    // cannot fall between the wait's look at the token and its sleep.
    // Registered once: a buffer costs no more than it did.
    const std::stop_callback wake(stop, [this] {
        const std::lock_guard<std::mutex> lock(mutex_);
        changed_.notify_all();
    });
    // Bytes written since the disk writes were last started.
    constexpr size_t kWriteBehindBytes = size_t{8} << 20;
    size_t pending = 0;
    FileHandle pendingFile = kNoFile;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return job_ != nullptr || stop.stop_requested(); });
        if (!job_) return;  // stopped, with nothing left to write
        const uint8_t* bytes = job_;
        const size_t n = jobBytes_;
        const FileHandle file = jobFile_;
        const bool writeBehind = jobWriteBehind_;
        const Checksum checksum = jobChecksum_;
        const size_t sumFrom = jobSumFrom_;
        uint16_t sum = sum_;
        lock.unlock();
        const bool ok = WriteFile(file, bytes, n);
        if (checksum && sumFrom < n) sum = checksum(bytes + sumFrom, n - sumFrom, sum);
        const int error = ok ? 0 : errno;  // errno is this thread's: handed over with the result
        if (ok && writeBehind) {
            if (file != pendingFile) pending = 0;
            pendingFile = file;
            pending += n;
            if (pending >= kWriteBehindBytes) {
                // Starts writing back every dirty page of the file that is
                // not on its way yet; returns without waiting for the disk.
                ::sync_file_range(file, 0, 0, SYNC_FILE_RANGE_WRITE);
                pending = 0;
            }
        }
        lock.lock();
        sum_ = sum;
        if (!ok && !jobFailed_) jobError_ = error;
        if (!ok) jobFailed_ = true;
        job_ = nullptr;
        changed_.notify_all();
    }
}

void BufferedWriter::StopThread() {
    if (!thread_.joinable()) return;
    thread_.request_stop();  // wakes its wait for a job
    thread_.join();
}

bool BufferedWriter::Drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return job_ == nullptr; });
    if (jobFailed_) FailWith(jobError_);
    return !failed_;
}

bool BufferedWriter::Submit() {
    if (!Drain()) return false;
    if (used_ == 0) return true;
    if (!thread_.joinable()) {
        try {
            thread_ = std::jthread([this](std::stop_token stop) { RunThread(stop); });
        } catch (...) {
            // No thread: the buffer is written here.
        }
    }
    const uint64_t bufferStart = offset_ - used_;
    if (!thread_.joinable()) {
        SumHere(buffers_[current_].get(), bufferStart, used_);
        if (!WriteFile(file_, buffers_[current_].get(), used_)) FailWith(errno);
        used_ = 0;
        return !failed_;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job_ = buffers_[current_].get();
        jobBytes_ = used_;
        jobFile_ = file_;
        jobWriteBehind_ = writeBehind_;
        jobChecksum_ = checksum_;
        jobSumFrom_ = checksumFrom_ > bufferStart ? static_cast<size_t>(checksumFrom_ - bufferStart) : 0;
    }
    changed_.notify_all();
    current_ ^= 1;
    used_ = 0;
    return true;
}

bool BufferedWriter::Flush() {
    if (failed_) return false;
    Submit();
    return Drain();
}

bool BufferedWriter::Write(const void* data, size_t n) { return Write(data, n, nullptr, 0); }

bool BufferedWriter::Write(const void* first, size_t n, const void* second, size_t n2) {
    if (failed_ || file_ == kNoFile) return false;
    if (n + n2 >= kBufferSize) {
        if (!Drain()) return false;
        SumHere(buffers_[current_].get(), offset_ - used_, used_);
        SumHere(static_cast<const uint8_t*>(first), offset_, n);
        SumHere(static_cast<const uint8_t*>(second), offset_ + n, n2);
        offset_ += n + n2;
        iovec pieces[3] = {
            {buffers_[current_].get(), used_}, {const_cast<void*>(first), n}, {const_cast<void*>(second), n2}};
        if (!WriteAll(file_, pieces, 3)) FailWith(errno);
        used_ = 0;
        return !failed_;
    }
    for (const auto& [p, k] : {std::pair{first, n}, std::pair{second, n2}}) {
        if (k == 0) continue;
        if (used_ + k > kBufferSize && !Submit()) return false;
        std::memcpy(buffers_[current_].get() + used_, p, k);
        used_ += k;
        offset_ += k;  // after Submit, which takes offset_ - used_ as the buffer's first byte
    }
    return true;
}

void BufferedWriter::SumHere(const uint8_t* bytes, uint64_t bufferStart, size_t used) {
    if (!checksum_ || used == 0) return;
    const size_t from = checksumFrom_ > bufferStart ? static_cast<size_t>(checksumFrom_ - bufferStart) : 0;
    if (from >= used) return;
    std::lock_guard<std::mutex> lock(mutex_);  // sum_ is the writing thread's while it has a job; none now
    sum_ = checksum_(bytes + from, used - from, sum_);
}

void BufferedWriter::BeginChecksum(Checksum checksum) {
    Drain();
    checksum_ = checksum;
    checksumFrom_ = offset_;
    std::lock_guard<std::mutex> lock(mutex_);
    sum_ = 0;
}

uint16_t BufferedWriter::EndChecksum() {
    Drain();
    // What is still in the current buffer is summed here.
    SumHere(buffers_[current_].get(), offset_ - used_, used_);
    checksumFrom_ = offset_;  // the buffered bytes are summed: none of them again
    checksum_ = nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    return sum_;
}

bool BufferedWriter::WriteFill(uint8_t byte, size_t n) {
    uint8_t block[64];
    std::memset(block, byte, sizeof block);
    while (n > 0) {
        const size_t k = n < sizeof block ? n : sizeof block;
        if (!Write(block, k)) return false;
        n -= k;
    }
    return true;
}

bool BufferedWriter::Patch(uint64_t offset, const void* data, size_t n) {
    if (!Flush()) return false;
    const auto* p = static_cast<const uint8_t*>(data);
    while (n > 0) {
        const ssize_t k = ::pwrite(file_, p, n, static_cast<off_t>(offset));
        if (k <= 0) {
            FailWith(k < 0 ? errno : ENOSPC);
            return false;
        }
        p += k;
        n -= static_cast<size_t>(k);
        offset += static_cast<uint64_t>(k);
    }
    return true;
}

bool BufferedWriter::Close() {
    if (file_ == kNoFile) return !failed_;
    Flush();
    StopThread();
    if (ownsFile_ && ::close(file_) != 0) FailWith(errno);
    file_ = kNoFile;
    ownsFile_ = false;
    return !failed_;
}

}  // namespace miravel
