// The bytes of a peak cache file, and the key that says which source file,
// in which state, they were measured from.  Nothing here touches a file:
// peak_cache.h reads and writes them.
//
// A cache file is outside input: the decoder takes only bytes exactly as
// the encoder writes them for the key and frame count asked for (magic,
// version, key, frame count, length, checksum of the figures, the zero
// fields) with every figure finite and between 0 and full scale.
//
// Layout (little-endian), a header of 88 bytes, then per frame f32 peak,
// f32 RMS:
//    0  "MRVPEAKS"
//    8  u32 version (2; files of another version are ignored)
//   12  u32 frame count
//   16  u64 device, u64 inode, u64 size
//   40  i64 modification time: seconds, nanoseconds
//   56  u32 checksum of the figures (FNV-1a), u32 zero
//   64  i64 status change time: seconds, nanoseconds
//   80  u64 content fingerprint
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "peaks/frame_peaks.h"
#include "stream/frame_index.h"

namespace miravel {

// Which file, in which state, a cache file's figures describe.  The
// modification time can be set back (a tool that rewrites a file and keeps
// its timestamps); the status change time cannot, and the fingerprint of
// the contents catches a rewrite that neither time shows (coarse
// timestamps, a restored image).
struct PeakCacheKey {
    SourceIdentity file;  // device, inode, size, modification time
    int64_t changedSeconds = 0;  // st_ctim
    int64_t changedNanoseconds = 0;
    uint64_t fingerprint = 0;  // ContentFingerprint of the file (peak_cache.h)
    bool operator==(const PeakCacheKey&) const = default;
};

inline constexpr uint32_t kPeakCacheVersion = 2;
inline constexpr size_t kPeakCacheHeaderBytes = 88;
inline constexpr size_t kPeakCacheFrameBytes = 8;

// The cache file holding `peaks` for `key`; nothing when there are more
// frames than a cache file holds or memory ran out.
std::optional<std::vector<uint8_t>> EncodePeakCache(const PeakCacheKey& key, std::span<const FramePeak> peaks);

// The figures of `bytes` when they are a cache file of `key` holding
// `frameCount` frames, as EncodePeakCache writes it: true, and `out` holds
// them.  Anything else (or no memory for the figures): false, and `out` is
// untouched.
bool DecodePeakCache(std::span<const uint8_t> bytes, const PeakCacheKey& key, uint32_t frameCount,
                     std::vector<FramePeak>& out);

}  // namespace miravel
