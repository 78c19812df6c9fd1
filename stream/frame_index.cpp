/*
 * Encodes and decodes the fixed little-endian index records, and keeps a process-wide set of every
 * live FrameIndex, so that ForEachNaming can find the indexes whose source is a given file. The
 * one mutex g_liveMutex guards that set and each index's names, keeper and held handle. Entries
 * are stored in blocks of kBlock: appended blocks come from a slab pool, and Reserve replaces the
 * tail with one contiguous array. IndexedFrameCheck walks frames against the entries, and Release
 * ends a counted index.
 */
#include "stream/frame_index.h"

#include <bit>
#include <cerrno>
#include <mutex>
#include <set>
#include <utility>
#include <sys/stat.h>
#include <vector>
#include <cstring>
#include <new>

#include "stream/slab_pool.h"
#include "stream/little_endian.h"

namespace miravel {

// Fields sit at byte offsets 0, 8, 10, 14, 16, 18 and 20; the last one is four bytes, so the
// record ends at byte 24.
void EncodeFrameIndexEntry(const FrameIndexEntry& e, uint8_t out[kFrameIndexEntryBytes]) {
    PutLE64(out + 0, e.bitOffset);
    PutLE16(out + 8, e.level);
    PutLE32(out + 10, e.sampleRate);
    PutLE16(out + 14, e.mode);
    PutLE16(out + 16, e.bitrateKbps);
    PutLE16(out + 18, e.durationMs);
    PutLE32(out + 20, e.endTimeMs);
}

FrameIndexEntry DecodeFrameIndexEntry(const uint8_t in[kFrameIndexEntryBytes]) {
    FrameIndexEntry e{};
    if constexpr (std::endian::native == std::endian::little) {
        // The packed record has the disk layout.
        std::memcpy(&e, in, sizeof e);
        return e;
    }
    // Reached only on a big-endian host, where each field is decoded on its own.
    e.bitOffset = GetLE64(in + 0);
    e.level = GetLE16(in + 8);
    e.sampleRate = GetLE32(in + 10);
    e.mode = GetLE16(in + 14);
    e.bitrateKbps = GetLE16(in + 16);
    e.durationMs = GetLE16(in + 18);
    e.endTimeMs = GetLE32(in + 20);
    return e;
}

namespace {

// Every live index of the process, so that a file about to be replaced can
// be kept readable for the indexes that still read it.
std::mutex g_liveMutex;
// Keyed by address: the constructor inserts and the destructor erases, both under g_liveMutex.
std::set<FrameIndex*> g_liveIndexes;

}  // namespace

FrameIndex::FrameIndex(EntryReferences references) : countsEntries_(references == EntryReferences::Counted) {
    std::lock_guard<std::mutex> lock(g_liveMutex);
    g_liveIndexes.insert(this);
}

FrameIndex::~FrameIndex() {
    std::lock_guard<std::mutex> lock(g_liveMutex);
    g_liveIndexes.erase(this);
}

FrameIndex* FrameIndex::Create(EntryReferences references) {
    if (allocation_seam::Fails()) return nullptr;
    return new (std::nothrow) FrameIndex(references);
}

// The identity is device, inode, size and modification time to the nanosecond; a negative fd or a
// failed fstat gives none.
std::optional<SourceIdentity> IdentityOf(int fd) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return std::nullopt;
    return SourceIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                          static_cast<uint64_t>(st.st_size), static_cast<int64_t>(st.st_mtim.tv_sec),
                          static_cast<int64_t>(st.st_mtim.tv_nsec)};
}

std::optional<SourceIdentity> IdentityOfPath(const char* path) {
    struct stat st {};
    if (!path || ::stat(path, &st) != 0) return std::nullopt;
    return SourceIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                          static_cast<uint64_t>(st.st_size), static_cast<int64_t>(st.st_mtim.tv_sec),
                          static_cast<int64_t>(st.st_mtim.tv_nsec)};
}

bool FrameIndex::MatchesSource(int fd) const {
    // An index that recorded no identity accepts any source.
    if (!identity_) return true;
    const std::optional<SourceIdentity> now = IdentityOf(fd);
    return now && *now == *identity_;
}

// Without an index, only layer-3 frames are taken. With one, a frame must sit at entry next_ (not
// past last_) and have its sample rate. For example, with entry 3 at bit 1000 and 44100 Hz, a
// layer-3 frame at bit 1000 with 44100 Hz is taken and next_ becomes 4. One at bit 1008 is a
// mismatch, and so is a non-layer-3 frame at bit 1000.
IndexedFrameCheck::Verdict IndexedFrameCheck::Judge(uint64_t bitOffset, bool layer3, uint32_t sampleRateHz) {
    if (!index_) return layer3 ? Verdict::Take : Verdict::PassOver;
    const bool atEntry = next_ <= last_ && next_ < index_->Count() &&
                         index_->BitOffsetAt(static_cast<uint32_t>(next_)) == bitOffset;
    if (!layer3) return atEntry ? Verdict::Mismatch : Verdict::PassOver;
    if (!atEntry || index_->SampleRateAt(static_cast<uint32_t>(next_)) != sampleRateHz) return Verdict::Mismatch;
    ++next_;
    return Verdict::Take;
}

void FrameIndex::RetargetSource(const std::string& path, std::shared_ptr<void> keeper) {
    // Declared before the lock, so it is destroyed after the lock is released and the old keeper
    // lets go outside the mutex.
    std::shared_ptr<void> previous;  // let go of outside the lock
    std::lock_guard<std::mutex> lock(g_liveMutex);
    sourceName_ = path;
    previous = std::exchange(sourceKeeper_, std::move(keeper));
}

// Matches by the device and inode that both names stat to. fn runs after the lock is released, so
// fn may call members that take g_liveMutex.
void FrameIndex::ForEachNaming(const char* path, const std::function<void(FrameIndex&)>& fn) {
    struct stat target {};
    if (::stat(path, &target) != 0) return;
    std::vector<FrameIndex*> matches;
    {
        std::lock_guard<std::mutex> lock(g_liveMutex);
        for (FrameIndex* x : g_liveIndexes) {
            struct stat st {};
            if (!x->sourceName_.empty() && ::stat(x->sourceName_.c_str(), &st) == 0 && st.st_dev == target.st_dev &&
                st.st_ino == target.st_ino)
                matches.push_back(x);
        }
    }
    for (FrameIndex* x : matches) fn(*x);
}

namespace {

// Appended blocks come from 2 MiB slabs marked for huge pages: indexing a
// long file touches tens of megabytes of fresh memory, and a page fault
// every 4 KiB costs more than the indexing itself on some machines.
using BlockPool = SlabPool<sizeof(FrameIndexEntry) << 10, 8>;

}  // namespace

// Pool blocks go back to the pool; Reserve's arrays go back through delete[].
void FrameIndex::StorageFree::operator()(FrameIndexEntry* p) const {
    if (pooled)
        BlockPool::Instance().Give(p);
    else
        delete[] p;
}

bool FrameIndex::Append(const FrameIndexEntry& entry) {
    static_assert(sizeof(FrameIndexEntry) << 10 == sizeof(FrameIndexEntry) * kBlock);
    // kBlock is 1024 by the static_assert: entry 1024 finds one full block, takes a second and
    // lands at blocks_[1][0].
    if (count_ == blocks_.size() * kBlock) {
        auto* block = static_cast<FrameIndexEntry*>(BlockPool::Instance().Take());
        if (!block) return false;
        storage_.emplace_back(block, StorageFree{true});
        blocks_.push_back(block);
    }
    std::memcpy(&blocks_[count_ >> kBlockShift][count_ & (kBlock - 1)], &entry, sizeof entry);
    ++count_;
    // Only a Counted index keeps one reference per entry.
    if (countsEntries_) ++refCount_;
    return true;
}

FrameIndexEntry* FrameIndex::Reserve(uint32_t n) {
    const size_t first = count_ >> kBlockShift;  // the block entry count_ goes into
    const size_t inFirst = count_ & (kBlock - 1);
    // One array covers the partly filled block plus n entries, rounded up to whole blocks. With
    // count_ 1500 and n 2000: first 1, inFirst 476, blocks (2476+1023)/1024 = 3. The 476 entries
    // are copied, and the returned pointer is room+476. With n 0 on a block boundary, one block is
    // still made.
    const size_t blocks = inFirst + n == 0 ? 1 : (inFirst + n + kBlock - 1) / kBlock;
    std::unique_ptr<FrameIndexEntry, StorageFree> room(
        allocation_seam::Fails() ? nullptr : new (std::nothrow) FrameIndexEntry[blocks * kBlock], StorageFree{false});
    if (!room) return nullptr;
    if (inFirst > 0) std::memcpy(room.get(), blocks_[first], inFirst * sizeof(FrameIndexEntry));
    // Blocks from `first` on are replaced; their memory stays with storage_
    // until the index goes.
    blocks_.resize(first);
    for (size_t k = 0; k < blocks; ++k) blocks_.push_back(room.get() + k * kBlock);
    storage_.push_back(std::move(room));
    return blocks_[first] + inFirst;
}

bool FrameIndex::EntryAt(uint32_t i, FrameIndexEntry& out) const {
    if (i >= count_) return false;
    std::memcpy(&out, &Entry(i), sizeof out);
    return true;
}

const FrameIndexEntry& FrameIndex::Clamped(uint32_t i) const {
    static const FrameIndexEntry kEmpty{};
    // An empty index reads as an all-zero entry; otherwise a position past the end reads as the
    // last entry.
    if (count_ == 0) return kEmpty;
    return Entry(i < count_ ? i : count_ - 1);
}

void FrameIndex::SetSourceName(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_liveMutex);
    sourceName_ = path;
    displayName_ = path;
}

std::string FrameIndex::DisplayName() const {
    std::lock_guard<std::mutex> lock(g_liveMutex);
    return displayName_.empty() ? sourceName_ : displayName_;
}

void FrameIndex::HoldSource(bitstream::UniqueFile file) {
    std::shared_ptr<bitstream::UniqueFile> held;
    if (file) held = std::make_shared<bitstream::UniqueFile>(std::move(file));
    std::lock_guard<std::mutex> lock(g_liveMutex);
    std::swap(heldSource_, held);  // the one held before closes outside the lock
}

std::string FrameIndex::ReadableName() const {
    std::string name;
    std::shared_ptr<bitstream::UniqueFile> held;
    {
        std::lock_guard<std::mutex> lock(g_liveMutex);
        name = sourceName_;
        held = heldSource_;
    }
    struct stat st {};
    // The stored name is returned unless stat says it is gone while a handle is held. Then the
    // held handle's /proc path still reaches the file.
    if (!held || name.empty() || ::stat(name.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR)) return name;
    return "/proc/self/fd/" + std::to_string(held->get());
}

std::string FrameIndex::SourceName() const {
    std::lock_guard<std::mutex> lock(g_liveMutex);
    return sourceName_;
}

size_t FrameIndex::CopySourceName(char* buffer, size_t capacity) const {
    std::lock_guard<std::mutex> lock(g_liveMutex);
    if (capacity > 0) {
        // Copies at most capacity-1 bytes plus a NUL and returns the full length plus one. For
        // example, "abc" with capacity 3 gives "ab" and returns 4, which shows the caller it was
        // cut.
        const size_t n = sourceName_.size() < capacity - 1 ? sourceName_.size() : capacity - 1;
        std::memcpy(buffer, sourceName_.data(), n);
        buffer[n] = '\0';
    }
    return sourceName_.size() + 1;
}

void FrameIndex::Release(uint32_t n) {
    // Subtraction stops at zero, and at zero the index deletes itself, so the caller must not
    // touch it afterwards.
    refCount_ = n >= refCount_ ? 0 : refCount_ - n;
    if (refCount_ == 0) delete this;
}

}  // namespace miravel
