// A lowered limit on the size of the files this process and the programs
// it starts write, as a full disk would set one.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace miravel::test {

// While it lives, a write past `bytes` fails with EFBIG ("File too large")
// rather than ending the writer with SIGXFSZ; the limit and the signal's
// handling pass to the programs started meanwhile.  The old limit and
// handling come back when it goes.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ok_ = ::getrlimit(RLIMIT_FSIZE, &old_) == 0;
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = old_;
        limited.rlim_cur = bytes;
        ok_ = ok_ && ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldSignal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    // Whether the limit was set.
    bool ok() const { return ok_; }

private:
    rlimit old_{};
    void (*oldSignal_)(int) = SIG_DFL;
    bool ok_ = false;
};

}  // namespace miravel::test
