// An ordered array of pointers kept in chunks of 1000: entry i lies in chunk
// i / 1000 at slot i % 1000, so appending never moves stored entries and
// hundreds of thousands of entries need no large reallocation.  The array
// owns its chunks, never the elements, which belong to its user.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace miravel {

template <typename T>
class ChunkedPtrArray {
public:
    static constexpr size_t kChunkSize = 1000;

    ChunkedPtrArray() = default;
    ChunkedPtrArray(const ChunkedPtrArray&) = delete;
    ChunkedPtrArray& operator=(const ChunkedPtrArray&) = delete;
    ChunkedPtrArray(ChunkedPtrArray&&) noexcept = default;
    ChunkedPtrArray& operator=(ChunkedPtrArray&&) noexcept = default;

    // Appends `item`; false when memory for a new chunk ran out.
    bool Append(T* item) {
        if (count_ == chunks_.size() * kChunkSize) {
            std::unique_ptr<T*[]> chunk(new (std::nothrow) T*[kChunkSize]);
            if (!chunk) return false;
            chunks_.push_back(std::move(chunk));
        }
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
        chunks_.resize(n / kChunkSize + 1 < chunks_.size() ? n / kChunkSize + 1 : chunks_.size());
    }

private:
    std::vector<std::unique_ptr<T*[]>> chunks_;
    size_t count_ = 0;
};

}  // namespace miravel
