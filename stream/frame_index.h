// The frame index of one source file: one 24-byte entry per Layer III frame
// with its bit position in the file, its level and its timing, shared by
// every document, undo record and clipboard block that refers to its frames.
//
// Memory: entries are stored in blocks of 1024, found through a small table
// of block addresses (24 bytes per frame and 8 per block), and the frame
// data itself is never held.  An index read from a file's index chunk is
// reserved in one allocation that the records are read into.
//
// Reference counting: the count starts at 0 and the release that brings it
// back to 0 deletes the index.  Whoever keeps the index as a whole holds a
// FrameIndexRef (one reference for as long as it lives).  The frames of a
// document hold one reference each, counted in bulk by the frame entries;
// an index made for them (EntryReferences::Counted, what the loader makes)
// adds one reference with every appended entry, which passes to the entry
// that keeps the frame.  An index whose entries nobody takes one by one (a
// file being written, a file only reported on) adds none.
//
// Checking: the index remembers which file it was made from (device,
// inode, size, modification time), and IndexedFrameCheck holds a file read
// again against its entries, so that a save or a play never passes off
// whatever now lies in a changed file as the document's frames.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bitstream/file_io.h"

namespace miravel {

// Packed to its 24-byte file layout: read its fields by value (a reference
// to a member may be misaligned).
#pragma pack(push, 1)
struct FrameIndexEntry {
    uint64_t bitOffset;    // first bit of the frame, counted from the start of its file
    uint16_t level;        // largest globalGain of the frame
    uint32_t sampleRate;   // Hz
    uint16_t mode;         // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
    uint16_t bitrateKbps;
    uint16_t durationMs;   // the frame's own duration, truncated
    uint32_t endTimeMs;    // running time at the end of the frame, truncated
};
#pragma pack(pop)
static_assert(sizeof(FrameIndexEntry) == 24);

inline constexpr size_t kFrameIndexEntryBytes = 24;

// The on-disk form ('syn1' records): 24 bytes, little-endian.
void EncodeFrameIndexEntry(const FrameIndexEntry& e, uint8_t out[kFrameIndexEntryBytes]);
FrameIndexEntry DecodeFrameIndexEntry(const uint8_t in[kFrameIndexEntryBytes]);

// Whether appending an entry adds a reference for the frame's keeper.
enum class EntryReferences { Counted, None };

// Which file, in which state, an index was made from.
struct SourceIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    bool operator==(const SourceIdentity&) const = default;
};

// The identity of the file open on `fd`; nothing when it cannot be read.
std::optional<SourceIdentity> IdentityOf(int fd);
// The identity of the file `path` names; nothing when it cannot be read.
std::optional<SourceIdentity> IdentityOfPath(const char* path);

class FrameIndex {
public:
    // A new empty index with reference count 0; null when memory ran out.
    static FrameIndex* Create(EntryReferences references = EntryReferences::Counted);

    FrameIndex(const FrameIndex&) = delete;
    FrameIndex& operator=(const FrameIndex&) = delete;

    // Appends one entry (and one reference when entries are counted);
    // false when memory ran out.
    bool Append(uint64_t bitOffset, uint16_t level, uint32_t sampleRate, uint16_t mode, uint16_t bitrateKbps,
                uint16_t durationMs, uint32_t endTimeMs) {
        return Append(FrameIndexEntry{bitOffset, level, sampleRate, mode, bitrateKbps, durationMs, endTimeMs});
    }
    bool Append(const FrameIndexEntry& e);

    // Room for `n` entries after the last one, side by side in one
    // allocation (a partly filled last block moves into it): returns where
    // entry Count() goes, or null when memory ran out.  The caller writes up
    // to n entries there; they join the index through CommitReserved.  An
    // Append or another Reserve ends the reservation.
    FrameIndexEntry* Reserve(uint32_t n);
    // Makes the next `k` reserved entries part of the index (one reference
    // each when entries are counted); k must not exceed what Reserve made
    // room for.
    void CommitReserved(uint32_t k) {
        count_ += k;
        if (countsEntries_) refCount_ += k;
    }

    uint32_t Count() const { return count_; }
    // Copies entry i; false when i >= Count().
    bool EntryAt(uint32_t i, FrameIndexEntry& out) const;

    // Field getters; an index beyond the last entry is taken as the last.
    // On an empty index they return 0.
    uint64_t BitOffsetAt(uint32_t i) const { return Clamped(i).bitOffset; }
    uint16_t LevelAt(uint32_t i) const { return Clamped(i).level; }
    uint32_t SampleRateAt(uint32_t i) const { return Clamped(i).sampleRate; }
    uint16_t ModeAt(uint32_t i) const { return Clamped(i).mode; }
    uint16_t BitrateAt(uint32_t i) const { return Clamped(i).bitrateKbps; }
    uint16_t DurationAt(uint32_t i) const { return Clamped(i).durationMs; }
    uint32_t EndTimeAt(uint32_t i) const { return Clamped(i).endTimeMs; }

    // The file the bit offsets refer to.  A copy: a save in one document may
    // point the index at another name (RetargetSource) while another
    // document's playback reads it on its worker thread.
    void SetSourceName(const std::string& path);
    std::string SourceName() const;
    // Copies the name, NUL-terminated, into `buffer` of `capacity` bytes;
    // returns the name's length plus one.
    size_t CopySourceName(char* buffer, size_t capacity) const;

    // Points the index at `path`, another name of the same file contents,
    // kept readable by `keeper` for as long as the index lives (a file
    // about to be replaced under this index stays readable through it).
    void RetargetSource(const std::string& path, std::shared_ptr<void> keeper);

    // The name the source file was opened by, for messages: a retargeted
    // index keeps the name the user knows.
    std::string DisplayName() const;

    // Keeps `file`, a descriptor of the source file as it was indexed,
    // open for as long as the index lives, so that its frames stay
    // readable when the file's name goes (the file is deleted or moved
    // away while a document holds its frames).  The loader hands over the
    // descriptor it took the file's identity from; a save, that of the
    // file it wrote.
    void HoldSource(bitstream::UniqueFile file);
    // The name to open the source file by: SourceName(), or, when nothing
    // stands at that name any more and the index holds the file open, a
    // name of the held descriptor ("/proc/self/fd/N", which opens the file
    // with a file position of its own).  A reader holds what it opens
    // against the index as ever: a new file at the name is another file.
    std::string ReadableName() const;

    // The file the entries were taken from, as it was then (none: not
    // known, nothing to compare).  The loader records it when it opens the
    // file; a save records the file it wrote.  RetargetSource keeps it: the
    // descriptor it reads through is the same file.
    void SetSourceIdentity(const std::optional<SourceIdentity>& identity) { identity_ = identity; }
    const std::optional<SourceIdentity>& Identity() const { return identity_; }
    // False when the file open on `fd` is not the file, or not in the
    // state, the entries were taken from.
    bool MatchesSource(int fd) const;
    // Set when the entries were read from the file's index chunk, not found
    // by a scan: a mismatch then means the chunk is wrong, not the audio.
    void SetFromIndexChunk(bool on) { fromIndexChunk_ = on; }
    bool FromIndexChunk() const { return fromIndexChunk_; }

    // Calls `fn` for every live index (this process) whose source file is
    // the file `path` names (same device and inode).
    static void ForEachNaming(const char* path, const std::function<void(FrameIndex&)>& fn);

    void SetLayerCode(uint16_t code) { layerCode_ = code; }
    uint16_t LayerCode() const { return layerCode_; }
    void SetVersionCode(uint16_t code) { versionCode_ = code; }
    uint16_t VersionCode() const { return versionCode_; }

    uint32_t RefCount() const { return refCount_; }
    void AddRef(uint32_t n = 1) { refCount_ += n; }
    // Gives back n references (a release larger than the count sets it to
    // 0); deletes the index when the count is 0 afterwards.
    void Release(uint32_t n = 1);

private:
    explicit FrameIndex(EntryReferences references);
    ~FrameIndex();
    const FrameIndexEntry& Clamped(uint32_t i) const;
    const FrameIndexEntry& Entry(uint32_t i) const { return blocks_[i >> kBlockShift][i & (kBlock - 1)]; }

    static constexpr unsigned kBlockShift = 10;
    static constexpr size_t kBlock = size_t{1} << kBlockShift;
    // Entry i lies in block i / kBlock at slot i % kBlock; every block has
    // room for kBlock entries.
    std::vector<FrameIndexEntry*> blocks_;
    // Gives back an allocation of storage_: a block from the slab pool, or
    // the room of a Reserve.
    struct StorageFree {
        bool pooled = false;
        void operator()(FrameIndexEntry* p) const;
    };
    std::vector<std::unique_ptr<FrameIndexEntry, StorageFree>> storage_;  // the allocations the blocks lie in
    uint32_t count_ = 0;
    uint32_t refCount_ = 0;
    bool countsEntries_ = true;
    std::string sourceName_;
    std::string displayName_;
    std::shared_ptr<void> sourceKeeper_;
    std::shared_ptr<bitstream::UniqueFile> heldSource_;  // HoldSource's descriptor
    std::optional<SourceIdentity> identity_;
    bool fromIndexChunk_ = false;
    uint16_t layerCode_ = 0;
    uint16_t versionCode_ = 0;
};

// Holds one reference on a FrameIndex for as long as it lives (copies hold
// one each); the last reference given back deletes the index.
class FrameIndexRef {
public:
    FrameIndexRef() = default;
    explicit FrameIndexRef(FrameIndex* index) : index_(index) {
        if (index_) index_->AddRef(1);
    }
    // A new empty index, held; empty when memory ran out.
    static FrameIndexRef Create(EntryReferences references) { return FrameIndexRef(FrameIndex::Create(references)); }

    FrameIndexRef(const FrameIndexRef& other) : FrameIndexRef(other.index_) {}
    FrameIndexRef(FrameIndexRef&& other) noexcept : index_(other.index_) { other.index_ = nullptr; }
    FrameIndexRef& operator=(FrameIndexRef other) noexcept {
        std::swap(index_, other.index_);
        return *this;
    }
    ~FrameIndexRef() { reset(); }

    void reset() {
        if (index_) index_->Release(1);
        index_ = nullptr;
    }
    FrameIndex* get() const { return index_; }
    FrameIndex* operator->() const { return index_; }
    FrameIndex& operator*() const { return *index_; }
    explicit operator bool() const { return index_ != nullptr; }

private:
    FrameIndex* index_ = nullptr;
};

// Holds a stretch of a source file, read again frame by frame, against
// entries first..last of the index it was indexed into: every frame the
// reader meets is judged in turn.  A Layer III frame must start exactly at
// the next entry's bit offset with the entry's sampling rate; a frame of
// another layer is passed over where no entry lies (the index never holds
// one); anything else, or the stretch ending before its last entry, is a
// mismatch.
class IndexedFrameCheck {
public:
    enum class Verdict { Take, PassOver, Mismatch };

    IndexedFrameCheck() = default;
    IndexedFrameCheck(const FrameIndex* index, uint32_t first, uint32_t last)
        : index_(index), next_(first), last_(last) {}

    // Whether a check is set up (an index was given).
    bool Active() const { return index_ != nullptr; }
    const FrameIndex* Index() const { return index_; }
    // False when the file open on `fd` is not the index's source as it was
    // indexed (always true without a check).
    bool SourceMatches(int fd) const { return !index_ || index_->MatchesSource(fd); }
    // The frame at `bitOffset`, a Layer III frame or not, of sampling
    // rate `sampleRateHz`.
    Verdict Judge(uint64_t bitOffset, bool layer3, uint32_t sampleRateHz);
    // True when every entry of the stretch has been met.
    bool Complete() const { return !index_ || next_ == uint64_t{last_} + 1; }

private:
    const FrameIndex* index_ = nullptr;
    uint64_t next_ = 0;  // the entry the next Layer III frame must be
    uint32_t last_ = 0;
};

}  // namespace miravel
