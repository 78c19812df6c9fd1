#include "document/frame_entry.h"

#include <new>

#include "stream/slab_pool.h"

namespace miravel {

namespace {

using EntryPool = SlabPool<sizeof(FrameEntry), alignof(FrameEntry)>;

// Calls `fn(index, count)` once for each run of consecutive entries of one
// index (null entries skipped), in order: reference counts change a run at
// a time.  `fn` may delete the index of its run; no later entry refers to it.
template <typename Fn>
void ForEachIndexRun(FrameEntry* const* entries, size_t n, Fn fn) {
    FrameIndex* run = nullptr;
    uint32_t k = 0;
    for (size_t i = 0; i < n; ++i) {
        const FrameEntry* e = entries[i];
        if (!e) continue;
        if (e->index != run) {
            if (run) fn(run, k);
            run = e->index;
            k = 0;
        }
        ++k;
    }
    if (run) fn(run, k);
}

}  // namespace

FrameEntry* NewFrameEntry(FrameIndex* index, uint32_t entry, int16_t level, int32_t cutEdge, float gain) {
    void* cell = EntryPool::Instance().Take();
    if (!cell) return nullptr;
    return new (cell) FrameEntry{index, entry, level, cutEdge, gain};
}

FrameEntry* CopyFrameEntry(const FrameEntry& from) {
    FrameEntry* e = NewFrameEntry(from.index, from.entry, from.level, from.cutEdge, from.gain);
    if (e && e->index) e->index->AddRef(1);
    return e;
}

size_t CopyFrameEntries(FrameEntry** entries, size_t n) {
    size_t made = 0;
    {
        EntryPool& pool = EntryPool::Instance();
        const auto hold = pool.Hold();
        for (size_t i = 0; i < n; ++i) {
            if (!entries[i]) continue;
            void* cell = pool.TakeHeld();
            entries[i] = cell ? new (cell) FrameEntry(*entries[i]) : nullptr;
            if (cell) ++made;
        }
    }
    // One AddRef per run of copies of one index.
    ForEachIndexRun(entries, n, [](FrameIndex* index, uint32_t k) { index->AddRef(k); });
    return made;
}

void DeleteFrameEntry(FrameEntry* e) {
    if (!e) return;
    if (e->index) e->index->Release(1);
    e->~FrameEntry();
    EntryPool::Instance().Give(e);
}

void DeleteFrameEntries(FrameEntry* const* entries, size_t n) {
    // One Release per run of entries of one index.  The release that ends
    // an index deletes it, which is safe: every entry of the run was read
    // before, and no later entry refers to it (it would hold a reference).
    ForEachIndexRun(entries, n, [](FrameIndex* index, uint32_t k) { index->Release(k); });
    EntryPool& pool = EntryPool::Instance();
    const auto hold = pool.Hold();
    for (size_t i = 0; i < n; ++i) {
        if (!entries[i]) continue;
        entries[i]->~FrameEntry();
        pool.GiveHeld(entries[i]);
    }
}

FrameEntryBatch::~FrameEntryBatch() {
    if (next_ == count_) return;
    EntryPool& pool = EntryPool::Instance();
    const auto hold = pool.Hold();
    while (count_ > next_) pool.GiveHeld(cells_[--count_]);
}

FrameEntry* FrameEntryBatch::New(FrameIndex* index, uint32_t entry, int16_t level, int32_t cutEdge, float gain) {
    if (next_ == count_) {
        next_ = count_ = 0;
        EntryPool& pool = EntryPool::Instance();
        const auto hold = pool.Hold();
        while (count_ < kCells) {
            void* cell = pool.TakeHeld();
            if (!cell) break;
            cells_[count_++] = cell;
        }
        if (count_ == 0) return nullptr;
    }
    return new (cells_[next_++]) FrameEntry{index, entry, level, cutEdge, gain};
}

size_t FrameEntrySlabBytes() { return EntryPool::Instance().Bytes(); }

}  // namespace miravel
