// Cells of one size, handed out from slabs of 2 MiB: the frame entries of
// documents and the chunks of their frame tables.
//
// A ten-hour document has well over a million frame entries and a
// thousand table chunks, and an edit may copy or move half of them.  Taken
// one by one from the general allocator, each would bring its own overhead
// and, where fresh memory is needed, a page fault every 4 KiB; on some
// virtual machines those faults cost more than everything else an edit
// does.  A slab is one mapping of the size of a huge page, aligned to that
// size and marked for huge pages, so where the system offers them a slab
// costs one fault.  The slab of a cell is found by rounding the cell's
// address down to the slab size.
//
// Cells given back are used again first.  A slab whose last cell comes back
// is unmapped, except for one empty slab kept back so that a table growing
// and shrinking across a slab's edge does not map and unmap each time.
// One pool serves every thread (a mutex guards it); the Held variants let
// a caller take or give many cells under one lock.  Under AddressSanitizer
// a cell is poisoned while nobody holds it, so a use after giving it back
// is reported.
#pragma once

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <utility>

#include "stream/fresh_slabs.h"

#if defined(__SANITIZE_ADDRESS__)
#define MIRAVEL_SLAB_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MIRAVEL_SLAB_POOL_ASAN 1
#endif
#endif
#ifdef MIRAVEL_SLAB_POOL_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace miravel {

// A seam for tests of what a lack of memory does: with `failAt` set to n,
// the n-th allocation counted from then on (every cell a pool hands out,
// every frame index and every reservation of index entries) fails as if
// memory had run out.  Unarmed (0), nothing is counted.
namespace allocation_seam {
inline std::atomic<uint64_t> failAt{0};
inline std::atomic<uint64_t> counted{0};
// Counts one allocation; true when it is the one to fail.
inline bool Fails() {
    const uint64_t at = failAt.load(std::memory_order_relaxed);
    if (at == 0) return false;
    return counted.fetch_add(1, std::memory_order_relaxed) + 1 == at;
}
// Arms the seam to fail the n-th allocation from now (0: disarms it).
inline void FailAllocation(uint64_t n) {
    counted.store(0, std::memory_order_relaxed);
    failAt.store(n, std::memory_order_relaxed);
}
}  // namespace allocation_seam

template <size_t CellBytes, size_t CellAlign>
class SlabPool {
    static_assert(CellAlign >= alignof(void*) && CellBytes % CellAlign == 0 && CellBytes >= sizeof(void*));

public:
    // The pool for cells of this size.  It is never destroyed, so cells
    // may come back during the destruction of static objects.
    static SlabPool& Instance() {
        static SlabPool* const pool = new SlabPool;
        return *pool;
    }

    SlabPool(const SlabPool&) = delete;
    SlabPool& operator=(const SlabPool&) = delete;

    // A cell of CellBytes, or null when memory ran out.
    void* Take() {
        const std::lock_guard<std::mutex> hold(lock_);
        return TakeHeld();
    }
    // Gives back a cell that Take returned.
    void Give(void* cell) {
        const std::lock_guard<std::mutex> hold(lock_);
        GiveHeld(cell);
    }

    // The lock, for many TakeHeld and GiveHeld calls in a row.
    std::unique_lock<std::mutex> Hold() { return std::unique_lock<std::mutex>(lock_); }
    void* TakeHeld() {
        if (allocation_seam::Fails()) return nullptr;
        Slab* s = open_;
        if (!s) {
            s = spare_ ? std::exchange(spare_, nullptr) : NewSlab();
            if (!s) return nullptr;
            Link(s);
        }
        void* cell;
        if (s->freed) {
            Unpoison(s->freed, CellBytes);
            cell = s->freed;
            s->freed = s->freed->next;
        } else {
            cell = reinterpret_cast<unsigned char*>(s) + kFirstCell + size_t{s->fresh++} * CellBytes;
            Unpoison(cell, CellBytes);
        }
        ++s->live;
        if (!s->freed && s->fresh == kCells) Unlink(s);
        return cell;
    }
    void GiveHeld(void* cell) {
        auto* s = reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(cell) & ~uintptr_t{kSlabBytes - 1});
        s->freed = new (cell) FreeCell{s->freed};
        Poison(cell, CellBytes);
        if (--s->live == 0) {
            if (s->listed) Unlink(s);
            if (!spare_) {
                spare_ = s;
            } else {
                DeleteSlab(s);
            }
        } else if (!s->listed) {
            Link(s);
        }
    }

    // Bytes of the slabs mapped now, the one kept back included.
    size_t Bytes() {
        const std::lock_guard<std::mutex> hold(lock_);
        return bytes_;
    }

    // Cells per slab.
    static constexpr size_t CellsPerSlab() { return kCells; }

private:
    struct FreeCell {
        FreeCell* next;
    };

    struct Slab {
        Slab* prev = nullptr;  // in the list of slabs with a free cell
        Slab* next = nullptr;
        FreeCell* freed = nullptr;  // cells given back, the last first
        uint32_t live = 0;          // cells handed out
        uint32_t fresh = 0;         // cells from this one on were never handed out
        bool listed = false;
    };

    static constexpr size_t kFirstCell = (sizeof(Slab) + CellAlign - 1) / CellAlign * CellAlign;
    static constexpr uint32_t kCells = static_cast<uint32_t>((kSlabBytes - kFirstCell) / CellBytes);
    static_assert(kCells >= 2);

    SlabPool() = default;

    static void Poison(void* p, size_t n) {
#ifdef MIRAVEL_SLAB_POOL_ASAN
        ASAN_POISON_MEMORY_REGION(p, n);
#else
        (void)p, (void)n;
#endif
    }
    static void Unpoison(void* p, size_t n) {
#ifdef MIRAVEL_SLAB_POOL_ASAN
        ASAN_UNPOISON_MEMORY_REGION(p, n);
#else
        (void)p, (void)n;
#endif
    }

    // A new slab (stream/fresh_slabs.h).
    Slab* NewSlab() {
        void* p = TakeFreshSlab();
        if (!p) return nullptr;
        bytes_ += kSlabBytes;
        Poison(static_cast<unsigned char*>(p) + kFirstCell, kSlabBytes - kFirstCell);
        return new (p) Slab;
    }

    void DeleteSlab(Slab* s) {
        Unpoison(s, kSlabBytes);
        s->~Slab();
        ReleaseSlab(s);
        bytes_ -= kSlabBytes;
    }

    void Link(Slab* s) {
        s->prev = nullptr;
        s->next = open_;
        if (open_) open_->prev = s;
        open_ = s;
        s->listed = true;
    }

    void Unlink(Slab* s) {
        if (s->prev)
            s->prev->next = s->next;
        else
            open_ = s->next;
        if (s->next) s->next->prev = s->prev;
        s->prev = s->next = nullptr;
        s->listed = false;
    }

    std::mutex lock_;
    Slab* open_ = nullptr;   // slabs with a free cell, the last one opened first
    Slab* spare_ = nullptr;  // an empty slab kept back
    size_t bytes_ = 0;
};

}  // namespace miravel
