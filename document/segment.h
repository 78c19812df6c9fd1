// A run of consecutive entries of one FrameIndex in a document: the unit
// that playback and saving read as one stretch of a source file.
#pragma once

#include <cstdint>

#include "stream/frame_index.h"

namespace miravel {

struct Segment {
    FrameIndex* index = nullptr;  // no reference of its own: the frame entries hold them
    uint32_t firstEntry = 0;
    uint32_t lastEntry = 0;
    uint32_t documentFirst = 0;
    uint32_t documentLast = 0;
    uint32_t count = 0;  // lastEntry - firstEntry + 1
};

}  // namespace miravel
