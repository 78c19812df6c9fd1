#include "document/frame_entry.h"

#include <new>

namespace miravel {

FrameEntry* NewFrameEntry(FrameIndex* index, uint32_t entry, int16_t level, int32_t cutEdge, float gain) {
    auto* e = new (std::nothrow) FrameEntry;
    if (!e) return nullptr;
    e->index = index;
    e->entry = entry;
    e->level = level;
    e->cutEdge = cutEdge;
    e->gain = gain;
    return e;
}

FrameEntry* CopyFrameEntry(const FrameEntry& from) {
    FrameEntry* e = NewFrameEntry(from.index, from.entry, from.level, from.cutEdge, from.gain);
    if (e && e->index) e->index->AddRef(1);
    return e;
}

void DeleteFrameEntry(FrameEntry* e) {
    if (!e) return;
    if (e->index) e->index->Release(1);
    delete e;
}

}  // namespace miravel
