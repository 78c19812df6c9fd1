// Helpers shared by the cross-check tests: walking a file with the parser,
// what the external tools report, and checks written independently of the
// bitstream module (CRC, Info/Xing frames).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bitstream/bitstream_parser.h"
#include "bitstream/frame_header.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_dir.h"

namespace miravel::crosscheck {

// The shared test helpers these tests use, named in this namespace.
using test::ReadAll;
using test::ScratchDir;
using test::WriteAll;

// ---- Parser walks ----------------------------------------------------------

struct WalkedFrame {
    uint64_t bitOffset = 0;  // lastFramePosition
    uint16_t frameBits = 0;
    bitstream::FrameHeader header;
    bitstream::Layer3SideInfo sideInfo;  // Layer III frames only
    uint32_t confirmedFrames = 0;        // the parser's count right after handing the frame out
    std::vector<uint8_t> bytes;          // CopyFrameBytes
};

// Walks `path` the way the parser's users do (Fill, NextFrame until Fill
// returns 0) and calls `onFrame` for every frame handed out.  Reports a
// GoogleTest failure and returns false when the file cannot be opened or the
// walk does not end.
// With `gainsOnly` the parser reads only the gains of the side information.
bool WalkFile(const std::string& path, uint16_t ringSize,
              const std::function<void(bitstream::BitstreamParser&)>& onFrame, bool gainsOnly = false);

std::vector<WalkedFrame> CollectFrames(const std::string& path, uint16_t ringSize = bitstream::kIndexRingSize,
                                       bool gainsOnly = false);

// The frames a caller keeps when it drops every frame that neither follows
// its predecessor (confirmedFrames > 0) nor is followed by a frame that does.
std::vector<WalkedFrame> StandingFrames(const std::vector<WalkedFrame>& frames);

// The largest number of bytes CopyFrameBytes may write, as documented.
inline constexpr size_t kCopyBound = bitstream::kMaxFrameBytes + 1;

// ---- Container layout, read from the bytes by the test itself ---------------

// Size of an ID3v2 tag at the start of `data` (header, body and footer), 0
// when there is none.
size_t Id3v2Size(const std::vector<uint8_t>& data);

struct RiffData {
    bool found = false;
    uint16_t formatTag = 0;
    size_t offset = 0;  // first byte of the data chunk's payload
    size_t size = 0;
};
RiffData FindRiffData(const std::vector<uint8_t>& data);

// ---- Independent frame checks ------------------------------------------------

// Bytes of Layer III side information for the header in `frame`.
size_t SideInfoBytes(const uint8_t* frame);

// True when `frame` (a Layer III frame) carries an encoder's Info/Xing tag
// right after its side information.
bool IsInfoFrame(const std::vector<uint8_t>& frame);

// The CRC-16 a protected Layer III frame must carry: polynomial 0x8005,
// initial value 0xFFFF, most significant bit first, over header bytes 2 and 3
// and the whole side information.  Computed bytewise here, separately from
// the bitstream module.
uint16_t ExpectedLayer3Crc(const uint8_t* frame);
inline uint16_t StoredCrc(const uint8_t* frame) { return static_cast<uint16_t>(frame[4] << 8 | frame[5]); }

// ---- External tools ------------------------------------------------------------

struct Packet {
    uint64_t pos = 0;
    uint64_t size = 0;
};
// Audio packets as ffprobe lists them (byte position and size).
std::vector<Packet> FfprobePackets(const std::string& path);

struct StreamInfo {
    std::string codec;
    unsigned sampleRate = 0;
    unsigned channels = 0;
};
StreamInfo FfprobeStream(const std::string& path);

struct Decoded {
    int exitStatus = -1;
    std::vector<int16_t> pcm;        // interleaved
    std::vector<std::string> faults;  // error and warning lines on stderr
};
// Decodes with mpg123 to 16-bit PCM; `gapless` trims encoder delay and padding
// as the Info frame describes.
Decoded Mpg123Decode(const std::string& path, bool gapless);

// ffmpeg decode with CRC checking that stops at the first error.  The exit
// status is 0 and `err` empty when every protected frame's CRC is right.
struct CrcCheck {
    int exitStatus = -1;
    std::string err;
};
CrcCheck FfmpegCrcCheck(const std::string& path);

}  // namespace miravel::crosscheck
