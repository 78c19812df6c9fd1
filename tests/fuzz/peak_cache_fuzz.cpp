// libFuzzer target for the peak cache file reader (peaks/peak_cache_format.h
// and peaks/peak_cache.h): a cache file is outside input, and the reader
// takes only what the writer writes, for the key and frame count it is
// asked for.
//
// Input: a knob byte, two bytes of frame count (little-endian), then the
// cache file's bytes.  Knob bits:
//   1  ask for the frame count the file's length gives (its length less the
//      88-byte header, over 8), not the two bytes;
//   2  ask for the key the file's header holds, so that the fuzzer need not
//      guess one, not the fixed key of the seeds (kSeedKey);
//   4  also read the bytes as a cache file (ReadPeakCache) in a cache folder
//      of this target's own;
//   8  set the header's checksum to that of the figures first, so that the
//      fuzzer's figures reach the checks of their values.
// Checked:
//   - taken: as many figures as asked for, each finite and 0 to full scale,
//     and the writer writes exactly the bytes read for that key and those
//     figures;
//   - refused: the figures handed in are untouched;
//   - ReadPeakCache of the same bytes as a file agrees with the decoder;
//   - figures made from the input (0 to full scale) and written for the key
//     read back the same for that key and frame count, and are refused for
//     a key one bit away or one frame more.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "peaks/peak_cache.h"
#include "peaks/peak_cache_format.h"

#define MIRAVEL_FUZZ_TARGET "peak_cache_fuzz"
#include "tests/fuzz/fuzz_check.h"

namespace {

using namespace miravel;

constexpr size_t kKnobBytes = 3;
constexpr uint8_t kCountFromLength = 1, kKeyFromHeader = 2, kThroughFile = 4, kFixChecksum = 8;
constexpr size_t kChecksumAt = 56;

// The key the committed seeds are written for (make_peak_cache_seeds.py).
PeakCacheKey SeedKey() {
    PeakCacheKey key;
    key.file = SourceIdentity{0x801, 0x1234, 4000000, 1700000000, 250000000};
    key.changedSeconds = 1700000100;
    key.changedNanoseconds = 5;
    key.fingerprint = 0x0123456789ABCDEF;
    return key;
}

uint64_t Get64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

PeakCacheKey KeyOfHeader(std::span<const uint8_t> file) {
    if (file.size() < kPeakCacheHeaderBytes) return SeedKey();
    const uint8_t* h = file.data();
    PeakCacheKey key;
    key.file = SourceIdentity{Get64(h + 16), Get64(h + 24), Get64(h + 32), static_cast<int64_t>(Get64(h + 40)),
                              static_cast<int64_t>(Get64(h + 48))};
    key.changedSeconds = static_cast<int64_t>(Get64(h + 64));
    key.changedNanoseconds = static_cast<int64_t>(Get64(h + 72));
    key.fingerprint = Get64(h + 80);
    return key;
}

// The header's checksum of the figures: FNV-1a over their bytes.
void FixChecksum(std::vector<uint8_t>& file) {
    if (file.size() < kPeakCacheHeaderBytes) return;
    uint32_t h = 2166136261u;
    for (size_t i = kPeakCacheHeaderBytes; i < file.size(); ++i) h = (h ^ file[i]) * 16777619u;
    for (int i = 0; i < 4; ++i) file[kChecksumAt + i] = static_cast<uint8_t>(h >> (8 * i));
}

bool Plausible(float v) { return std::isfinite(v) && v >= 0.0f && v <= 1.0f; }

// A cache folder of the target's own, removed at exit (a finding's abort
// leaves it in TMPDIR).
std::string g_scratch;

void RemoveScratch() {
    const std::string cache = g_scratch + "/cache";
    ::rmdir((cache + "/miravel/peaks").c_str());
    ::rmdir((cache + "/miravel").c_str());
    ::rmdir(cache.c_str());
    ::rmdir(g_scratch.c_str());
}

// ReadPeakCache of `file` stored as the cache file of `key`.
bool ReadAsFile(std::span<const uint8_t> file, const PeakCacheKey& key, uint32_t count, std::vector<FramePeak>& out) {
    const std::string path = PeakCachePath(key.file);
    CHECK("file", !path.empty(), "no cache folder under %s", g_scratch.c_str());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    CHECK("file", fd >= 0, "cannot write %s", path.c_str());
    CHECK("file", file.empty() || ::write(fd, file.data(), file.size()) == static_cast<ssize_t>(file.size()),
          "cannot write %s", path.c_str());
    ::close(fd);
    const bool read = ReadPeakCache(key, count, out);
    ::unlink(path.c_str());
    return read;
}

void CheckTaken(std::span<const uint8_t> file, const PeakCacheKey& key, uint32_t count,
                const std::vector<FramePeak>& out) {
    CHECK("count", out.size() == count, "%zu figures for %u frames", out.size(), count);
    for (size_t i = 0; i < out.size(); ++i)
        CHECK("range", Plausible(out[i].peak) && Plausible(out[i].rms), "frame %zu: peak %g RMS %g", i,
              static_cast<double>(out[i].peak), static_cast<double>(out[i].rms));
    const std::optional<std::vector<uint8_t>> again = EncodePeakCache(key, out);
    CHECK("as-written",
          again && again->size() == file.size() && std::memcmp(again->data(), file.data(), file.size()) == 0,
          "%zu bytes taken that the writer does not write for their figures", file.size());
}

// Figures of 0 to full scale from the input's bytes, written and read back.
void CheckModel(std::span<const uint8_t> bytes, const PeakCacheKey& key) {
    std::vector<FramePeak> figures(std::min<size_t>(bytes.size() / 8, 64));
    for (size_t i = 0; i < figures.size(); ++i) {
        uint32_t peak, rms;
        std::memcpy(&peak, &bytes[8 * i], 4);
        std::memcpy(&rms, &bytes[8 * i + 4], 4);
        // 24 bits of fraction; the top values are full scale itself.
        figures[i].peak = std::min(1.0f, static_cast<float>(peak >> 7) / static_cast<float>(1u << 24));
        figures[i].rms = std::min(1.0f, static_cast<float>(rms >> 7) / static_cast<float>(1u << 24));
    }
    const uint32_t count = static_cast<uint32_t>(figures.size());
    const std::optional<std::vector<uint8_t>> file = EncodePeakCache(key, figures);
    CHECK("model", file.has_value(), "%u figures could not be written", count);
    std::vector<FramePeak> back;
    CHECK("model", DecodePeakCache(*file, key, count, back) && back == figures, "%u figures written do not read back",
          count);
    PeakCacheKey other = key;
    other.fingerprint ^= uint64_t{1} << (bytes.empty() ? 0 : bytes[0] % 64);
    std::vector<FramePeak> none;
    CHECK("model-key", !DecodePeakCache(*file, other, count, none) && none.empty(),
          "figures read for a fingerprint one bit away");
    CHECK("model-count", !DecodePeakCache(*file, key, count + 1, none) && none.empty(),
          "%u figures read as %u", count, count + 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/peak_cache_fuzz.XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    g_scratch = pattern;
    ::setenv("XDG_CACHE_HOME", (g_scratch + "/cache").c_str(), 1);
    // Makes the folders: a cache file of no frames for a key of its own.
    PeakCacheKey makeFolders = SeedKey();
    makeFolders.file.inode = 0;
    if (!WritePeakCache(makeFolders, {})) std::abort();
    ::unlink(PeakCachePath(makeFolders.file).c_str());
    std::atexit(RemoveScratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kKnobBytes) return 0;
    const uint8_t knobs = data[0];
    std::vector<uint8_t> bytes(data + kKnobBytes, data + size);
    if (knobs & kFixChecksum) FixChecksum(bytes);
    const std::span<const uint8_t> file(bytes);
    const size_t lengthFrames =
        file.size() < kPeakCacheHeaderBytes ? 0 : (file.size() - kPeakCacheHeaderBytes) / kPeakCacheFrameBytes;
    const uint32_t count = (knobs & kCountFromLength) ? static_cast<uint32_t>(lengthFrames)
                                                     : static_cast<uint32_t>(data[1] | (data[2] << 8));
    const PeakCacheKey key = (knobs & kKeyFromHeader) ? KeyOfHeader(file) : SeedKey();

    const std::vector<FramePeak> sentinel = {{0.25f, 0.125f}};
    std::vector<FramePeak> out = sentinel;
    const bool taken = DecodePeakCache(file, key, count, out);
    if (std::getenv("MIRAVEL_FUZZ_VERBOSE"))
        std::fprintf(stderr, "%s: %zu bytes for %u frames\n", taken ? "taken" : "refused", file.size(), count);
    if (taken) CheckTaken(file, key, count, out);
    else CHECK("untouched", out == sentinel, "refused, yet the figures handed in changed");

    if (knobs & kThroughFile) {
        std::vector<FramePeak> fromFile = sentinel;
        const bool read = ReadAsFile(file, key, count, fromFile);
        CHECK("file", read == taken && fromFile == (taken ? out : sentinel),
              "the cache file was %s, its bytes %s by the decoder", read ? "read" : "refused",
              taken ? "taken" : "refused");
    }

    CheckModel(file.size() > kPeakCacheHeaderBytes ? file.subspan(kPeakCacheHeaderBytes) : file, key);
    return 0;
}
