// The per-user cache of measured peaks: one file per source file in
// $XDG_CACHE_HOME/miravel/peaks (or ~/.cache/miravel/peaks), named after the
// source's device and inode and holding its size and modification time, so
// that a file changed since (or another file now at that device and inode)
// is measured again and its cache file rewritten.
//
// A cache file is outside input: anything not exactly as written here (magic,
// version, identity, frame count, length, checksum, figures between 0 and
// full scale) is ignored, and the next store replaces it.  Stores write a
// temporary file that replaces the old one in one step.
//
// Layout (little-endian): "MRVPEAKS", u32 version, u32 frame count, u64
// device, u64 inode, u64 size, i64 seconds, i64 nanoseconds, u32 checksum of
// the figures (FNV-1a), u32 zero; then per frame f32 peak, f32 RMS.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "peaks/frame_peaks.h"
#include "stream/frame_index.h"

namespace miravel {

// The cache folder from the environment; empty when neither XDG_CACHE_HOME
// nor HOME names an absolute folder.
std::string PeakCacheFolder();
// The cache file of the source file `id`; empty without a cache folder.
std::string PeakCachePath(const SourceIdentity& id);

// Reads the cached figures of `id`, which must be `frameCount` frames;
// false (and `out` untouched) when there are none or they cannot be
// trusted.
bool ReadPeakCache(const SourceIdentity& id, uint32_t frameCount, std::vector<FramePeak>& out);
// Writes the figures of `id`, replacing any cache file it had; false when
// the folder or the file cannot be written.
bool WritePeakCache(const SourceIdentity& id, std::span<const FramePeak> peaks);

}  // namespace miravel
