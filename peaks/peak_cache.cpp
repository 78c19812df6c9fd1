// Reading and writing the per-user peak cache files.
#include "peaks/peak_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "files/durable_replace.h"
#include "files/unique_fd.h"

namespace miravel {
namespace {

constexpr char kMagic[8] = {'M', 'R', 'V', 'P', 'E', 'A', 'K', 'S'};
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderBytes = 64;
constexpr size_t kFrameBytes = 8;

void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t Get32(const uint8_t* p) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}
uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
float BitsFloat(uint32_t u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

uint32_t Fnv1a(const uint8_t* p, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

void PutHeader(uint8_t* h, const SourceIdentity& id, uint32_t frames, uint32_t checksum) {
    std::memset(h, 0, kHeaderBytes);
    std::memcpy(h, kMagic, sizeof kMagic);
    Put32(h + 8, kVersion);
    Put32(h + 12, frames);
    Put64(h + 16, id.device);
    Put64(h + 24, id.inode);
    Put64(h + 32, id.size);
    Put64(h + 40, static_cast<uint64_t>(id.modifiedSeconds));
    Put64(h + 48, static_cast<uint64_t>(id.modifiedNanoseconds));
    Put32(h + 56, checksum);
}

// A figure as a measurement can give it: finite, 0 to full scale.
bool Plausible(float v) { return std::isfinite(v) && v >= 0.0f && v <= 1.0f; }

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

// Makes `path` and its missing parents, for the user alone.
bool MakeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string PeakCacheFolder() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/miravel/peaks";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.cache/miravel/peaks";
    return {};
}

std::string PeakCachePath(const SourceIdentity& id) {
    const std::string folder = PeakCacheFolder();
    if (folder.empty()) return {};
    char name[64];
    std::snprintf(name, sizeof name, "/%llx-%llx.peaks", static_cast<unsigned long long>(id.device),
                  static_cast<unsigned long long>(id.inode));
    return folder + name;
}

bool ReadPeakCache(const SourceIdentity& id, uint32_t frameCount, std::vector<FramePeak>& out) {
    const std::string path = PeakCachePath(id);
    if (path.empty()) return false;
    files::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd) return false;
    struct stat st;
    const uint64_t expected = kHeaderBytes + uint64_t{frameCount} * kFrameBytes;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) != expected)
        return false;

    uint8_t header[kHeaderBytes];
    if (!ReadExactly(fd.get(), header, kHeaderBytes)) return false;
    uint8_t want[kHeaderBytes];
    PutHeader(want, id, frameCount, Get32(header + 56));
    if (std::memcmp(header, want, kHeaderBytes) != 0) return false;

    std::vector<uint8_t> body;
    std::vector<FramePeak> peaks;
    try {
        body.resize(size_t{frameCount} * kFrameBytes);
        peaks.resize(frameCount);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!ReadExactly(fd.get(), body.data(), body.size())) return false;
    if (Fnv1a(body.data(), body.size()) != Get32(header + 56)) return false;
    for (uint32_t i = 0; i < frameCount; ++i) {
        const FramePeak p{BitsFloat(Get32(&body[i * kFrameBytes])), BitsFloat(Get32(&body[i * kFrameBytes + 4]))};
        if (!Plausible(p.peak) || !Plausible(p.rms)) return false;
        peaks[i] = p;
    }
    out.swap(peaks);
    return true;
}

bool WritePeakCache(const SourceIdentity& id, std::span<const FramePeak> peaks) {
    const std::string path = PeakCachePath(id);
    if (path.empty() || peaks.size() > UINT32_MAX / kFrameBytes) return false;
    if (!MakeFolders(PeakCacheFolder())) return false;
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(kHeaderBytes + peaks.size() * kFrameBytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    uint8_t* body = bytes.data() + kHeaderBytes;
    for (size_t i = 0; i < peaks.size(); ++i) {
        Put32(body + i * kFrameBytes, FloatBits(peaks[i].peak));
        Put32(body + i * kFrameBytes + 4, FloatBits(peaks[i].rms));
    }
    PutHeader(bytes.data(), id, static_cast<uint32_t>(peaks.size()), Fnv1a(body, peaks.size() * kFrameBytes));
    // A link at the cache file's name is not followed: the replacement
    // would otherwise overwrite whatever file it names.
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::unlink(path.c_str()) != 0) return false;
    files::DurableReplace replace(path, 0600);
    return replace.Create() && WriteExactly(replace.Descriptor(), bytes.data(), bytes.size()) && replace.Commit();
}

}  // namespace miravel
