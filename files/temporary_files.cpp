// The registry of temporary files being written, the signal handler that
// removes them, their names and the removal of stale ones (see
// temporary_files.h).
#include "files/temporary_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <sched.h>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "files/unique_fd.h"

namespace miravel::files {
namespace {

// ---- The registry ------------------------------------------------------------

// What one slot holds.
enum SlotState : int {
    kFree = 0,
    kFilling = 1,   // its owner is writing the path
    kHolding = 2,   // a path that is registered
    kRemoving = 3,  // a handler is removing the file
};

struct Slot {
    std::atomic<int> state{kFree};
    std::atomic<const char*> path{nullptr};  // owned by the registration; read only while Holding or Removing
};

// A block of slots; the next one is chained on when every slot is taken
// and stays for the rest of the process (a free slot is used again).
constexpr int kSlotsPerBlock = 64;
struct Block {
    Slot slots[kSlotsPerBlock];
    std::atomic<Block*> next{nullptr};
};
Block gFirstBlock;

static_assert(std::atomic<int>::is_always_lock_free, "the handler needs lock-free flags");
static_assert(std::atomic<const char*>::is_always_lock_free, "the handler needs lock-free pointers");
static_assert(std::atomic<Block*>::is_always_lock_free, "the handler needs lock-free pointers");

// Takes a free slot for `path`, chaining on a new block when none is free;
// null when memory runs out.
Slot* TakeSlot(const char* path) noexcept {
    for (Block* block = &gFirstBlock;;) {
        for (Slot& slot : block->slots) {
            if (slot.state.load(std::memory_order_relaxed) != kFree) continue;
            int expected = kFree;
            if (!slot.state.compare_exchange_strong(expected, kFilling)) continue;
            slot.path.store(path, std::memory_order_relaxed);
            slot.state.store(kHolding, std::memory_order_release);
            return &slot;
        }
        Block* next = block->next.load(std::memory_order_acquire);
        if (!next) {
            Block* made = new (std::nothrow) Block;
            if (!made) return nullptr;
            if (block->next.compare_exchange_strong(next, made)) {
                next = made;
            } else {
                delete made;  // another thread chained one on first: `next` is that one
            }
        }
        block = next;
    }
}

// ---- Signals held back ---------------------------------------------------------

// One word, so that the handler and the holders agree by one
// compare-and-swap: the number of holds, the signal held back and whether a
// signal is ending the process.
constexpr uint32_t kHoldMask = 0x00FF'FFFFu;
constexpr int kHeldShift = 24;
constexpr uint32_t kHeldMask = 0x7Fu << kHeldShift;
constexpr uint32_t kEnding = 0x8000'0000u;
std::atomic<uint32_t> gCleanup{0};
static_assert(std::atomic<uint32_t>::is_always_lock_free, "the handler needs a lock-free word");

constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};

void OnSignal(int signal) {
    const int savedErrno = errno;
    uint32_t state = gCleanup.load();
    for (;;) {
        if (!(state & kEnding) && (state & kHoldMask) != 0) {
            // Held back: the last hold takes it when it ends.
            const uint32_t held = (state & ~kHeldMask) | (static_cast<uint32_t>(signal) << kHeldShift);
            if (gCleanup.compare_exchange_weak(state, held)) {
                errno = savedErrno;
                return;
            }
            continue;
        }
        if (gCleanup.compare_exchange_weak(state, state | kEnding)) break;
    }
    RemoveRegisteredTemporaryFiles();
    // The default action, delivered when the handler returns (the signal is
    // blocked while it runs): the process ends as the signal meant.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    errno = savedErrno;
}

// ---- Names ----------------------------------------------------------------------

constexpr std::string_view kPrefix = ".miravel-";
constexpr size_t kTagChars = 6;
constexpr size_t kRandomChars = 8;
constexpr char kNameChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr uint64_t kNameCharCount = sizeof kNameChars - 1;

bool IsNameChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Random bits: from the kernel, or, where that fails, from the clock, the
// process and a counter (unique enough, as O_EXCL decides).
uint64_t RandomBits() {
    uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bits)) return bits;
    static std::atomic<uint64_t> counter{0};
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    bits = (static_cast<uint64_t>(now.tv_sec) * 1000000007u) ^ static_cast<uint64_t>(now.tv_nsec) ^
           (static_cast<uint64_t>(::getpid()) << 40) ^ (++counter * 0x9E3779B97F4A7C15u);
    return bits * 0xBF58476D1CE4E5B9u;
}

// `count` letters and digits from `bits` (62^10 uses most of 64 bits;
// random ones get more bits from there on).
void AppendNameChars(std::string& to, uint64_t bits, size_t count, bool random) {
    for (size_t i = 0; i < count; ++i) {
        if (i == 10 && random) bits ^= RandomBits();
        to += kNameChars[bits % kNameCharCount];
        bits /= kNameCharCount;
    }
}

uint64_t Fnv1a(uint64_t hash, const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 0x100000001B3u;
    return hash;
}

// The tag of this boot and pid namespace: a hash of the boot's id and the
// namespace's identity.  Where either cannot be read the tag is random, so
// that no other process shares it and this one judges no other's files.
std::string MakeWriterTag() {
    char boot[64] = {};
    ssize_t length = -1;
    if (const UniqueFd id(::open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC)); id)
        length = ::read(id.get(), boot, sizeof boot);
    struct stat ns {};
    const bool known = length >= 32 && ::stat("/proc/self/ns/pid", &ns) == 0;
    uint64_t hash = 0xCBF29CE484222325u;
    if (known) {
        hash = Fnv1a(hash, boot, static_cast<size_t>(length));
        const uint64_t dev = ns.st_dev, ino = ns.st_ino;
        hash = Fnv1a(hash, &dev, sizeof dev);
        hash = Fnv1a(hash, &ino, sizeof ino);
    } else {
        hash = RandomBits();
    }
    std::string tag;
    AppendNameChars(tag, hash, kTagChars, false);
    return tag;
}

const std::string& WriterTag() {
    static const std::string tag = MakeWriterTag();
    return tag;
}

struct NameParts {
    pid_t writer;
    std::string_view tag;
};

// The writer and tag of a name of the form NewTemporaryName() makes;
// nothing for any other name.
std::optional<NameParts> ParseTemporaryName(std::string_view name) {
    if (name.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
    name.remove_prefix(kPrefix.size());
    size_t digits = 0;
    int64_t pid = 0;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') {
        pid = pid * 10 + (name[digits] - '0');
        if (++digits > 10) return std::nullopt;
    }
    if (digits == 0 || name[0] == '0' || pid > INT_MAX) return std::nullopt;
    name.remove_prefix(digits);
    if (name.size() != 1 + kTagChars + kRandomChars || name[0] != '-') return std::nullopt;
    for (size_t i = 1; i < name.size(); ++i)
        if (!IsNameChar(name[i])) return std::nullopt;
    return NameParts{static_cast<pid_t>(pid), name.substr(1, kTagChars)};
}

// ---- Stale files ----------------------------------------------------------------

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A file of ours that a writer could have made: regular, owned by this
// user, one name.
bool LooksOurs(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1; }

// Whether `name` in the folder open at `folder` is a stale temporary file
// (see the header); removes it when it is.
bool RemoveIfStale(int folder, const char* name) {
    const std::optional<NameParts> parts = ParseTemporaryName(name);
    if (!parts || parts->tag != WriterTag() || parts->writer == ::getpid()) return false;
    struct stat seen {};
    if (::fstatat(folder, name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !LooksOurs(seen)) return false;
    // Its writer is gone ...
    if (::kill(parts->writer, 0) == 0 || errno != ESRCH) return false;
    // ... and nobody holds it open with a lock.  Opened without following a
    // link and without waiting (a FIFO put there meanwhile), then checked to
    // be the file seen.
    const UniqueFd file(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat opened {};
    if (!file || ::fstat(file.get(), &opened) != 0 || !SameFile(opened, seen) || !LooksOurs(opened)) return false;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(file.get(), F_OFD_GETLK, &lock) != 0 || lock.l_type != F_UNLCK) return false;
    // The name still leads to the file that was checked.
    struct stat now {};
    if (::fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(now, seen)) return false;
    return ::unlinkat(folder, name, 0) == 0;
}

}  // namespace

// ---- The registry ----------------------------------------------------------------

TemporaryFileEntry::TemporaryFileEntry(const char* path) noexcept {
    const size_t length = std::strlen(path);
    path_ = new (std::nothrow) char[length + 1];
    if (!path_) return;
    std::memcpy(path_, path, length + 1);
    slot_ = TakeSlot(path_);
    if (!slot_) {
        delete[] path_;
        path_ = nullptr;
    }
}

TemporaryFileEntry::~TemporaryFileEntry() {
    if (slot_) {
        std::atomic<int>& state = static_cast<Slot*>(slot_)->state;
        for (;;) {
            int expected = kHolding;
            if (state.compare_exchange_strong(expected, kFree)) break;
            // A handler on another thread is removing the file: it is done
            // in a moment.
            sched_yield();
        }
    }
    delete[] path_;
}

void RemoveRegisteredTemporaryFiles() noexcept {
    for (Block* block = &gFirstBlock; block; block = block->next.load(std::memory_order_acquire)) {
        for (Slot& slot : block->slots) {
            int expected = kHolding;
            if (!slot.state.compare_exchange_strong(expected, kRemoving)) continue;
            ::unlink(slot.path.load(std::memory_order_relaxed));
            slot.state.store(kHolding);
        }
    }
}

void InstallSignalCleanup() {
    for (const int signal : kCleanedSignals) {
        struct sigaction old = {};
        if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        struct sigaction action = {};
        action.sa_handler = OnSignal;
        // A signal held back returns to what it interrupted: system calls
        // go on rather than fail with EINTR.
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        // The other signals wait while one removes the files.
        for (const int other : kCleanedSignals) sigaddset(&action.sa_mask, other);
        ::sigaction(signal, &action, nullptr);
    }
}

CleanupSignalsHeld::CleanupSignalsHeld() noexcept {
    uint32_t state = gCleanup.load();
    do {
        if (state & kEnding) return;
    } while (!gCleanup.compare_exchange_weak(state, state + 1));
    held_ = true;
}

CleanupSignalsHeld::~CleanupSignalsHeld() {
    if (!held_) return;
    uint32_t state = gCleanup.load();
    uint32_t next = 0;
    int signal = 0;
    do {
        next = state - 1;
        signal = 0;
        if ((next & kHoldMask) == 0) {
            signal = static_cast<int>((next & kHeldMask) >> kHeldShift);
            next &= ~kHeldMask;
        }
    } while (!gCleanup.compare_exchange_weak(state, next));
    // Taken now, by the handler, in this thread.
    if (signal != 0) ::raise(signal);
}

// ---- Names and stale files ---------------------------------------------------------

std::string NewTemporaryName() { return TemporaryNameFor(::getpid()); }

std::string TemporaryNameFor(pid_t writer) {
    std::string name(kPrefix);
    name += std::to_string(writer);
    name += '-';
    name += WriterTag();
    AppendNameChars(name, RandomBits(), kRandomChars, true);
    return name;
}

size_t RemoveStaleTemporaryFiles(const std::string& folder) {
    DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!listing) return 0;
    std::vector<std::string> candidates;
    while (const dirent* entry = ::readdir(listing))
        if (ParseTemporaryName(entry->d_name)) candidates.emplace_back(entry->d_name);
    size_t removed = 0;
    for (const std::string& name : candidates)
        if (RemoveIfStale(::dirfd(listing), name.c_str())) ++removed;
    ::closedir(listing);
    return removed;
}

void RemoveStaleTemporaryFilesOnce(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0) return;
    // Never destroyed: a save may run while the static objects go.
    static auto* const mutex = new std::mutex;
    static auto* const done = new std::set<std::pair<dev_t, ino_t>>;
    {
        const std::lock_guard<std::mutex> lock(*mutex);
        if (!done->emplace(st.st_dev, st.st_ino).second) return;
    }
    RemoveStaleTemporaryFiles(folder);
}

}  // namespace miravel::files
