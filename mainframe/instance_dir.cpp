// The running instance's private folder.
#include "mainframe/instance_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace miravel {
namespace {

// A real folder (lstat: a link is not one), the user's, closed to others.
bool OwnClosedFolder(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

}  // namespace

bool PrivateDirectory(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return OwnClosedFolder(path);
}

std::optional<std::string> InstanceDirectory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && OwnClosedFolder(runtime)) {
        const std::string folder = std::string(runtime) + "/miravel-editor";
        if (PrivateDirectory(folder)) return folder;
    }
    const std::string folder = "/tmp/miravel-editor-" + std::to_string(geteuid());
    if (PrivateDirectory(folder)) return folder;
    return std::nullopt;
}

}  // namespace miravel
