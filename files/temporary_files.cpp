// The registry of temporary files being written and the signal handler that
// removes them (see temporary_files.h).
#include "files/temporary_files.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <sched.h>

namespace miravel::files {
namespace {

// What one slot holds.
enum SlotState : int {
    kFree = 0,
    kFilling = 1,   // its owner is writing the path
    kHolding = 2,   // a path that is registered
    kRemoving = 3,  // a handler is removing the file
};

struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};

// A process writes one or two files at a time; a few more slots cost little.
constexpr int kSlots = 16;
Slot gSlots[kSlots];

static_assert(std::atomic<int>::is_always_lock_free, "the handler needs lock-free flags");

constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};

void OnSignal(int signal) {
    const int savedErrno = errno;
    RemoveRegisteredTemporaryFiles();
    // The default action, delivered when the handler returns (the signal is
    // blocked while it runs): the process ends as the signal meant.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    errno = savedErrno;
}

}  // namespace

TemporaryFileEntry::TemporaryFileEntry(const char* path) noexcept {
    const size_t length = std::strlen(path);
    if (length >= PATH_MAX) return;
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (!gSlots[i].state.compare_exchange_strong(expected, kFilling)) continue;
        std::memcpy(gSlots[i].path, path, length + 1);
        gSlots[i].state.store(kHolding);
        slot_ = i;
        return;
    }
}

TemporaryFileEntry::~TemporaryFileEntry() {
    if (slot_ < 0) return;
    std::atomic<int>& state = gSlots[slot_].state;
    for (;;) {
        int expected = kHolding;
        if (state.compare_exchange_strong(expected, kFree)) return;
        // A handler on another thread is removing the file: it is done in
        // a moment.
        sched_yield();
    }
}

void RemoveRegisteredTemporaryFiles() noexcept {
    for (Slot& slot : gSlots) {
        int expected = kHolding;
        if (!slot.state.compare_exchange_strong(expected, kRemoving)) continue;
        ::unlink(slot.path);
        slot.state.store(kHolding);
    }
}

void InstallSignalCleanup() {
    for (const int signal : kCleanedSignals) {
        struct sigaction old = {};
        if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        struct sigaction action = {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        // The other signals wait while one removes the files.
        for (const int other : kCleanedSignals) sigaddset(&action.sa_mask, other);
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace miravel::files
