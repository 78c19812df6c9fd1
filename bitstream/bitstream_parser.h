// The bitstream parser: reads an MPEG audio bitstream (alone in a file or
// inside another one, such as a RIFF file) through a fixed ring buffer and
// hands out its frames one at a time with their absolute bit positions.
//
// Strategy.  The file is read in large contiguous pieces into a ring of
// 8000 to 60000 bytes; frames are parsed where they lie.  Reading stops
// while 3000 bytes or more (more than the largest frame) are buffered ahead
// of the reader, and a fill never touches the 3072 bytes behind the reader.
// So a frame that was just handed out stays intact in the ring while the
// next one follows within that margin: callers rewrite its gains in place
// (frame_level.h) and copy or decode it one step later.  A caller that keeps
// a frame across a longer search (junk after it) or across Reposition copies
// it out of the ring before calling Fill.  Memory is the ring plus an
// 1800-byte buffer into which a Layer III frame that wraps around the
// ring's end is copied to read its side information.  Bit positions are
// 64-bit, so files beyond 512 MiB are addressed exactly.
//
// Use: MakeParser; open the file; optionally Reposition; Fill; then NextFrame
// repeatedly: on NeedData call Fill and stop when it returns 0, on NoFrame
// call again, on FrameReady use the frame.  Reposition and Fill between two
// files or ranges.  The handle destroys the parser.  A parser is not
// thread-safe.
#pragma once

#include <cstdint>
#include <memory>

#include "bitstream/bit_readers.h"
#include "bitstream/file_io.h"
#include "bitstream/frame_header.h"
#include "bitstream/read_ahead.h"

namespace miravel::bitstream {

// Results of NextFrame.
inline constexpr int FrameReady = 0;
inline constexpr int NeedData = -2;
inline constexpr int NoFrame = 1;

inline constexpr uint16_t kMinRingSize = 8000;
inline constexpr uint16_t kMaxRingSize = 60000;
inline constexpr uint16_t kIndexRingSize = 32000;   // used for indexing a file
inline constexpr uint16_t kStreamRingSize = 60000;  // used by export and playback
// Consumed bytes a fill leaves alone: more than the largest frame, so the
// frame just handed out survives while the next one follows it.
inline constexpr unsigned kKeepBehindBytes = 3072;
// Fill adds nothing while this much is buffered ahead: enough for the largest
// frame, so a frame is never left waiting for data that Fill refuses to read.
inline constexpr unsigned kReadAheadBits = 24000;
inline constexpr unsigned kLinearBufferSize = 1800;  // holds any Layer III frame
// Extra bytes after each buffer so that the side-information reader's
// nine-byte loads never leave the allocation.
inline constexpr unsigned kBufferPadding = 16;

struct BitstreamParser {
    FrameHeader header;
    uint64_t bitPosition = 0;  // absolute bit of the reader (start of the next frame after FrameReady)
    Layer3SideInfo sideInfo;
    // When set, a Layer III frame's side information is read only as far
    // as its level and gains go: mainDataBegin and every globalGain; the
    // other fields keep what they held.  Indexing and export need no more,
    // and reading the rest costs as much as the scan's other work per frame.
    bool gainsOnly = false;

    // Sync tracking.
    uint32_t framesInSequence = 0;  // frames handed out since the last loss of sync; callers may reset it
    uint32_t confirmedFrames = 0;   // frames that started exactly where the previous one ended
    uint64_t lastFramePosition = 0;
    uint64_t expectedPosition = 0;

    // The frame most recently handed out, as it lies in the ring.
    uint8_t* frameFirstByte = nullptr;
    uint8_t* frameEndByte = nullptr;  // byte after the frame (may have wrapped to the ring's start)
    uint32_t sampleRate = 0;
    uint16_t mode = 0;
    uint16_t bitrateKbps = 0;

    // The ring.
    uint8_t* ring = nullptr;
    uint16_t ringSize = 0;
    uint8_t* writePtr = nullptr;  // null until the first Fill
    uint64_t loadedBits = 0;      // absolute bit position of the end of the loaded data
    uint64_t validFromBits = 0;   // oldest absolute bit the ring still holds for this file position
    uint64_t trustedPosition = 0; // where reading was positioned: a frame there needs no look-ahead
    bool atEnd = false;           // Fill met the end of the file

    RingBitReader frameStartReader;  // snapshot at the first bit of the frame handed out
    RingBitReader reader;

    uint16_t lsfMode = 0;  // 1 for MPEG-2 and MPEG-2.5 frames
    uint8_t* linear = nullptr;  // kLinearBufferSize bytes, for frames that wrap

    // The last header word decoded and its decoded, validated form.
    uint32_t lastHeaderWord = 0;
    FrameHeader lastHeader;
};

// A parser with a ring of `ringSize` bytes, clamped to 8000..60000; null
// when memory runs out (nothing is left allocated then).
BitstreamParser* Create(uint16_t ringSize);
void Destroy(BitstreamParser* parser);

// A parser that destroys itself: what every owner of a parser holds.
struct ParserDeleter {
    void operator()(BitstreamParser* parser) const { Destroy(parser); }
};
using ParserHandle = std::unique_ptr<BitstreamParser, ParserDeleter>;
// As Create; empty when memory runs out.
inline ParserHandle MakeParser(uint16_t ringSize) { return ParserHandle(Create(ringSize)); }

// Seeks `file`; returns the new byte position, or -1 when the call fails.
int64_t SeekFile(FileHandle file, int64_t offset, SeekOrigin origin);

// Starts reading at `byteOffset` of `file` (another place or another file):
// the buffered data is abandoned and the sync tracking starts afresh.
void Reposition(BitstreamParser* parser, FileHandle file, int64_t byteOffset);

// Reads more of `file` into the ring.  1 when bytes were added, and once
// more when the end of the file is met (the parser then judges the frames
// left in the ring knowing that nothing follows); 0 after that, on a read
// error, or while enough data is buffered ahead.
int Fill(BitstreamParser* parser, FileHandle file);
// The same, reading through a ReadAheadFile over the file.
int Fill(BitstreamParser* parser, ReadAheadFile& file);

// Finds the next frame.  FrameReady, NeedData or NoFrame.  A frame that
// does not continue the current run of frames (after junk, at the start of
// a file not at its first byte) is handed out only when a frame header of
// the same kind follows it, and another after that where the data is at
// hand, or when it ends where the file ends.
int NextFrame(BitstreamParser* parser);

// Copies the frame most recently handed out into `out` (at least
// kMaxFrameBytes + 1 bytes); returns its length in bytes.
unsigned CopyFrameBytes(const BitstreamParser* parser, uint8_t* out);

}  // namespace miravel::bitstream
