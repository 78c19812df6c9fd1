// Frame level and gain rewrite.
//
// A Layer III frame's level is the largest globalGain over its granules and
// channels (0 to 255).  Loudness changes shift every globalGain of a frame by
// the same amount so that the largest one equals a target level, write the
// values back into the frame where the parser holds it, and renew the CRC of
// a protected frame.  Order per frame: ApplyTargetGain on copies of the
// header and side information; WriteGlobalGains when it changed something;
// RenewCrc always; then the frame's bytes are written or decoded.
#pragma once

#include <cstdint>

#include "bitstream/bit_readers.h"
#include "bitstream/frame_header.h"

namespace miravel::bitstream {

// Target level meaning "leave the frame as it is".
inline constexpr uint16_t kTargetUnchanged = 0xFFFF;

unsigned FrameLevel(const FrameHeader& h, const Layer3SideInfo& si);

struct GainChange {
    uint16_t level = 0;    // the frame's level after the operation
    bool changed = false;  // some globalGain in `si` was changed
};

// Shifts the globalGain values in `si` so that the largest equals `target`
// (0..255); values are clamped at 0 and 255.  kTargetUnchanged, or a target
// equal to the current level, changes nothing.
GainChange ApplyTargetGain(const FrameHeader& h, Layer3SideInfo& si, uint16_t target);

// Writes every globalGain of `si` into the frame that starts at
// `frameStart`, leaving all other bits as they are.  Wraps around the ring.
void WriteGlobalGains(RingBitReader frameStart, const FrameHeader& h, const Layer3SideInfo& si);

// For a protected frame (protectionBit 0): recomputes the CRC over the
// frame's bytes as they now stand, writes it into the frame's CRC field and
// into h.crc.  Does nothing for a frame without CRC.
void RenewCrc(RingBitReader frameStart, FrameHeader& h);

// The CRC the frame at `frameStart` should carry (header bits 16..31 and the
// side information), computed from its bytes.  Meaningful for Layer III.
uint16_t ComputeCrc(RingBitReader frameStart, const FrameHeader& h);

}  // namespace miravel::bitstream
