// One frame of a document: a frame of a source file, named through that
// file's FrameIndex, with its fade gain and the level derived from it.
// Every FrameEntry (in a frame table, an undo record or the clipboard)
// holds one reference on its FrameIndex.
#pragma once

#include <cstdint>

#include "stream/frame_index.h"

namespace miravel {

struct FrameEntry {
    FrameIndex* index = nullptr;  // one reference held
    uint32_t entry = 0;           // position of the frame in `index`, from 0
    int16_t level = 0;            // LevelAt(entry) x gain, truncated
    int32_t cutEdge = 0;          // 1 when the frame borders a splice or an end of the material
    float gain = 1.0f;            // 0.0 to 1.0
};

// A new entry taking over one reference the caller holds (or has just been
// given by FrameIndex::Append); null when memory ran out.
FrameEntry* NewFrameEntry(FrameIndex* index, uint32_t entry, int16_t level, int32_t cutEdge, float gain);

// A copy adding a reference on the index; null when memory ran out.
FrameEntry* CopyFrameEntry(const FrameEntry& from);

// Deletes the entry and gives its reference back.
void DeleteFrameEntry(FrameEntry* e);

}  // namespace miravel
