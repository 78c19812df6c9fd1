#include "stream/buffered_writer.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <sys/uio.h>
#include <unistd.h>

namespace miravel {

using namespace bitstream;

namespace {

// Writes all of both pieces, the first one first, in as few system calls as
// the kernel allows; false on any failure or short write.
bool WritePieces(FileHandle file, const uint8_t* a, size_t na, const uint8_t* b, size_t nb) {
    iovec pieces[2] = {{const_cast<uint8_t*>(a), na}, {const_cast<uint8_t*>(b), nb}};
    iovec* next = na > 0 ? pieces : pieces + 1;
    int count = na > 0 ? 2 : 1;
    while (count > 0) {
        const ssize_t k = ::writev(file, next, count);
        if (k < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (k == 0) return false;
        auto done = static_cast<size_t>(k);
        while (count > 0 && done >= next->iov_len) {
            done -= next->iov_len;
            ++next;
            --count;
        }
        if (count > 0) {
            next->iov_base = static_cast<uint8_t*>(next->iov_base) + done;
            next->iov_len -= done;
        }
    }
    return true;
}

}  // namespace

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
    if (!buffer_) buffer_.reset(new (std::nothrow) uint8_t[kBufferSize]);
    if (!buffer_) return false;
    file_ = file;
    ownsFile_ = false;
    used_ = 0;
    offset_ = offset;
    failed_ = false;
    return true;
}

bool BufferedWriter::Flush() {
    if (failed_) return false;
    if (used_ > 0 && !WriteFile(file_, buffer_.get(), used_)) failed_ = true;
    used_ = 0;
    return !failed_;
}

bool BufferedWriter::Write(const void* data, size_t n) {
    if (failed_ || file_ == kNoFile) return false;
    const auto* p = static_cast<const uint8_t*>(data);
    offset_ += n;
    if (n >= kWriteThroughBytes) {
        if (!WritePieces(file_, buffer_.get(), used_, p, n)) failed_ = true;
        used_ = 0;
        return !failed_;
    }
    if (used_ + n > kBufferSize && !Flush()) return false;
    std::memcpy(buffer_.get() + used_, p, n);
    used_ += n;
    return true;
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
            failed_ = true;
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
    if (ownsFile_ && ::close(file_) != 0) failed_ = true;
    file_ = kNoFile;
    ownsFile_ = false;
    return !failed_;
}

}  // namespace miravel
