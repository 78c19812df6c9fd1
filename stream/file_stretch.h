// A stretch of one source file that a save writes or a play plays: the
// frames from one bit position to another, read from where reading begins,
// and the index entries they must be.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "stream/frame_index.h"

namespace miravel {

struct FileStretch {
    std::string path;        // the source file
    uint64_t startBits = 0;  // bit offset of the first frame
    uint64_t endBits = 0;    // bit offset of the last frame (that frame's start)
    uint64_t seekBits = 0;   // where reading begins
    // The index entries the frames must match (inactive: taken as found).
    // A source that is no longer the file indexed, or a frame that is not
    // the one listed, fails the save or ends the play.
    IndexedFrameCheck check;
};

// The frames from `startBits` to `endBits` of the file at `path`, read from
// the first of them.
inline FileStretch StretchOf(std::string path, uint64_t startBits, uint64_t endBits, IndexedFrameCheck check = {}) {
    return FileStretch{std::move(path), startBits, endBits, startBits, check};
}

// Every frame of the file at `path`, read from its first bit the way the
// loader scans a raw file.
inline FileStretch WholeFile(std::string path) { return StretchOf(std::move(path), 0, UINT64_MAX); }

}  // namespace miravel
