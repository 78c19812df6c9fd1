// Where a Layer III frame's main data lies.
//
// A Layer III frame is a header, an optional CRC word, the side information
// and then its slots of main data.  The main data of all frames forms one
// byte stream (the frames' main-data areas one after another, headers and
// side information left out), and a frame's own main data need not start in
// its own area: `mainDataBegin` counts the bytes of that stream that it
// starts before the frame's header, inside the areas of the frames in front
// of it (the bit reservoir).  Its length is the sum of its part2_3Length
// fields.
//
// Edits put frames next to frames they did not follow before; a frame whose
// main data begins before such a joint then reads bytes of other frames.
// These helpers measure that from the frame's bytes alone: the size of its
// side information and main-data area, its mainDataBegin and how many main
// data bytes it has, and, over a run of frames, where each frame's main data
// starts and ends in the byte stream and whether what it needs lies in front
// of it.  They read and write the bytes of one whole, byte-aligned frame.
//
// Everything here is pure: no allocation, no I/O.
#pragma once

#include <cstdint>

#include "bitstream/frame_header.h"

namespace miravel::bitstream {

// The largest mainDataBegin: 511 for MPEG-1 (9 bits), 255 for MPEG-2 and
// MPEG-2.5 (8 bits).
inline unsigned MaxMainDataBegin(const FrameHeader& h) { return h.id ? 511u : 255u; }

// Bytes of side information: 17 or 32 (MPEG-1 mono, two channels), 9 or 17
// (MPEG-2 and MPEG-2.5).
unsigned SideInfoBytes(const FrameHeader& h);

// Offset of the main-data area from the frame's first byte: header, CRC
// word when protectionBit is 0, side information.
unsigned MainDataOffset(const FrameHeader& h);

// Bytes of main-data area of a frame of `frameBytes` bytes; 0 when the
// frame is shorter than its header and side information.
unsigned MainDataAreaBytes(const FrameHeader& h, unsigned frameBytes);

// Decodes the header at `frame` into `h`, headerBits and frameBits
// included, and the CRC that follows it when the header says one does; false
// unless it is a valid Layer III header.  Reads four bytes, six for a
// Layer III header with a CRC.
bool ReadLayer3Header(const uint8_t* frame, FrameHeader& h);

// The mainDataBegin field of the frame at `frame`.
unsigned ReadMainDataBegin(const uint8_t* frame, const FrameHeader& h);
// Writes `value` (at most MaxMainDataBegin) into the frame's mainDataBegin
// field, leaving every other bit alone.  The CRC is the caller's to renew.
void WriteMainDataBegin(uint8_t* frame, const FrameHeader& h, unsigned value);

// The frame's main data in bits: the sum of its part2_3Length fields.
unsigned MainDataBits(const uint8_t* frame, const FrameHeader& h);
// The same rounded up to whole bytes.
inline unsigned MainDataBytes(const uint8_t* frame, const FrameHeader& h) { return (MainDataBits(frame, h) + 7) / 8; }

// Sets the header's bitrate index in the frame's bytes and in `h`, with the
// new frame length; false (nothing changed) when the header is not valid
// with that index.
bool SetBitrateIndex(uint8_t* frame, FrameHeader& h, uint16_t bitrateIndex);

// One frame's place in the main-data stream of a run of frames that follow
// one another: positions count bytes of that stream from the run's first
// frame's area.
struct MainDataSpan {
    uint64_t areaStart = 0;  // where the frame's own area starts (its header's place)
    uint64_t areaEnd = 0;    // where the next frame's area starts
    unsigned begin = 0;      // mainDataBegin
    unsigned bytes = 0;      // main data length in bytes, rounded up
    // Bytes the frame needs from before the run's first area (0 when what
    // it needs lies inside the run).
    unsigned reachBeforeRun = 0;
    // Its main data starts before the end of the previous frame's main
    // data: it reads bytes another frame uses.
    bool overlapsPrevious = false;
    // The main data runs past the end of the frame's own area.
    bool overrunsArea = false;
    uint64_t DataStart() const { return areaStart >= begin ? areaStart - begin : 0; }
    uint64_t DataEnd() const { return DataStart() + bytes; }
    // What it needs is there and no other frame's data is in its way.
    bool Met() const { return reachBeforeRun == 0 && !overlapsPrevious && !overrunsArea; }
};

// Walks a run of frames in order, giving each frame's span.
class MainDataWalk {
public:
    // Starts a new run: the next frame has nothing in front of it.
    void Restart() { position_ = 0, previousEnd_ = 0, started_ = false; }
    // The span of the next frame of the run, `frame` being its `frameBytes`
    // bytes with the header `h`.
    MainDataSpan Next(const uint8_t* frame, const FrameHeader& h, unsigned frameBytes);

private:
    uint64_t position_ = 0;
    uint64_t previousEnd_ = 0;
    bool started_ = false;
};

}  // namespace miravel::bitstream
