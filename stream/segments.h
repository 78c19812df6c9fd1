// The segments of a sequence of frames (a document's), and the walk over
// them that turns a range of the sequence's frames into the stretches of
// source files that hold them: what a save writes and a play plays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "stream/file_stretch.h"
#include "stream/frame_index.h"

namespace miravel {

// A run of consecutive entries of one FrameIndex in the sequence: one
// stretch of a source file.
struct Segment {
    FrameIndex* index = nullptr;  // no reference of its own: the frame entries hold them
    uint32_t firstEntry = 0;
    uint32_t lastEntry = 0;
    uint32_t documentFirst = 0;
    uint32_t documentLast = 0;
    uint32_t count = 0;  // lastEntry - firstEntry + 1
};

// Frames first..last of the sequence whose segments are given, one stretch
// of a file per segment they touch, in order: the first from `first` on,
// the last up to `last`.  Each stretch checks its frames against the
// entries of its segment's index.  The segments must outlive the walk and
// stay as they are while it lasts.
class SegmentWalker {
public:
    // A walk that yields nothing.
    SegmentWalker() = default;
    // `first` must lie within the segments and `last` at or after it.
    SegmentWalker(const std::vector<Segment>& segments, uint32_t first, uint32_t last);

    // The next stretch; nothing once `last` has been yielded.
    std::optional<FileStretch> Next();
    // No stretch is left.
    bool Done() const { return remaining_ == 0; }

private:
    const std::vector<Segment>* segments_ = nullptr;
    size_t next_ = 0;         // the segment of the next stretch
    uint32_t offset_ = 0;     // where in that segment the next stretch begins
    uint32_t remaining_ = 0;  // frames not yet yielded, counted from the next segment's first
};

}  // namespace miravel
