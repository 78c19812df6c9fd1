// The crash-safe replacement of a file: following the target's links, the
// exclusive temporary file, its flush, the caller's hook, the rename and the
// folder flush (see durable_replace.h).
#include "files/durable_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>

namespace miravel::files {
namespace {

// A chain of links longer than this does not end (the kernel's own limit).
constexpr int kMaxLinks = 40;
constexpr int kNameTries = 100;

// `path` up to and including its last slash; empty for a name alone.
std::string FolderPrefix(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The folder holding `path`, as open() takes it.
std::string FolderOf(const std::string& path) {
    const std::string prefix = FolderPrefix(path);
    if (prefix.empty()) return ".";
    return prefix.size() == 1 ? prefix : prefix.substr(0, prefix.size() - 1);
}

// Flushes the folder holding `path`, so that a rename in it is durable.
// Some file systems cannot flush a folder; the result is not needed.
void SyncFolder(const std::string& path) {
    const UniqueFd folder(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder) ::fsync(folder.get());
}

}  // namespace

void FlushFolderOf(const std::string& path) { SyncFolder(path); }

ReplacedFile FindReplacedFile(const std::string& target) {
    ReplacedFile found;
    std::string path = target;
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            // Nothing there (a link that dangles, or none): the file is made
            // here.  Any other error (a folder that cannot be searched, a
            // file where a folder should be) is the caller's answer.
            if (errno != ENOENT) found.error = errno;
            found.path = std::move(path);
            return found;
        }
        if (!S_ISLNK(st.st_mode)) {
            found.path = std::move(path);
            found.exists = true;
            found.type = st.st_mode & S_IFMT;
            found.permissions = st.st_mode & 0777;
            return found;
        }
        char link[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), link, sizeof link);
        if (n <= 0 || static_cast<size_t>(n) >= sizeof link) {
            found.error = n < 0 ? errno : n == 0 ? ENOENT : ENAMETOOLONG;
            found.path = std::move(path);
            return found;
        }
        const std::string text(link, static_cast<size_t>(n));
        // A relative link is read from the folder that holds it.
        path = text[0] == '/' ? text : FolderPrefix(path) + text;
    }
    found.error = ELOOP;
    found.path = std::move(path);
    return found;
}

DurableReplace::DurableReplace(std::string target, mode_t newFileMode)
    : target_(std::move(target)), newFileMode_(newFileMode) {}

DurableReplace::~DurableReplace() { Abandon(); }

bool DurableReplace::Create() {
    if (finished_ || created_) return Fail(Step::Create, EINVAL);
    created_ = true;
    const ReplacedFile found = FindReplacedFile(target_);
    replaced_ = found.path;
    if (found.error != 0) return Fail(Step::Create, found.error);
    if (!found.Replaceable()) {
        targetType_ = found.type;
        return Fail(Step::Target, 0);
    }
    // A replaced file keeps its permission bits.
    const mode_t mode = found.exists ? found.permissions : newFileMode_;
    const std::string folder = FolderPrefix(replaced_);
    // What killed writers left here goes first (once a process per folder).
    RemoveStaleTemporaryFilesOnce(FolderOf(replaced_));
    for (int tries = 0; tries < kNameTries; ++tries) {
        std::string name = folder + NewTemporaryName();
        // A signal that would remove the registered files waits until the
        // file that is made here is registered.
        const CleanupSignalsHeld held;
        if (!held.Held()) return Fail(Step::Create, EINTR);  // a signal is ending the process
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
        if (fd < 0) {
            if (errno == EEXIST || errno == EINTR) continue;
            return Fail(Step::Create, errno);
        }
        file_.reset(fd);
        temp_ = std::move(name);
        registered_ = std::make_unique<TemporaryFileEntry>(temp_.c_str());
        if (!registered_->Registered()) return Fail(Step::Create, ENOMEM);  // removes the file
        // Held while the file is open: a live writer's file is never taken
        // for a stale one.  Where the file system has no such locks, the
        // writer's process id alone tells.
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        ::fcntl(fd, F_OFD_SETLK, &lock);
        // The umask may have taken bits the old file had.
        if (found.exists) ::fchmod(fd, mode);
        return true;
    }
    return Fail(Step::Create, EEXIST);
}

void DurableReplace::StartFlush() {
    // Only a hint: Flush() checks what reached the disk.
    if (file_ && !flushed_) ::sync_file_range(file_.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool DurableReplace::Flush() {
    if (flushed_) return true;
    if (finished_) return false;
    if (!file_) return Fail(Step::Create, ENOENT);  // Create() was not called
    int synced;
    do {
        synced = ::fsync(file_.get());
    } while (synced != 0 && errno == EINTR);
    if (synced != 0) return Fail(Step::Flush, errno);
    if (!file_.Close()) return Fail(Step::Flush, errno);
    flushed_ = true;
    return true;
}

bool DurableReplace::Commit(const std::function<void()>& beforeRename, FolderFlush folder) {
    if (finished_) return committed_;
    if (!Flush()) return false;
    // What stands at the replaced path may have changed since Create():
    // a rename would replace a folder's place or a device node as well.
    struct stat st {};
    if (::lstat(replaced_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        targetType_ = st.st_mode & S_IFMT;
        return Fail(Step::Target, 0);
    }
    if (beforeRename) beforeRename();
    if (::rename(temp_.c_str(), replaced_.c_str()) != 0) return Fail(Step::Rename, errno);
    committed_ = finished_ = true;
    registered_.reset();  // after the rename: the name is gone by now
    if (folder == FolderFlush::Now) SyncFolder(replaced_);
    return true;
}

void DurableReplace::Abandon() {
    if (finished_) return;
    finished_ = true;
    file_.reset();
    if (!temp_.empty()) ::unlink(temp_.c_str());
    registered_.reset();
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
