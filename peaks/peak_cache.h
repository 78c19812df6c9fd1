// The per-user cache of measured peaks: one file per source file in
// $XDG_CACHE_HOME/miravel/peaks (or ~/.cache/miravel/peaks), named after the
// source's device and inode and holding the key of the file's state
// (peak_cache_format.h: size, modification and status change times and a
// fingerprint of the contents), so that a file changed since (or another
// file now at that device and inode) is measured again and its cache file
// rewritten.
//
// The folder is used only when it is fit to hold the user's files:
// `miravel` and `miravel/peaks`, and every folder the cache makes (mode
// 0700), must be folders owned by the user that nobody else may write to,
// and `peaks` itself must not be a symbolic link.  Folders are made only
// under one that exists: under HOME when it names an existing folder, or
// XDG_CACHE_HOME itself in an existing folder (an XDG_CACHE_HOME that is
// not an absolute path is passed over, as the XDG rules say).  Without
// such a folder the figures are simply measured each time.
//
// A cache file is outside input: anything not exactly as written here is
// ignored, and the next store replaces it.  Stores write a temporary file
// that replaces the old one in one step; a link at the cache file's name
// is neither read nor followed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "peaks/frame_peaks.h"
#include "peaks/peak_cache_format.h"
#include "stream/frame_index.h"

namespace miravel {

// The cache folder from the environment; empty when there is no usable one
// (see above).  Says nothing about whether it exists or is fit for use.
std::string PeakCacheFolder();
// The cache file of the source file `id`; empty without a cache folder.
std::string PeakCachePath(const SourceIdentity& id);

// A fingerprint of the file of `size` bytes open on `fd`: a hash of the size
// and of 16 blocks of 4 KiB at evenly spread offsets, the first and the last
// block included (the whole file when it is smaller than that), so it costs
// the same few reads on a file of any length.  Nothing when the file cannot
// be read or is shorter than `size`.
std::optional<uint64_t> ContentFingerprint(int fd, uint64_t size);

// The key of the regular file open on `fd`, or that `path` names, as it is
// now; nothing for anything else or when it cannot be read.
std::optional<PeakCacheKey> PeakCacheKeyOf(int fd);
std::optional<PeakCacheKey> PeakCacheKeyOfPath(const std::string& path);

// Reads the cached figures of the file `key` describes, which must be
// `frameCount` frames; false (and `out` untouched) when there are none or
// they cannot be trusted.
bool ReadPeakCache(const PeakCacheKey& key, uint32_t frameCount, std::vector<FramePeak>& out);
// Writes the figures of the file `key` describes, replacing any cache file
// it had; false when there is no fit folder or the file cannot be written.
bool WritePeakCache(const PeakCacheKey& key, std::span<const FramePeak> peaks);

}  // namespace miravel
