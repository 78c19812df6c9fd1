/*
 * Reads a cue sheet file into memory under the size bound and passes the text to ParseCueSheet.
 * Writes sheet text through files::DurableReplace, committing only after every byte has been
 * written.
 */
#include "operations/cue_sheet_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "files/durable_replace.h"
#include "files/unique_fd.h"

namespace miravel {

Result<CueSheet> LoadCueSheet(const std::string& path) {
    // O_NONBLOCK keeps open from waiting on a FIFO; the S_ISREG test then refuses anything but a
    // regular file.
    const files::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0) {
        const int e = errno;
        return SystemFailure(e, e == ENOENT ? FailureKind::NotFound : FailureKind::Io);
    }
    if (!S_ISREG(st.st_mode)) return Fail(FailureKind::Refused, "not a regular file");
    std::string text;
    std::vector<char> buffer(65536);
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return SystemFailure(errno);
        if (n == 0) break;
        text.append(buffer.data(), static_cast<size_t>(n));
        // Stops as soon as the text passes the bound, so at most one buffer beyond it is held.
        if (text.size() > kMaxCueSheetBytes)
            return Fail(FailureKind::BadInput,
                        "the sheet is larger than " + std::to_string(kMaxCueSheetBytes) + " bytes");
    }
    return ParseCueSheet(text);
}

Status SaveCueSheet(const std::string& path, const std::string& text) {
    files::DurableReplace replace(path);
    bool ok = replace.Create();
    int writeError = 0;
    for (size_t at = 0; ok && at < text.size();) {
        const ssize_t n = ::write(replace.Descriptor(), text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of zero bytes would repeat endlessly, so it counts as EIO.
            writeError = n < 0 ? errno : EIO;
            ok = false;
        } else {
            at += static_cast<size_t>(n);
        }
    }
    if (ok && replace.Commit()) return {};
    // The replacement's own error comes first, then the write's, and EIO when neither gives one.
    const int e = replace.Error() ? replace.Error() : writeError;
    return SystemFailure(e ? e : EIO);
}

}  // namespace miravel
