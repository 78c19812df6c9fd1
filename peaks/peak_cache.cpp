// Finding the per-user peak cache folder, the key of a source file, and
// reading and writing the cache files.
#include "peaks/peak_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "files/durable_replace.h"
#include "files/unique_fd.h"

namespace miravel {
namespace {

constexpr uint64_t kFingerprintBlocks = 16;
constexpr uint64_t kFingerprintBlockBytes = 4096;

bool ReadExactly(int fd, uint8_t* p, size_t n) {
    while (n > 0) {
        const ssize_t r = ::read(fd, p, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

bool ReadExactlyAt(int fd, uint8_t* p, size_t n, uint64_t at) {
    while (n > 0) {
        const ssize_t r = ::pread(fd, p, n, static_cast<off_t>(at));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        at += static_cast<uint64_t>(r);
        n -= static_cast<size_t>(r);
    }
    return true;
}

bool WriteExactly(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        const ssize_t r = ::write(fd, p, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// 64-bit FNV-1a, fed piece by piece.
class Fnv1a64 {
public:
    void Add(const uint8_t* p, size_t n) {
        for (size_t i = 0; i < n; ++i) h_ = (h_ ^ p[i]) * 1099511628211ull;
    }
    uint64_t Value() const { return h_; }

private:
    uint64_t h_ = 14695981039346656037ull;
};

std::string Join(const std::string& folder, const std::string& name) {
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Where the cache folder lies: a folder that must exist already, and the
// folders below it, outermost first, that the cache may make; the last two
// are always "miravel" and "peaks".
struct FolderPlan {
    std::string root;
    std::vector<std::string> names;
};

std::optional<FolderPlan> PlanFolders() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && xdg[0] == '/') {
        std::string path = xdg;
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        if (path == "/") return FolderPlan{"/", {"miravel", "peaks"}};
        const size_t slash = path.rfind('/');
        return FolderPlan{slash == 0 ? "/" : path.substr(0, slash), {path.substr(slash + 1), "miravel", "peaks"}};
    }
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return FolderPlan{home, {".cache", "miravel", "peaks"}};
    return std::nullopt;
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A folder that only the user can put files in or take them out of.
bool FitForCache(const struct stat& st) {
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The cache folder, open, when it and the folders above it that the cache
// owns are fit for use; when `make`, the missing ones are made first.
// Invalid otherwise.
files::UniqueFd OpenCacheFolder(bool make) {
    const std::optional<FolderPlan> plan = PlanFolders();
    if (!plan || !IsFolder(plan->root)) return {};
    std::string path = plan->root;
    const size_t count = plan->names.size();
    for (size_t i = 0; i + 1 < count; ++i) {
        path = Join(path, plan->names[i]);
        bool made = false;
        if (make) {
            if (::mkdir(path.c_str(), 0700) == 0) made = true;
            else if (errno != EEXIST) return {};
        }
        // A cache folder (XDG_CACHE_HOME, ~/.cache) that was there already
        // is the user's business; "miravel" and what the cache made are its
        // own.
        struct stat st;
        if ((made || i + 2 == count) && (::stat(path.c_str(), &st) != 0 || !FitForCache(st))) return {};
    }
    path = Join(path, plan->names.back());
    if (make && ::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return {};
    files::UniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!folder || ::fstat(folder.get(), &st) != 0 || !FitForCache(st)) return {};
    return folder;
}

std::string CacheFileName(const SourceIdentity& id) {
    char name[64];
    std::snprintf(name, sizeof name, "%llx-%llx.peaks", static_cast<unsigned long long>(id.device),
                  static_cast<unsigned long long>(id.inode));
    return name;
}

bool SameState(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

}  // namespace

std::string PeakCacheFolder() {
    const std::optional<FolderPlan> plan = PlanFolders();
    if (!plan || !IsFolder(plan->root)) return {};
    std::string path = plan->root;
    for (const std::string& name : plan->names) path = Join(path, name);
    return path;
}

std::string PeakCachePath(const SourceIdentity& id) {
    const std::string folder = PeakCacheFolder();
    return folder.empty() ? std::string{} : Join(folder, CacheFileName(id));
}

std::optional<uint64_t> ContentFingerprint(int fd, uint64_t size) {
    Fnv1a64 hash;
    uint8_t block[kFingerprintBlockBytes];
    for (int i = 0; i < 8; ++i) block[i] = static_cast<uint8_t>(size >> (8 * i));
    hash.Add(block, 8);
    if (size <= kFingerprintBlocks * kFingerprintBlockBytes) {
        for (uint64_t at = 0; at < size; at += kFingerprintBlockBytes) {
            const size_t n = static_cast<size_t>(std::min(kFingerprintBlockBytes, size - at));
            if (!ReadExactlyAt(fd, block, n, at)) return std::nullopt;
            hash.Add(block, n);
        }
        return hash.Value();
    }
    // Block i of n starts at i/(n-1) of the way to the last block's start,
    // computed without overflowing for any size.
    const uint64_t last = size - kFingerprintBlockBytes;
    const uint64_t step = last / (kFingerprintBlocks - 1), rest = last % (kFingerprintBlocks - 1);
    for (uint64_t i = 0; i < kFingerprintBlocks; ++i) {
        const uint64_t at = step * i + rest * i / (kFingerprintBlocks - 1);
        if (!ReadExactlyAt(fd, block, kFingerprintBlockBytes, at)) return std::nullopt;
        hash.Add(block, kFingerprintBlockBytes);
    }
    return hash.Value();
}

std::optional<PeakCacheKey> PeakCacheKeyOf(int fd) {
    struct stat before, after;
    if (fd < 0 || ::fstat(fd, &before) != 0 || !S_ISREG(before.st_mode) || before.st_size < 0) return std::nullopt;
    const std::optional<uint64_t> fingerprint = ContentFingerprint(fd, static_cast<uint64_t>(before.st_size));
    // A file written to while it was read has no one state to name.
    if (!fingerprint || ::fstat(fd, &after) != 0 || !SameState(before, after)) return std::nullopt;
    PeakCacheKey key;
    key.file = SourceIdentity{static_cast<uint64_t>(before.st_dev), static_cast<uint64_t>(before.st_ino),
                              static_cast<uint64_t>(before.st_size), static_cast<int64_t>(before.st_mtim.tv_sec),
                              static_cast<int64_t>(before.st_mtim.tv_nsec)};
    key.changedSeconds = static_cast<int64_t>(before.st_ctim.tv_sec);
    key.changedNanoseconds = static_cast<int64_t>(before.st_ctim.tv_nsec);
    key.fingerprint = *fingerprint;
    return key;
}

std::optional<PeakCacheKey> PeakCacheKeyOfPath(const std::string& path) {
    const files::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    return fd ? PeakCacheKeyOf(fd.get()) : std::nullopt;
}

bool ReadPeakCache(const PeakCacheKey& key, uint32_t frameCount, std::vector<FramePeak>& out) {
    const files::UniqueFd folder = OpenCacheFolder(false);
    if (!folder) return false;
    const files::UniqueFd fd(::openat(folder.get(), CacheFileName(key.file).c_str(),
                                      O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd) return false;
    struct stat st;
    const uint64_t expected = kPeakCacheHeaderBytes + uint64_t{frameCount} * kPeakCacheFrameBytes;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) != expected)
        return false;
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(static_cast<size_t>(expected));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return ReadExactly(fd.get(), bytes.data(), bytes.size()) && DecodePeakCache(bytes, key, frameCount, out);
}

bool WritePeakCache(const PeakCacheKey& key, std::span<const FramePeak> peaks) {
    const files::UniqueFd folder = OpenCacheFolder(true);
    if (!folder) return false;
    const std::optional<std::vector<uint8_t>> bytes = EncodePeakCache(key, peaks);
    if (!bytes) return false;
    // A link at the cache file's name is not followed: the replacement
    // would otherwise overwrite whatever file it names.
    const std::string name = CacheFileName(key.file);
    struct stat st;
    if (::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode) &&
        ::unlinkat(folder.get(), name.c_str(), 0) != 0)
        return false;
    files::DurableReplace replace(Join(PeakCacheFolder(), name), 0600);
    return replace.Create() && WriteExactly(replace.Descriptor(), bytes->data(), bytes->size()) && replace.Commit();
}

}  // namespace miravel
