#include "cli/cue_file.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "cli/command_line.h"
#include "cli/printable_text.h"
#include "files/durable_replace.h"
#include "files/unique_fd.h"

namespace miravel::cli {

bool ReadCueSheetFile(const char* command, const std::string& path, CueSheet& sheet) {
    const files::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd) return Fail(command, Printable(path) + ": " + std::strerror(errno)) == 0;
    std::string text;
    std::vector<char> buffer(65536);
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail(command, Printable(path) + ": " + std::strerror(errno)) == 0;
        }
        if (n == 0) break;
        text.append(buffer.data(), static_cast<size_t>(n));
        if (text.size() > kMaxCueSheetBytes)
            return Fail(command, Printable(path) + ": the sheet is larger than " + std::to_string(kMaxCueSheetBytes) +
                                     " bytes") == 0;
    }
    std::string error;
    if (!ParseCueSheet(text, sheet, error)) return Fail(command, Printable(path) + ": " + error) == 0;
    return true;
}

bool WriteCueSheetFile(const char* command, const std::string& path, const std::string& text) {
    files::DurableReplace replace(path);
    bool ok = replace.Create();
    for (size_t at = 0; ok && at < text.size();) {
        const ssize_t n = ::write(replace.Descriptor(), text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) at += static_cast<size_t>(n);
    }
    const int writeError = ok ? 0 : errno;
    if (ok && replace.Commit()) return true;
    const int error = replace.Error() ? replace.Error() : writeError;
    return Fail(command, "cannot write " + Printable(path) + ": " + std::strerror(error ? error : EIO)) == 0;
}

}  // namespace miravel::cli
