// The bytes of a peak cache file.
#include "peaks/peak_cache_format.h"

#include <cmath>
#include <cstring>
#include <new>

namespace miravel {
namespace {

constexpr char kMagic[8] = {'M', 'R', 'V', 'P', 'E', 'A', 'K', 'S'};
// The checksum is read from this offset before the header is rebuilt for comparison, so only these
// four bytes come from the file; the rest of the header must match what the key and frame count
// give.
constexpr size_t kChecksumAt = 56;

// Little-endian, lowest byte first: 0x01020304 is written as 04 03 02 01, and Get32 reads p[3]
// first so that p[0] ends in the low bits.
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
// memcpy moves the bit pattern unchanged, NaN and infinity included, so Plausible can reject them
// after reading.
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

void PutHeader(uint8_t* h, const PeakCacheKey& key, uint32_t frames, uint32_t checksum) {
    // Zeroing first leaves the unwritten u32 at 60 as zero, and the decoder's memcmp requires it.
    std::memset(h, 0, kPeakCacheHeaderBytes);
    std::memcpy(h, kMagic, sizeof kMagic);
    Put32(h + 8, kPeakCacheVersion);
    Put32(h + 12, frames);
    Put64(h + 16, key.file.device);
    Put64(h + 24, key.file.inode);
    Put64(h + 32, key.file.size);
    Put64(h + 40, static_cast<uint64_t>(key.file.modifiedSeconds));
    Put64(h + 48, static_cast<uint64_t>(key.file.modifiedNanoseconds));
    Put32(h + kChecksumAt, checksum);
    Put64(h + 64, static_cast<uint64_t>(key.changedSeconds));
    Put64(h + 72, static_cast<uint64_t>(key.changedNanoseconds));
    Put64(h + 80, key.fingerprint);
}

// A figure as a measurement can give it: finite, 0 to full scale.
bool Plausible(float v) { return std::isfinite(v) && v >= 0.0f && v <= 1.0f; }

}  // namespace

std::optional<std::vector<uint8_t>> EncodePeakCache(const PeakCacheKey& key, std::span<const FramePeak> peaks) {
    // Caps the count at 536870911 frames, so both the frame count and the body length fit in 32
    // bits.
    if (peaks.size() > UINT32_MAX / kPeakCacheFrameBytes) return std::nullopt;
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(kPeakCacheHeaderBytes + peaks.size() * kPeakCacheFrameBytes);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    uint8_t* body = bytes.data() + kPeakCacheHeaderBytes;
    for (size_t i = 0; i < peaks.size(); ++i) {
        Put32(body + i * kPeakCacheFrameBytes, FloatBits(peaks[i].peak));
        Put32(body + i * kPeakCacheFrameBytes + 4, FloatBits(peaks[i].rms));
    }
    // The header comes last because its checksum covers the finished body.
    PutHeader(bytes.data(), key, static_cast<uint32_t>(peaks.size()),
              Fnv1a(body, peaks.size() * kPeakCacheFrameBytes));
    return bytes;
}

bool DecodePeakCache(std::span<const uint8_t> bytes, const PeakCacheKey& key, uint32_t frameCount,
                     std::vector<FramePeak>& out) {
    // Computed in 64 bits, so frameCount times 8 cannot wrap; an exact length also keeps every
    // later read inside `bytes`.
    if (bytes.size() != kPeakCacheHeaderBytes + uint64_t{frameCount} * kPeakCacheFrameBytes) return false;
    const uint8_t* body = bytes.data() + kPeakCacheHeaderBytes;
    const uint32_t checksum = Get32(bytes.data() + kChecksumAt);
    uint8_t want[kPeakCacheHeaderBytes];
    PutHeader(want, key, frameCount, checksum);
    if (std::memcmp(bytes.data(), want, kPeakCacheHeaderBytes) != 0) return false;
    if (Fnv1a(body, size_t{frameCount} * kPeakCacheFrameBytes) != checksum) return false;

    // The figures are decoded into a local vector and swapped in only after all of them pass, so
    // `out` is untouched on any failure.
    std::vector<FramePeak> peaks;
    try {
        peaks.resize(frameCount);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (uint32_t i = 0; i < frameCount; ++i) {
        const uint8_t* f = body + size_t{i} * kPeakCacheFrameBytes;
        const FramePeak p{BitsFloat(Get32(f)), BitsFloat(Get32(f + 4))};
        if (!Plausible(p.peak) || !Plausible(p.rms)) return false;
        peaks[i] = p;
    }
    out.swap(peaks);
    return true;
}

}  // namespace miravel
