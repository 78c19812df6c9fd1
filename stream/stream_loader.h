// Opens a source file and indexes its Layer III frames.
//
// A raw MPEG audio file, a RIFF "WAVE" file with an MPEG format description
// (tag 0x0050 or 0x0055) or a RIFF "MPEG" file is opened; its markers are
// read; the frames are then indexed into a FrameIndex, either straight from
// the file's index chunk ('sync' or 'syn1') or by scanning the whole file
// with the bitstream parser.  Every indexed frame is reported to the
// IndexedFrameSink passed in (a document keeps the frames), the end too.
//
// The index outlives the loader: with EntryReferences::Counted (the
// default) each appended entry carries one reference that passes to
// whoever keeps the frame.  The loader holds one reference of its own
// until it is destroyed or opens another file, so an index that ends up
// empty is deleted then; TakeIndex hands that reference to the caller.
#pragma once

#include <cstdint>
#include <string>

#include "bitstream/bitstream_parser.h"
#include "stream/frame_index.h"
#include "stream/frame_scan.h"
#include "stream/riff_chunk_file.h"

namespace miravel {

class UserInterface;

// What the loader tells whoever keeps the frames it indexes.
class IndexedFrameSink {
public:
    virtual ~IndexedFrameSink() = default;
    // One call per appended entry; `frameNumber` is its 1-based position.
    // A sink that cannot keep the frame (memory ran out) calls the loader's
    // StopOutOfMemory.
    virtual void OnFrameIndexed(FrameIndex* index, uint32_t frameNumber, uint16_t level, uint64_t bitOffset,
                                uint32_t sampleRate, uint16_t mode, uint16_t bitrateKbps, uint16_t durationMs,
                                uint32_t endTimeMs) = 0;
    // Once, when indexing has ended (also when no frame was found).
    virtual void OnScanFinished() {}
};

class StreamLoader {
public:
    // `sink` (may be null) hears of every indexed frame; `references` says
    // whether the index's entries carry a reference each for their keeper.
    explicit StreamLoader(UserInterface& ui, IndexedFrameSink* sink = nullptr,
                          EntryReferences references = EntryReferences::Counted)
        : ui_(ui), sink_(sink), references_(references) {}
    ~StreamLoader();
    StreamLoader(const StreamLoader&) = delete;
    StreamLoader& operator=(const StreamLoader&) = delete;

    // Opens `path`.  `markerBuffer` receives the file's 'mark' chunk:
    // `markerLength` gives its capacity on entry and the bytes read on
    // return.  False when the file cannot be opened or is not acceptable, or
    // when memory ran out (RanOutOfMemory).
    bool Open(const char* path, uint8_t* markerBuffer, uint32_t& markerLength,
              uint16_t ringSize = bitstream::kIndexRingSize);

    // Indexes every frame, then closes.  Call once after a successful Open.
    void Scan();

    // Releases the parser, the file and the chunk reader.
    void Close();

    FrameIndex* Index() const { return index_.get(); }
    // Gives back the loader's own reference on the index and forgets it
    // (the frames' references stay with whoever keeps them).
    void ReleaseIndex() { index_.reset(); }
    // Hands the loader's reference on the index to the caller.
    FrameIndexRef TakeIndex() { return std::move(index_); }
    uint64_t FileSizeBits() const { return fileSizeBits_; }
    // Set when memory ran out while opening or indexing (in the loader or
    // in the sink): the index then lacks frames of the file and must not be
    // taken for the whole file.  Cleared by the next Open.
    bool RanOutOfMemory() const { return outOfMemory_; }
    // For the sink: memory ran out keeping a frame; the scan stops at once.
    void StopOutOfMemory() { outOfMemory_ = true; }
    // Set for a RIFF "WAVE" MPEG file whose frames come from its index chunk;
    // stays set until Close.
    bool IndexChunkMode() const { return indexChunkMode_; }

private:
    void ScanIndexChunk();
    void ScanBitstream();
    void Indexed(uint32_t frameNumber, uint16_t level, uint64_t bitOffset, uint32_t sampleRate, uint16_t mode,
                 uint16_t bitrateKbps, uint16_t durationMs, uint32_t endTimeMs);
    void Finished();

    UserInterface& ui_;
    IndexedFrameSink* sink_;
    EntryReferences references_;
    bitstream::ParserHandle parser_;
    FrameIndexRef index_;
    bitstream::UniqueFile file_;
    double runningMs_ = 0;
    // The duration of the last frame's kind (version, layer, sampling
    // rate), which nearly every frame of a file shares.
    uint32_t durationKind_ = ~0u;
    float duration_ = 0;
    IndexingRule rule_;
    RiffChunkFile chunks_;
    uint64_t fileSizeBits_ = 0;
    bool indexChunkMode_ = false;
    bool outOfMemory_ = false;
};

}  // namespace miravel
