// Replacing a file so that at every moment, crashes and power losses
// included, the file at its path is either the whole old file or the whole
// new one.
//
// The new contents go to a temporary file in the replaced file's folder (a
// rename is atomic only within one file system).  Create() makes it new and
// exclusively (O_EXCL: it never opens, truncates or follows anything that
// exists) under a short name of its own (NewTemporaryName of
// temporary_files.h: "." plus a fixed prefix, the process id, the tag of
// the boot and pid namespace, and a random part), locked while it is open,
// so that
//
//   - no other writer's temporary file, nor a file, folder or link that
//     happens to carry some name, is ever taken over or removed;
//   - saves to one target at the same moment each write a file of their
//     own, and the target is always one of them complete;
//   - a target whose name is as long as a name may be can still be
//     replaced;
//   - a temporary file left by a process that ended without removing it
//     (kill -9, a crash) is never mistaken for anything; the first
//     replacement of a process in a folder removes such stale files of
//     ended writers there (RemoveStaleTemporaryFilesOnce), and nothing
//     else.
//
// What the target names decides what is replaced:
//
//   - nothing: a new file, mode `newFileMode` less the umask;
//   - a regular file: that file, whose permission bits the new one keeps;
//   - a symbolic link (or a chain of them): the file the last link names,
//     in that file's folder, as above; the links stay as they are, so they
//     show the new file afterwards;
//   - anything else (a folder, a device, a FIFO, a socket): refused
//     (Step::Target), nothing is made.
//
// The caller writes the temporary file through Descriptor(), then calls
// Commit(), which
//
//   1. flushes the temporary file to the disk (fsync) and closes it,
//      checking both: a file whose data may not be on the disk must not
//      replace a good one;
//   2. checks the replaced path again: by now something other than a file
//      may stand there;
//   3. runs the caller's hook, if any, while the old file is still at the
//      replaced path (the document's save opens it there, so that what
//      still reads it can go on after the rename);
//   4. renames the temporary file over the replaced path;
//   5. flushes the folder, so the rename itself is on the disk.  Not
//      checked: some file systems cannot flush a folder, and the target is
//      a whole file either way.
//
// A caller that replaces many files in one folder (a split into parts)
// runs the steps in stages across them: it writes every file, starting
// its disk writes with StartFlush() as soon as it is written, then calls
// Flush() on each, so the disk writes of all of them go out together
// instead of one file's waiting for the last's, then Commit() with
// FolderFlush::Later on each, and flushes the folder once with
// FlushFolderOf().  Every file is still flushed before it replaces
// anything.
//
// When any step fails, when the caller calls Abandon(), or when the object
// is destroyed without a commit, the temporary file is removed and the
// target is untouched.  The temporary file is also entered in the registry
// of temporary_files.h while it exists, so that a program ended by a signal
// can remove it.  The step of the first failure and its errno are kept for
// the caller's message.
//
//     files::DurableReplace replace(path);
//     if (!replace.Create() || !Write(replace.Descriptor(), bytes)) return false;
//     return replace.Commit();
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>

#include "files/temporary_files.h"
#include "files/unique_fd.h"

namespace miravel::files {

// The file a replacement of a target replaces, found by following the
// target's symbolic links.
struct ReplacedFile {
    std::string path;     // the target, or the path the last of its links names
    int error = 0;        // the errno when the links cannot be followed (ELOOP: they do not end), else 0
    bool exists = false;  // something stands at `path`
    mode_t type = 0;      // what stands there: the S_IFMT bits of its mode
    mode_t permissions = 0;

    // Nothing stands there yet, or a regular file does.
    bool Replaceable() const { return error == 0 && (!exists || type == S_IFREG); }
};
ReplacedFile FindReplacedFile(const std::string& target);

// Flushes the folder that holds `path` to the disk (its renames), as
// Commit() does; not checked, for the same reason.
void FlushFolderOf(const std::string& path);

class DurableReplace {
public:
    // The step that failed first.
    enum class Step {
        None,    // nothing failed
        Target,  // the target is not a regular file (see TargetType())
        Create,  // following the target's links or making the temporary file (or Commit() without one)
        Flush,   // flushing or closing the temporary file
        Rename,  // the rename over the target
    };

    // Makes nothing yet.  `newFileMode`: the permission bits of the new
    // file when no file stands at the target (the umask applies).
    explicit DurableReplace(std::string target, mode_t newFileMode = 0666);
    // Abandons the replacement unless it was committed.
    ~DurableReplace();
    DurableReplace(const DurableReplace&) = delete;
    DurableReplace& operator=(const DurableReplace&) = delete;

    // Follows the target's links, checks what stands at the end and makes
    // the temporary file, open for writing at Descriptor().  False when the
    // target is not a regular file (Step::Target) or the file cannot be made
    // (Step::Create, with the errno: ELOOP for a chain of links that does
    // not end); the object is then finished and removes nothing.  Once only.
    bool Create();

    // The open temporary file (from Create()), -1 before and after.  The
    // object keeps owning it: Commit() flushes and closes it.
    int Descriptor() const { return file_.get(); }

    // The temporary file's path; empty until Create() succeeded.
    const std::string& TempPath() const { return temp_; }
    const std::string& Target() const { return target_; }
    // The path that is replaced: the target, or the path the last of its
    // links names.  Known once Create() ran.
    const std::string& ReplacedPath() const { return replaced_; }
    // After Step::Target: the type bits (S_IFMT of st_mode) of what stands
    // at ReplacedPath(); 0 otherwise.
    mode_t TargetType() const { return targetType_; }

    // Whether Commit() flushes the folder itself, or leaves that to the
    // caller's one FlushFolderOf() after a batch of commits.
    enum class FolderFlush { Now, Later };

    // Starts the disk writes of the temporary file's data written so far,
    // without waiting for them, so that a later Flush() waits less.
    void StartFlush();

    // Flushes the temporary file to the disk and closes it, checking both
    // (Step::Flush); Commit() does it when the caller has not.  True when
    // it is on the disk; a second call returns the first one's result.
    bool Flush();

    // Flush(), then checks ReplacedPath() again, runs
    // `beforeRename` (when given), renames the temporary file over
    // ReplacedPath() and flushes the folder (unless `folder` is Later).
    // True when the target is now the new file.  On failure the temporary
    // file is removed and the target untouched.  A second call returns the
    // first one's result; after Abandon() it is false.
    bool Commit(const std::function<void()>& beforeRename = {}, FolderFlush folder = FolderFlush::Now);

    // Gives the replacement up now: the temporary file is closed and
    // removed, the target untouched.  Nothing once committed.
    void Abandon();

    bool Committed() const { return committed_; }
    // The errno of the first failure; 0 when none, and for Step::Target
    // (TargetType() says what stands there).
    int Error() const { return error_; }
    Step FailedStep() const { return failedStep_; }

private:
    // Keeps the first failure, abandons, and returns false.
    bool Fail(Step step, int error);

    std::string target_;
    mode_t newFileMode_;
    std::string replaced_;
    std::string temp_;  // set once the file exists: this object's to remove
    UniqueFd file_;
    std::unique_ptr<TemporaryFileEntry> registered_;
    mode_t targetType_ = 0;
    bool created_ = false;  // Create() was called
    bool flushed_ = false;  // Flush() put the file on the disk and closed it
    bool finished_ = false;  // committed or abandoned
    bool committed_ = false;
    int error_ = 0;
    Step failedStep_ = Step::None;
};

}  // namespace miravel::files
