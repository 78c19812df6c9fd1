// Writes an edited frame sequence to a new file, raw or as a RIFF MPEG
// file, without decoding.
//
// Each source file is re-read once through a parser; every Layer III frame
// whose bit position lies inside the requested range is copied, after its
// globalGain values were shifted to the level the owner asks for
// (TargetGain) and its CRC renewed.  Segments follow one another through
// NextSegment.  A frame is written one step after it was parsed, while it
// still lies in the bytes the parser keeps behind its reader; before the
// parser refills its ring or moves to another place, the pending frame is
// copied out of the ring so that no refill can overwrite it.  Gains and CRC
// are rewritten in a copy of the frame, which is what gets written.  A
// fresh FrameIndex of the written frames is built on the way.
//
// The export fails, so that no incomplete file replaces a document's file,
// when the first or a later source cannot be opened or any write fails.
#pragma once

#include <cstdint>
#include <string>

#include "bitstream/bitstream_parser.h"
#include "stream/buffered_writer.h"
#include "stream/frame_index.h"
#include "stream/riff_chunk_file.h"

namespace miravel {

class UserInterface;

class StreamExporter {
public:
    explicit StreamExporter(UserInterface* ui = nullptr) : ui_(ui) {}
    virtual ~StreamExporter() = default;
    StreamExporter(const StreamExporter&) = delete;
    StreamExporter& operator=(const StreamExporter&) = delete;

    // Writes the frames of `sourcePath` from `startBits` to `endBits` (bit
    // offsets of the first and last frame; reading starts at `seekBits`),
    // then those of every further segment.  `output` is an open file for a
    // raw export (written from its start), or kNoFile in RIFF mode.
    // `newIndex` may be null.  True when every segment was written.
    bool ExportFrames(bitstream::FileHandle output, const char* sourcePath, uint64_t startBits, uint64_t endBits,
                      uint64_t seekBits, FrameIndex* newIndex);

    // A RIFF MPEG file at `targetPath`: the frames, their index, the
    // markers, and the other chunks of `documentPath`.
    bool ExportRiff(const char* documentPath, const char* targetPath, const char* sourcePath, uint64_t startBits,
                    uint64_t endBits, uint64_t seekBits, FrameIndex* newIndex, const uint8_t* markerRecords,
                    uint32_t markerBytes);

    uint32_t FramesWritten() const { return framesWritten_; }

protected:
    // The next segment after the first: its source file, the bit offsets
    // of its first and last frame, and where reading begins.  False when
    // there is none (the base class has none).
    virtual bool NextSegment(std::string& path, uint64_t& startBits, uint64_t& endBits, uint64_t& seekBits);
    // Target level of output frame `outputFrameNumber` (0-based), or
    // 0xFFFF for no change (the base class changes nothing).
    virtual uint16_t TargetGain(uint32_t outputFrameNumber);

private:
    struct PendingFrame {
        bool present = false;
        bitstream::FrameHeader header;
        bitstream::Layer3SideInfo sideInfo;
        bitstream::RingBitReader start;  // first bit of the frame, in the ring or in `copy`
        const uint8_t* first = nullptr;  // first byte and byte after, in the ring or in `copy`
        const uint8_t* end = nullptr;
        bool detached = false;
        uint8_t copy[bitstream::kMaxFrameBytes + 1 + bitstream::kBufferPadding];
    };

    void TakePending();
    void DetachPending();
    void WritePending();
    bool WriteBytes(const uint8_t* bytes, size_t n, uint64_t& frameOffset);

    UserInterface* ui_;
    bitstream::BitstreamParser* parser_ = nullptr;
    PendingFrame pending_;
    uint32_t framesWritten_ = 0;
    double runningMs_ = 0;
    uint64_t outputOffset_ = 0;
    bool riffMode_ = false;
    bool writeFailed_ = false;
    FrameIndex* newIndex_ = nullptr;
    uint8_t frame_[bitstream::kMaxFrameBytes + bitstream::kBufferPadding];  // the frame being written
    BufferedWriter raw_;
    RiffChunkFile riff_;
};

}  // namespace miravel
