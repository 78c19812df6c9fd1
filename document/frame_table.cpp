#include "document/frame_table.h"

namespace miravel {

void FrameTable::DeleteEntries(size_t first, size_t n) {
    entries_.ForEachRun(first, n, [](FrameEntry* const* run, size_t len) { DeleteFrameEntries(run, len); });
}

void FrameTable::AppendCopies(const FrameTable& from, size_t first, size_t n) {
    const size_t at = Count();
    const size_t appended = entries_.AppendFrom(from.entries_, first, n);
    size_t made = 0;
    entries_.ForEachRun(at, appended, [&made](FrameEntry** run, size_t len) { made += CopyFrameEntries(run, len); });
    if (made == appended) return;
    // Keep the copies before the first that failed, as if copying had
    // stopped there.
    size_t firstMissing = at;
    while (Get(firstMissing)) ++firstMissing;
    DeleteEntries(firstMissing, at + appended - firstMissing);
    entries_.Truncate(firstMissing);
}

bool FrameTable::InsertCopies(size_t p, const FrameTable& from, size_t first, size_t k) {
    // The pointers of `from` go in first and are then replaced by copies.
    if (!entries_.InsertFrom(p, from.entries_, first, k)) return false;
    entries_.ForEachRun(p, k, [](FrameEntry** run, size_t len) { CopyFrameEntries(run, len); });
    return true;
}

bool FrameTable::MoveIn(size_t p, FrameTable& from) {
    const size_t k = from.Count();
    if (k > 0 && !entries_.InsertFrom(p, from.entries_, 0, k)) return false;
    from.entries_ = ChunkedPtrArray<FrameEntry>();  // the entries are this table's now
    return true;
}

size_t FrameTable::MoveOut(size_t s, size_t n, FrameTable& keep) {
    const size_t moved = keep.entries_.AppendFrom(entries_, s, n);
    DeleteEntries(s + moved, n - moved);
    entries_.Remove(s, n);
    return moved;
}

void FrameTable::Erase(size_t s, size_t n) {
    DeleteEntries(s, n);
    entries_.Remove(s, n);
}

}  // namespace miravel
