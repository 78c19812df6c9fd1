// The temporary files this process is writing at the moment, so that a
// program ended by a signal (Ctrl+C, a kill from the session manager) can
// remove them on its way out instead of leaving partial files of many
// megabytes next to the user's files, and the removal of the temporary
// files that a process ended without that chance (kill -9, a crash, a
// power loss) left behind.
//
// files::DurableReplace names its temporary file here (NewTemporaryName),
// enters it in the registry while it owns it, and removes the stale files
// of its folder before it makes the first one there.
//
// The registry.  A program that wants the clean-up installs
// InstallSignalCleanup(): its handler removes every registered file and
// then lets the signal end the process as it would have.  The registry
// takes any number of files (a split holds one per part): fixed blocks of
// slots chained by atomic pointers, each new block allocated by the
// registering thread, never by the handler.  Everything the handler does
// is safe in a signal handler (atomic flags, unlink, raise): it never
// allocates or locks, and a path is never read while it is being written.
// A stretch of work that must not be cut in two by such a signal (making a
// file and registering it; putting the parts of a split in place one after
// another) runs under a CleanupSignalsHeld: a signal that comes meanwhile
// is taken when the stretch ends.
//
// Stale files.  A temporary file is named
//
//     .miravel-<pid>-<tag><random>
//
// <pid> the writer's process id in decimal, <tag> 6 letters and digits
// that stand for the boot of the system and the writer's pid namespace
// (a process id means something only within both), <random> 8 letters
// and digits.  The name is short (31 bytes at most) and does not grow with
// the target's, so a target whose name is as long as a name may be can
// still be replaced.
// The writer holds an open file description lock (F_OFD_SETLK) on the file
// while it is open.  A file is stale, and removed, only when
//
//   - its name is exactly of that form, with this process's tag (a writer
//     of another boot, machine or container is never judged by a process
//     id that means nothing here);
//   - it is a regular file, not a link, owned by this user, with one name;
//   - no process has its pid (kill(pid, 0) says ESRCH): a writer that has
//     closed its file but not yet put it in place is still alive;
//   - no lock is held on it.
//
// Anything else is left alone: other users' files, links, folders, the
// files of a live writer, and names that merely look alike.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace miravel::files {

// A registration; removes nothing itself.
class TemporaryFileEntry {
public:
    // Registers `path` (a copy of it).  Nothing is registered only when
    // memory runs out.
    explicit TemporaryFileEntry(const char* path) noexcept;
    // Unregisters.
    ~TemporaryFileEntry();
    TemporaryFileEntry(const TemporaryFileEntry&) = delete;
    TemporaryFileEntry& operator=(const TemporaryFileEntry&) = delete;

    bool Registered() const { return slot_ != nullptr; }

private:
    void* slot_ = nullptr;  // the registry's slot that holds `path_`
    char* path_ = nullptr;
};

// Removes every registered file.  Safe in a signal handler; the files stay
// registered.
void RemoveRegisteredTemporaryFiles() noexcept;

// Installs a handler for SIGINT, SIGTERM and SIGHUP that removes the
// registered files and then ends the process by the same signal (so the
// parent sees it killed by that signal).  A signal that is ignored at the
// start stays ignored.
void InstallSignalCleanup();

// While one of these lives (in any thread), a signal of the clean-up
// neither removes files nor ends the process: it is held back and taken,
// removing the registered files and ending the process, when the last of
// them ends.  Not Held() when a signal is already ending the process: the
// caller must then start nothing (the process ends in a moment).
class CleanupSignalsHeld {
public:
    CleanupSignalsHeld() noexcept;
    ~CleanupSignalsHeld();
    CleanupSignalsHeld(const CleanupSignalsHeld&) = delete;
    CleanupSignalsHeld& operator=(const CleanupSignalsHeld&) = delete;

    bool Held() const { return held_; }

private:
    bool held_ = false;
};

// A new name for a temporary file of this process (see the top), without
// a folder.
std::string NewTemporaryName();
// The same for a writer whose process id is `writer`, of this boot and pid
// namespace.
std::string TemporaryNameFor(pid_t writer);

// Removes the stale temporary files in `folder` (see the top) now; the
// number removed.
size_t RemoveStaleTemporaryFiles(const std::string& folder);
// The same, the first time a folder is named in this process; later calls
// for that folder do nothing.
void RemoveStaleTemporaryFilesOnce(const std::string& folder);

}  // namespace miravel::files
