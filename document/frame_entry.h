// One frame of a document: a frame of a source file, named through that
// file's FrameIndex, with its fade gain and the level derived from it.
// Every FrameEntry (in a frame table, an undo record or the clipboard)
// holds one reference on its FrameIndex.
//
// Entries are made and deleted only through the functions below, which
// take them from slabs of about 87,000 side by side (stream/slab_pool.h).
// The functions may be called from any thread; the entries themselves, and
// their FrameIndex's reference count, are not guarded.
#pragma once

#include <cstddef>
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

// Replaces each of the n pointers at `entries` by a copy of the entry it
// points to (adding a reference on its index); a copy that could not be
// made leaves null in its place, and null stays null.  Returns the number
// of copies made.
size_t CopyFrameEntries(FrameEntry** entries, size_t n);

// Deletes the entry and gives its reference back.
void DeleteFrameEntry(FrameEntry* e);

// Deletes the n entries at `entries` (null ones are passed over) and gives
// their references back.
void DeleteFrameEntries(FrameEntry* const* entries, size_t n);

// New entries one after another (a document being loaded), their cells
// taken from the pool a batch at a time instead of under one lock each.
// Cells not used go back when the batch is destroyed.  One thread only.
class FrameEntryBatch {
public:
    FrameEntryBatch() = default;
    FrameEntryBatch(const FrameEntryBatch&) = delete;
    FrameEntryBatch& operator=(const FrameEntryBatch&) = delete;
    ~FrameEntryBatch();

    // As NewFrameEntry.
    FrameEntry* New(FrameIndex* index, uint32_t entry, int16_t level, int32_t cutEdge, float gain);

private:
    static constexpr size_t kCells = 256;
    void* cells_[kCells];
    size_t next_ = 0;  // cells_[next_ .. count_) are unused
    size_t count_ = 0;
};

// Bytes of the slabs held now: those with an entry in them, and at most one
// empty slab kept back for the next entries.
size_t FrameEntrySlabBytes();

}  // namespace miravel
