#include "operations/cue_sheet_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "files/durable_replace.h"
#include "files/unique_fd.h"

namespace miravel {

bool LoadCueSheet(const std::string& path, CueSheet& sheet, std::string& error) {
    const files::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "not a regular file";
        return false;
    }
    std::string text;
    std::vector<char> buffer(65536);
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::strerror(errno);
            return false;
        }
        if (n == 0) break;
        text.append(buffer.data(), static_cast<size_t>(n));
        if (text.size() > kMaxCueSheetBytes) {
            error = "the sheet is larger than " + std::to_string(kMaxCueSheetBytes) + " bytes";
            return false;
        }
    }
    return ParseCueSheet(text, sheet, error);
}

bool SaveCueSheet(const std::string& path, const std::string& text, std::string& error) {
    files::DurableReplace replace(path);
    bool ok = replace.Create();
    int writeError = 0;
    for (size_t at = 0; ok && at < text.size();) {
        const ssize_t n = ::write(replace.Descriptor(), text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            writeError = n < 0 ? errno : EIO;
            ok = false;
        } else {
            at += static_cast<size_t>(n);
        }
    }
    if (ok && replace.Commit()) return true;
    const int e = replace.Error() ? replace.Error() : writeError;
    error = std::strerror(e ? e : EIO);
    return false;
}

}  // namespace miravel
