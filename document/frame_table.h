// An ordered table of frame entries that owns them: the document's frames,
// the removed frames an undo step keeps, a clipboard block, the table a
// save prepares for after it.  Destroying a table, assigning another to it
// or clearing it deletes every entry it holds and gives their FrameIndex
// references back, one release per run of entries of one index
// (DeleteFrameEntries), since a table may hold millions of them.  Tables
// move, never copy; entries move between tables without being copied.
//
// The pointers lie in a ChunkedPtrArray (document/chunked_ptr_array.h), so
// inserting and removing move runs of pointers, never entries.  A table
// may hold null entries only for the moment between InsertCopies and the
// removal of the copies that could not be made.
#pragma once

#include <cstddef>
#include <utility>

#include "document/chunked_ptr_array.h"
#include "document/frame_entry.h"

namespace miravel {

class FrameTable {
public:
    FrameTable() = default;
    ~FrameTable() { Clear(); }
    FrameTable(const FrameTable&) = delete;
    FrameTable& operator=(const FrameTable&) = delete;
    FrameTable(FrameTable&& other) noexcept = default;
    FrameTable& operator=(FrameTable&& other) noexcept {
        if (this != &other) {
            Clear();
            entries_ = std::move(other.entries_);
        }
        return *this;
    }

    size_t Count() const { return entries_.Count(); }
    // Index of the last entry, 0 when empty.
    size_t LastIndex() const { return entries_.LastIndex(); }
    // Entry i; i must be below Count().
    FrameEntry* Get(size_t i) const { return entries_.Get(i); }

    // Calls fn(entry) for entries first..first+n-1 in order.
    template <typename Fn>
    void ForEach(size_t first, size_t n, Fn&& fn) const {
        entries_.ForEach(first, n, std::forward<Fn>(fn));
    }

    // Takes `entry` over at the end; false when memory ran out (the entry
    // then stays the caller's).
    bool Append(FrameEntry* entry) { return entries_.Append(entry); }

    // Appends copies of entries first..first+n-1 of `from` (another table),
    // stopping at the first copy that cannot be made (memory ran out).
    void AppendCopies(const FrameTable& from, size_t first, size_t n);

    // Inserts copies of entries first..first+k-1 of `from` before position
    // p (at most Count()).  False, with nothing inserted, when memory for
    // the pointers ran out; a copy that could not be made leaves a null
    // entry in its place, which the caller removes (Erase).
    bool InsertCopies(size_t p, const FrameTable& from, size_t first, size_t k);

    // Moves every entry of `from` in before position p (at most Count());
    // `from` is left empty.  False, with both tables unchanged, when memory
    // ran out.
    bool MoveIn(size_t p, FrameTable& from);

    // Takes entries s..s+n-1 (within the count) out of the table, closing
    // the gap: as many as memory allows move to the end of `keep` (in
    // order, from s on), the others are deleted.  Returns the number moved.
    size_t MoveOut(size_t s, size_t n, FrameTable& keep);

    // Deletes entries s..s+n-1 (within the count) and closes the gap.
    void Erase(size_t s, size_t n);

    // Deletes every entry.
    void Clear() { Erase(0, Count()); }

private:
    // Deletes entries first..first+n-1; their pointers stay.
    void DeleteEntries(size_t first, size_t n);

    ChunkedPtrArray<FrameEntry> entries_;
};

}  // namespace miravel
