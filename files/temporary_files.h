// The temporary files this process is writing at the moment, so that a
// program ended by a signal (Ctrl+C, a kill from the session manager) can
// remove them on its way out instead of leaving a partial file of many
// megabytes next to the user's file.
//
// files::DurableReplace enters its temporary file here while it owns it.
// A program that wants the clean-up installs InstallSignalCleanup(): its
// handler removes every registered file and then lets the signal end the
// process as it would have.  Everything the handler does is safe in a
// signal handler (atomic flags over fixed slots, unlink, raise), and a
// path is never read while it is being written.
#pragma once

namespace miravel::files {

// A registration; removes nothing itself.
class TemporaryFileEntry {
public:
    // Registers `path`.  When every slot is taken, or the path is too long
    // for one, nothing is registered: the file is then only removed by its
    // owner, as without a signal.
    explicit TemporaryFileEntry(const char* path) noexcept;
    // Unregisters.
    ~TemporaryFileEntry();
    TemporaryFileEntry(const TemporaryFileEntry&) = delete;
    TemporaryFileEntry& operator=(const TemporaryFileEntry&) = delete;

    bool Registered() const { return slot_ >= 0; }

private:
    int slot_ = -1;
};

// Removes every registered file.  Safe in a signal handler; the files stay
// registered.
void RemoveRegisteredTemporaryFiles() noexcept;

// Installs a handler for SIGINT, SIGTERM and SIGHUP that removes the
// registered files and then ends the process by the same signal (so the
// parent sees it killed by that signal).  A signal that is ignored at the
// start stays ignored.
void InstallSignalCleanup();

}  // namespace miravel::files
