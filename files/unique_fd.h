// The owner of one POSIX file descriptor: it closes the descriptor when it
// is destroyed or given another, and can be moved but not copied, so a
// descriptor is closed exactly once on every path out of a function.
//
// Closing a file that was written can fail (a network file system, for one,
// may report a failed write only then), so a writer calls Close() and checks
// it; the destructor closes without telling.
#pragma once

namespace miravel::files {

class UniqueFd {
public:
    UniqueFd() = default;
    // Takes over `fd`; a negative value holds nothing.
    explicit UniqueFd(int fd) noexcept : fd_(fd < 0 ? -1 : fd) {}
    ~UniqueFd() { reset(); }

    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    // The descriptor, or -1.
    int get() const noexcept { return fd_; }
    explicit operator bool() const noexcept { return fd_ >= 0; }

    // Gives up the descriptor without closing it; the caller owns it now.
    int release() noexcept {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

    // Closes the held descriptor (ignoring the result) and takes over `fd`.
    void reset(int fd = -1) noexcept;

    // Closes the held descriptor now.  False, with errno as close() left it,
    // when the close reported a failure; the descriptor is gone either way
    // (it is never closed twice).  True when nothing was held.
    bool Close() noexcept;

private:
    int fd_ = -1;
};

}  // namespace miravel::files
