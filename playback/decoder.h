// The MPEG audio decoder as playback sees it: five operations with
// severity-coded results, one Layer III frame in, one frame of 16-bit PCM
// out.  Any decoder of MPEG-1, MPEG-2 and MPEG-2.5 Layer III can stand
// behind it; the one we ship sits on libmpg123 (mpg123_decoder.h).
//
// Result codes are 32-bit values whose two highest bits give the severity
// (00 success, 01 information, 10 warning, 11 error).  Playback looks only
// at the severity.  A decoder is made by a DecoderFactory and owned by a
// unique_ptr.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace miravel {

using DecodeResult = uint32_t;

enum class Severity { Success = 0, Information = 1, Warning = 2, Error = 3 };

constexpr Severity SeverityOf(DecodeResult r) { return static_cast<Severity>(r >> 30); }
// True when the output of a Decode with this result is used.
constexpr bool DecodeSucceeded(DecodeResult r) {
    return SeverityOf(r) == Severity::Success || SeverityOf(r) == Severity::Information;
}

inline constexpr DecodeResult kDecodeOk = 0x00000000;
inline constexpr DecodeResult kDecodeBadParameter = 0xC0000001;
inline constexpr DecodeResult kDecodeOutOfMemory = 0xC0000002;
inline constexpr DecodeResult kDecodeInvalidHandle = 0xC0000003;
inline constexpr DecodeResult kDecodeIoError = 0x80010001;
inline constexpr DecodeResult kDecodeIoOpenFailed = 0x80010002;
inline constexpr DecodeResult kDecodeIoCloseFailed = 0x80010003;
inline constexpr DecodeResult kDecodeIoReadError = 0x80010004;
inline constexpr DecodeResult kDecodeCrcError = 0x41010001;
inline constexpr DecodeResult kDecodeMainDataMissing = 0x41010002;
inline constexpr DecodeResult kDecodeError = 0xC1010001;
inline constexpr DecodeResult kDecodeWrongLayer = 0xC1010002;
inline constexpr DecodeResult kDecodeOutputTooSmall = 0xC1010003;
inline constexpr DecodeResult kDecodeSyncSearching = 0x81010001;
inline constexpr DecodeResult kDecodeSyncLost = 0x81010002;
inline constexpr DecodeResult kDecodeNeedMoreData = 0x81010003;
inline constexpr DecodeResult kDecodeEndOfData = 0x81010004;

// The largest PCM output of one frame: 1152 stereo pairs of 16 bits.
inline constexpr size_t kDecoderOutputBytes = 4608;

struct DecoderOutputFormat {
    int channels = 0;         // 1 or 2
    uint32_t sampleRate = 0;  // Hz
};

class Decoder {
public:
    virtual ~Decoder() = default;

    // Takes up to `count` bytes into the decoder's own buffer and returns
    // how many it took; the caller offers the rest again after Decode.
    virtual size_t Feed(const uint8_t* bytes, size_t count) = 0;

    // Decodes the next frame into `out` (room for `capacity` bytes).  With
    // success or information severity `*written` holds the PCM bytes of a
    // whole frame, interleaved when stereo; with warning or error severity
    // nothing is written.
    virtual DecodeResult Decode(uint8_t* out, size_t capacity, size_t* written) = 0;

    // Channels and sampling rate of the last successful Decode.
    virtual DecoderOutputFormat GetOutputFormat() const = 0;
};

// Makes a decoder with default settings; empty when none could be made.
using DecoderFactory = std::unique_ptr<Decoder> (*)();

// The decoder we ship, over libmpg123 (mpg123_decoder.cpp).
std::unique_ptr<Decoder> CreateMpg123Decoder();

}  // namespace miravel
