// An ordered array of pointers kept in chunks of 1000: entry i lies in chunk
// i / 1000 at slot i % 1000, so appending never moves stored entries and
// hundreds of thousands of entries need no large reallocation.  The array
// owns its chunks, never the elements, which belong to its user.  The
// chunks come from a slab pool shared by every array (stream/slab_pool.h).
//
// Inserting or removing in the middle moves every later entry by the same
// distance; the entries move as whole runs (one memmove per stretch that
// stays within one chunk on both sides), so a million entries move in a
// few milliseconds.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "stream/slab_pool.h"

namespace miravel {

template <typename T>
class ChunkedPtrArray {
public:
    static constexpr size_t kChunkSize = 1000;

    ChunkedPtrArray() = default;
    ~ChunkedPtrArray() { KeepChunks(0); }
    ChunkedPtrArray(const ChunkedPtrArray&) = delete;
    ChunkedPtrArray& operator=(const ChunkedPtrArray&) = delete;
    ChunkedPtrArray(ChunkedPtrArray&& other) noexcept
        : chunks_(std::exchange(other.chunks_, {})), count_(std::exchange(other.count_, 0)) {}
    ChunkedPtrArray& operator=(ChunkedPtrArray&& other) noexcept {
        if (this != &other) {
            KeepChunks(0);
            chunks_ = std::exchange(other.chunks_, {});
            count_ = std::exchange(other.count_, 0);
        }
        return *this;
    }

    // Appends `item`; false when memory for a new chunk ran out.
    bool Append(T* item) {
        if (count_ == chunks_.size() * kChunkSize && !AddChunk()) return false;
        chunks_[count_ / kChunkSize][count_ % kChunkSize] = item;
        ++count_;
        return true;
    }

    // Entry i; i must be below Count().
    T* Get(size_t i) const { return chunks_[i / kChunkSize][i % kChunkSize]; }
    void Set(size_t i, T* item) { chunks_[i / kChunkSize][i % kChunkSize] = item; }

    size_t Count() const { return count_; }
    // Index of the last entry, 0 when empty.
    size_t LastIndex() const { return count_ ? count_ - 1 : 0; }

    // Keeps the first n entries; frees the chunks beyond the one holding
    // position n.
    void Truncate(size_t n) {
        if (n >= count_) return;
        count_ = n;
        KeepChunks(n / kChunkSize + 1);
    }

    // Opens k null entries before position p (at most Count()), moving the
    // entries from p on up by k.  False, with the entries unchanged, when
    // memory for new chunks ran out.
    bool Insert(size_t p, size_t k) {
        if (k == 0) return true;
        if (!Reserve(count_ + k)) return false;
        const size_t moved = count_ - p;
        count_ += k;
        Move(p + k, p, moved);
        Fill(p, k);
        return true;
    }

    // Inserts entries first..first+k-1 of `from` (another array) before
    // position p, moving the entries from p on up by k.  False, with the
    // entries unchanged, when memory ran out.
    bool InsertFrom(size_t p, const ChunkedPtrArray& from, size_t first, size_t k) {
        if (k == 0) return true;
        if (!Reserve(count_ + k)) return false;
        const size_t moved = count_ - p;
        count_ += k;
        Move(p + k, p, moved);
        CopyIn(p, from, first, k);
        return true;
    }

    // Appends entries first..first+k-1 of `from` (another array); returns
    // how many were appended, fewer than k when memory ran out.
    size_t AppendFrom(const ChunkedPtrArray& from, size_t first, size_t k) {
        size_t room = chunks_.size() * kChunkSize - count_;
        while (room < k && AddChunk()) room += kChunkSize;
        const size_t n = std::min(room, k);
        const size_t at = count_;
        count_ += n;
        CopyIn(at, from, first, n);
        return n;
    }

    // Removes the n entries from position s on (s + n at most Count()),
    // moving the later entries down by n.  The removed pointers are
    // forgotten, not deleted.
    void Remove(size_t s, size_t n) {
        if (n == 0) return;
        Move(s, s + n, count_ - s - n);
        Truncate(count_ - n);
    }

    // Calls fn(run, length) for entries first..first+n-1 (within the
    // count), one run of adjacent slots at a time, in order; a run never
    // crosses a chunk.
    template <typename Fn>
    void ForEachRun(size_t first, size_t n, Fn&& fn) {
        while (n > 0) {
            const size_t len = std::min(n, kChunkSize - first % kChunkSize);
            fn(At(first), len);
            first += len;
            n -= len;
        }
    }
    template <typename Fn>
    void ForEachRun(size_t first, size_t n, Fn&& fn) const {
        while (n > 0) {
            const size_t len = std::min(n, kChunkSize - first % kChunkSize);
            fn(static_cast<T* const*>(At(first)), len);
            first += len;
            n -= len;
        }
    }

    // Calls fn(entry) for entries first..first+n-1 in order.
    template <typename Fn>
    void ForEach(size_t first, size_t n, Fn&& fn) const {
        ForEachRun(first, n, [&fn](T* const* run, size_t len) {
            for (size_t j = 0; j < len; ++j) fn(run[j]);
        });
    }

private:
    using ChunkPool = SlabPool<kChunkSize * sizeof(void*), alignof(void*)>;

    // One more chunk at the end; false when memory ran out.
    bool AddChunk() {
        void* chunk = ChunkPool::Instance().Take();
        if (!chunk) return false;
        try {
            chunks_.push_back(static_cast<T**>(chunk));
        } catch (...) {
            ChunkPool::Instance().Give(chunk);
            throw;
        }
        return true;
    }

    // Gives back the chunks from number n on.
    void KeepChunks(size_t n) {
        if (n >= chunks_.size()) return;
        ChunkPool& pool = ChunkPool::Instance();
        const auto hold = pool.Hold();
        for (size_t c = n; c < chunks_.size(); ++c) pool.GiveHeld(chunks_[c]);
        chunks_.resize(n);
    }

    // Makes sure the chunks hold at least `total` entries.
    bool Reserve(size_t total) {
        while (chunks_.size() * kChunkSize < total)
            if (!AddChunk()) return false;
        return true;
    }

    T** At(size_t i) const { return &chunks_[i / kChunkSize][i % kChunkSize]; }

    // Moves the n entries from `from` on to `to` on, within the count; the
    // two ranges may overlap.  Runs that overlap move from the far end
    // first, so no entry is overwritten before it has moved.
    void Move(size_t to, size_t from, size_t n) {
        if (n == 0 || to == from) return;
        if (to > from) {
            while (n > 0) {
                const size_t srcRoom = (from + n - 1) % kChunkSize + 1;  // entries of the last run in its chunk
                const size_t dstRoom = (to + n - 1) % kChunkSize + 1;
                const size_t len = std::min({n, srcRoom, dstRoom});
                n -= len;
                std::memmove(At(to + n), At(from + n), len * sizeof(T*));
            }
        } else {
            while (n > 0) {
                const size_t len = std::min({n, kChunkSize - from % kChunkSize, kChunkSize - to % kChunkSize});
                std::memmove(At(to), At(from), len * sizeof(T*));
                to += len;
                from += len;
                n -= len;
            }
        }
    }

    // Copies entries first..first+n-1 of `from` to positions to..to+n-1.
    void CopyIn(size_t to, const ChunkedPtrArray& from, size_t first, size_t n) {
        while (n > 0) {
            const size_t len = std::min({n, kChunkSize - first % kChunkSize, kChunkSize - to % kChunkSize});
            std::memcpy(At(to), from.At(first), len * sizeof(T*));
            to += len;
            first += len;
            n -= len;
        }
    }

    // Sets entries p..p+n-1 to null.
    void Fill(size_t p, size_t n) {
        while (n > 0) {
            const size_t len = std::min(n, kChunkSize - p % kChunkSize);
            std::fill_n(At(p), len, nullptr);
            p += len;
            n -= len;
        }
    }

    std::vector<T**> chunks_;
    size_t count_ = 0;
};

}  // namespace miravel
