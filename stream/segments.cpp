/*
 * Maps a frame range onto the document's segments. The constructor finds the segment that holds
 * `first`. Each Next then yields one file stretch per segment, trimming the first stretch by
 * offset_ and the last by remaining_.
 */
#include "stream/segments.h"

namespace miravel {

SegmentWalker::SegmentWalker(const std::vector<Segment>& segments, uint32_t first, uint32_t last)
    : segments_(&segments) {
    if (segments.empty() || first > last) return;
    size_t i = 0;
    while (i + 1 < segments.size() && segments[i].documentLast < first) ++i;
    next_ = i;
    offset_ = first - segments[i].documentFirst;
    // remaining_ counts from the segment's first frame, so it includes offset_. With first 10,
    // last 19 and a segment starting at 8, offset_ is 2 and remaining_ is 12, which yields 10
    // frames.
    remaining_ = last - first + 1 + offset_;
}

std::optional<FileStretch> SegmentWalker::Next() {
    if (remaining_ == 0) return std::nullopt;
    if (next_ >= segments_->size()) {
        remaining_ = 0;
        return std::nullopt;
    }
    const Segment& s = (*segments_)[next_++];
    const uint32_t from = s.firstEntry + offset_;
    offset_ = 0;
    uint32_t lastEntry;
    if (s.count >= remaining_) {
        lastEntry = s.firstEntry + remaining_ - 1;
        remaining_ = 0;
    } else {
        lastEntry = s.lastEntry;
        remaining_ -= s.count;
    }
    return StretchOf(s.index->ReadableName(), s.index->BitOffsetAt(from), s.index->BitOffsetAt(lastEntry),
                     IndexedFrameCheck(s.index, from, lastEntry));
}

}  // namespace miravel
