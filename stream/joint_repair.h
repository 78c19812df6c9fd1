// Mends the joints of an edited frame sequence so that no frame after a
// joint reads another frame's main data.
//
// A Layer III frame may begin its main data up to 511 bytes (255 for
// MPEG-2 and MPEG-2.5) before its header, in the frames in front of it
// (bitstream/main_data.h).  After a cut, a crop, a paste or at the start of
// a saved range, the frames in front of the first frame of a stretch are no
// longer its own predecessors, so a decoder would play silence or noise
// there.  The repair works on that first frame alone, without decoding and
// without touching an audio bit: it reads the bytes the frame needs from
// its predecessors in its source file, grows the frame to a higher bit-rate
// index so that its own area holds them, sets its mainDataBegin to 0 and
// lays out the area as
//
//   [bytes carried from before the joint][its area up to where its own
//    main data ends][filler][the rest of its area]
//
// The filler sits where the frame's main data ends, so every later frame
// finds the bytes it reaches back for at the same distance from its header
// as in the source: only this one frame changes.  The caller renews the
// frame's CRC afterwards.
//
// Where the frame cannot grow (it is at the highest bit rate, or the
// highest still lacks the room), the repair turns to the frame written in
// front of it, which the exporter and the playback engine hold back until
// the next frame is known: the bytes go into the end of that frame's area,
// past its own main data, where they stood in front of the joint frame in
// its source (RepairInPrevious).  The joint frame then stays as it is.
//
// Where no repair fits, the frame stays as it was (as before this repair
// existed) and the fallback is counted: the frame is already at a bit rate
// with no room to grow and the frame in front of it (if any) has no such
// room either, its predecessors are not in the source (the source
// itself starts with such a frame), or its main data does not fit the
// frame at all.  The work is done once per joint; the per-frame cost is the
// bookkeeping of where the previous frame ended.
//
// The exporter and the playback engine each hold one, so that what plays
// is what a save writes.
#pragma once

#include <cstdint>
#include <string>

#include "bitstream/file_io.h"
#include "bitstream/frame_header.h"

namespace miravel {

// How the joints of one export or playback run went.
struct JointCounts {
    uint32_t joints = 0;         // stretches whose first frame does not follow its predecessor in the output
    uint32_t reachingBack = 0;   // of those, whose first frame begins its main data before its header
    uint32_t repaired = 0;       // of those, repaired
    uint32_t noRoom = 0;         // left as they were: no higher bit rate gives the room
    uint32_t sourceLacks = 0;    // left as they were: the bytes are not in the source
    uint32_t badFrame = 0;       // left as they were: main data that does not fit the frame
    uint32_t Fallbacks() const { return noRoom + sourceLacks + badFrame; }
};

enum class JointOutcome { NothingNeeded, Repaired, NoRoom, SourceLacks, BadFrame };

// The bytes of main data that stand right before the byte-aligned frame at
// `frameByte` of `source` in that file's main-data stream: the last `count`
// bytes of the areas of the frames in front of it, found as a chain of
// frames of the same kind that ends exactly at the frame.  False when
// there are not that many (the frame starts the stream, or no chain leads
// to it).  Reads with positioned reads: a parser reading the same
// descriptor keeps its place.
bool ReadMainDataBefore(bitstream::FileHandle source, uint64_t frameByte, const bitstream::FrameHeader& h,
                        unsigned count, uint8_t* out);

// Repairs the whole, byte-aligned Layer III frame in `frame` (`bytes` long,
// room for kMaxLayer3FrameBytes), read from `source` at byte `frameByte`.
// On Repaired the frame, its length in `bytes` and `h` are updated (its
// CRC still to renew); on any other outcome nothing is changed.
JointOutcome RepairJointFrame(uint8_t* frame, unsigned& bytes, bitstream::FrameHeader& h,
                              bitstream::FileHandle source, uint64_t frameByte);

// Repairs the joint of the Layer III frame in `frame` (read from `source`
// at byte `frameByte`, header `h`) by way of the frame written right in
// front of it, `prev` (`prevBytes` long, header `ph`), when the joint frame
// itself cannot grow: the bytes the joint frame reaches back for are laid
// into the end of prev's area, where prev's own main data has ended, so
// that the joint frame, left as it is, finds them there.  Those bytes of
// prev held main data of frames that no longer follow it (or an encoder's
// ancillary bytes), so prev decodes as before; its header and side
// information, and so its CRC, do not change.  Needs a prev of the same
// version and sampling rate that is not an encoder's info frame and whose
// area, after its main data, holds that many bytes.  On Repaired `prev` is
// changed; on any other outcome nothing is.
JointOutcome RepairInPrevious(uint8_t* prev, unsigned prevBytes, const bitstream::FrameHeader& ph,
                              const uint8_t* frame, const bitstream::FrameHeader& h, bitstream::FileHandle source,
                              uint64_t frameByte);

// The frame written right in front of a joint frame, which the repair may
// use (RepairInPrevious): its bytes, whole and byte-aligned, and header.
struct FrameInFront {
    uint8_t* bytes = nullptr;
    unsigned length = 0;
    bitstream::FrameHeader header{};
};

// Follows the frames of a run (an export, a play) and tells where a joint
// is.  Where the output's first stretch begins its source, the output
// starts with no joint.
class JointRepair {
public:
    // The next frame starts the output.
    void Reset() {
        lastSource_.clear();
        stretchSource_.clear();
        lastEndBits_ = 0;
        stretchBegins_ = true;
        counts_ = {};
    }
    // A stretch of frames of `source` (a path) begins.  `startsItsSource`:
    // its first frame is the first frame its source holds (as indexed).  The
    // output that starts there starts as its source does, so an unedited
    // save or a play from the first frame is no joint; whatever stands in
    // the file in front of that frame is not the document's.
    void BeginStretch(const std::string& source, bool startsItsSource = false) {
        stretchSource_ = source;
        stretchBegins_ = true;
        stretchStartsSource_ = startsItsSource;
    }
    // Called with each Layer III frame in output order: true for the first
    // frame of a stretch that does not continue the output where it ended
    // (the start of the output, another source, a gap in the source).
    bool AtJoint(uint64_t frameBits) {
        if (!stretchBegins_) return false;
        stretchBegins_ = false;
        const bool follows = lastSource_.empty()
                                 ? stretchStartsSource_
                                 : lastSource_ == stretchSource_ && frameBits == lastEndBits_;
        lastSource_ = stretchSource_;
        return !follows;
    }
    // Called after each Layer III frame with where it ended in its source.
    void FrameDone(uint64_t frameEndBits) { lastEndBits_ = frameEndBits; }

    // RepairJointFrame on the frame AtJoint picked, counted; where the frame
    // cannot grow, RepairInPrevious on `inFront` when there is one.  The
    // frame must be at `frameBits` of `source`; one off a byte boundary
    // stays as it is.
    void Repair(uint8_t* frame, unsigned& bytes, bitstream::FrameHeader& h, bitstream::FileHandle source,
                uint64_t frameBits, const FrameInFront* inFront = nullptr);

    const JointCounts& Counts() const { return counts_; }

private:
    std::string lastSource_;     // source of the frames output last
    std::string stretchSource_;  // source of the stretch begun
    uint64_t lastEndBits_ = 0;   // where the last frame output ended in its source
    bool stretchBegins_ = true;
    bool stretchStartsSource_ = false;
    JointCounts counts_;
};

}  // namespace miravel
