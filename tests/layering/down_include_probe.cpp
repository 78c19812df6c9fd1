// Built only by the layering test: a file of the stream layer may include
// the bitstream layer below it.
#include "bitstream/frame_header.h"

int LayeringDownProbe() { return static_cast<int>(sizeof(miravel::bitstream::FrameHeader)); }
