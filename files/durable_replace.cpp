// The crash-safe replacement of a file: the temporary file, its flush, the
// caller's hook, the rename and the folder flush (see durable_replace.h).
#include "files/durable_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace miravel::files {
namespace {

// The folder holding `path`, as open() takes it.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Flushes the folder holding `path`, so that a rename in it is durable.
// Some file systems cannot flush a folder; the result is not needed.
void SyncFolder(const std::string& path) {
    const UniqueFd folder(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder) ::fsync(folder.get());
}

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

DurableReplace::DurableReplace(std::string target, TempName naming) : target_(std::move(target)), naming_(naming) {
    if (naming_ == TempName::TargetDotTmp) {
        temp_ = target_ + ".TMP";
        ownsTemp_ = true;  // a writer may make it by its path
    }
}

DurableReplace::~DurableReplace() { Abandon(); }

bool DurableReplace::Create() {
    if (finished_ || file_ || (naming_ == TempName::Unique && !temp_.empty())) return Fail(Step::Create, EINVAL);
    if (naming_ == TempName::Unique) {
        std::string pattern = target_ + ".XXXXXX";
        int fd;
        do {
            fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) return Fail(Step::Create, errno);
        file_.reset(fd);
        temp_ = std::move(pattern);
        ownsTemp_ = true;
        return true;
    }
    const int fd = OpenRetrying(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        ownsTemp_ = false;  // whatever stands at that name is not ours
        return Fail(Step::Create, error);
    }
    file_.reset(fd);
    return true;
}

bool DurableReplace::Commit(const std::function<void()>& beforeRename) {
    if (finished_) return committed_;
    if (temp_.empty()) return Fail(Step::Create, ENOENT);  // Unique without Create()
    if (!file_) {
        // Written by its path: opened again to be flushed.
        file_.reset(OpenRetrying(temp_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
        if (!file_) return Fail(Step::Flush, errno);
    }
    int synced;
    do {
        synced = ::fsync(file_.get());
    } while (synced != 0 && errno == EINTR);
    if (synced != 0) return Fail(Step::Flush, errno);
    if (!file_.Close()) return Fail(Step::Flush, errno);
    if (beforeRename) beforeRename();
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return Fail(Step::Rename, errno);
    committed_ = finished_ = true;
    SyncFolder(target_);
    return true;
}

void DurableReplace::Abandon() {
    if (finished_) return;
    finished_ = true;
    file_.reset();
    if (ownsTemp_) ::unlink(temp_.c_str());
}

bool DurableReplace::Fail(Step step, int error) {
    if (failedStep_ == Step::None) {
        failedStep_ = step;
        error_ = error;
    }
    Abandon();
    return false;
}

}  // namespace miravel::files
