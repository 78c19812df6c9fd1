// Replacing a file so that at every moment, crashes and power losses
// included, the file at its path is either the whole old file or the whole
// new one.
//
// The new contents go to a temporary file in the target's folder (a rename
// is atomic only within one file system).  The caller writes it, through
// the descriptor Create() opens or by opening the temporary file's path
// itself, then calls Commit(), which
//
//   1. flushes the temporary file to the disk (fsync) and closes it,
//      checking both: a file whose data may not be on the disk must not
//      replace a good one;
//   2. runs the caller's hook, if any, while the old file is still at the
//      target's path (the document's save opens it there, so that what
//      still reads it can go on after the rename);
//   3. renames the temporary file over the target;
//   4. flushes the folder, so the rename itself is on the disk.  Not
//      checked: some file systems cannot flush a folder, and the target is
//      a whole file either way.
//
// When any step fails, when the caller calls Abandon(), or when the object
// is destroyed without a commit, the temporary file is removed and the
// target is untouched.  The errno and step of the first failure are kept
// for the caller's message.
//
//     files::DurableReplace replace(path, files::TempName::Unique);
//     if (!replace.Create() || !Write(replace.Descriptor(), bytes)) return false;
//     return replace.Commit();
#pragma once

#include <functional>
#include <string>

#include "files/unique_fd.h"

namespace miravel::files {

// How the temporary file is named.
enum class TempName {
    // The target's path plus ".XXXXXX" made unique by mkostemp: no other
    // writer's temporary file is ever taken over.  Mode 0600.  Create()
    // must be called: the name exists only once the file does.
    Unique,
    // The target's path plus ".TMP", mode 0666 less the umask; a file
    // already there is truncated.  The name is known from the start, so a
    // writer may create and write the file by its path instead of calling
    // Create(); the object removes that file unless it commits.
    TargetDotTmp,
};

class DurableReplace {
public:
    // The step that failed first.
    enum class Step {
        None,    // nothing failed
        Create,  // making the temporary file (or Commit() without one)
        Flush,   // flushing or closing the temporary file
        Rename,  // the rename over the target
    };

    // Names the temporary file; makes nothing yet.
    DurableReplace(std::string target, TempName naming);
    // Abandons the replacement unless it was committed.
    ~DurableReplace();
    DurableReplace(const DurableReplace&) = delete;
    DurableReplace& operator=(const DurableReplace&) = delete;

    // Makes the temporary file, open for writing at Descriptor().  False
    // (Step::Create, with the errno) when it cannot be made; the object is
    // then finished and never removes a file it did not make.  Once only.
    bool Create();

    // The open temporary file (from Create()), -1 before and after.  The
    // object keeps owning it: Commit() flushes and closes it.
    int Descriptor() const { return file_.get(); }

    // The temporary file's path; for TempName::Unique empty until Create()
    // succeeded.
    const std::string& TempPath() const { return temp_; }
    const std::string& Target() const { return target_; }

    // Flushes the temporary file, runs `beforeRename` (when given) and
    // renames the temporary file over the target, then flushes the folder.
    // True when the target is now the new file.  On failure the temporary
    // file is removed and the target untouched.  A second call returns the
    // first one's result; after Abandon() it is false.
    bool Commit(const std::function<void()>& beforeRename = {});

    // Gives the replacement up now: the temporary file is closed and
    // removed, the target untouched.  Nothing once committed.
    void Abandon();

    bool Committed() const { return committed_; }
    // The errno of the first failure, 0 when none.
    int Error() const { return error_; }
    Step FailedStep() const { return failedStep_; }

private:
    // Keeps the first failure, abandons, and returns false.
    bool Fail(Step step, int error);

    std::string target_;
    TempName naming_;
    std::string temp_;
    UniqueFd file_;
    bool ownsTemp_ = false;  // the file at temp_ is this object's to remove
    bool finished_ = false;  // committed or abandoned
    bool committed_ = false;
    int error_ = 0;
    Step failedStep_ = Step::None;
};

}  // namespace miravel::files
