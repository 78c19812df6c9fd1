#include "playback/mpg123_decoder.h"

#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include "bitstream/frame_header.h"

namespace miravel {
namespace {

// The Layer III facts Decode needs from a frame's 32-bit header (first byte
// in the top bits) and its body (everything after the header).
struct Layer3Frame {
    bool lsf = false;           // MPEG-2 or MPEG-2.5: one granule, 8-bit main_data_begin
    bool crc = false;           // a 16-bit CRC follows the header
    unsigned sideInfoBytes = 0;  // 17 or 32 (MPEG-1), 9 or 17 (MPEG-2, 2.5)
};

Layer3Frame DescribeLayer3(unsigned long header) {
    const bool mpeg1 = ((header >> 20) & 1u) && ((header >> 19) & 1u);
    const bool mono = ((header >> 6) & 3u) == bitstream::kModeSingleChannel;
    Layer3Frame f;
    f.lsf = !mpeg1;
    f.crc = ((header >> 16) & 1u) == 0;
    f.sideInfoBytes = mpeg1 ? (mono ? 17u : 32u) : (mono ? 9u : 17u);
    return f;
}

// The result for a libmpg123 error code.
DecodeResult FromMpg123Error(int code) {
    switch (code) {
        case MPG123_OUT_OF_MEM: return kDecodeOutOfMemory;
        case MPG123_BAD_HANDLE: return kDecodeInvalidHandle;
        case MPG123_RESYNC_FAIL:
        case MPG123_OUT_OF_SYNC: return kDecodeSyncLost;
        case MPG123_NO_SPACE:
        case MPG123_BAD_BUFFER: return kDecodeOutputTooSmall;
        case MPG123_ERR_READER: return kDecodeIoReadError;
        case MPG123_ERR_NULL:
        case MPG123_BAD_PARAM: return kDecodeBadParameter;
        default: return kDecodeError;
    }
}

// The result of a libmpg123 call that did not give a frame.
DecodeResult FromMpg123Result(mpg123_handle* mh, int rc) {
    switch (rc) {
        case MPG123_NEED_MORE: return kDecodeNeedMoreData;
        case MPG123_DONE: return kDecodeEndOfData;
        case MPG123_ERR: return FromMpg123Error(mpg123_errcode(mh));
        default: return FromMpg123Error(rc);
    }
}

}  // namespace

std::unique_ptr<Mpg123Decoder> Mpg123Decoder::Create() {
    // Needed by libmpg123 before 1.27, harmless after.
    static std::once_flag once;
    static int initResult = MPG123_ERR;
    std::call_once(once, [] { initResult = mpg123_init(); });
    if (initResult != MPG123_OK) return nullptr;

    int err = MPG123_OK;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    if (!mh) return nullptr;
    // Every frame at its full length (no encoder delay or padding trimmed);
    // a frame decodes as soon as its own bytes are in (no look at the next
    // header); the Info/Xing frame is an ordinary frame; nothing printed.
    bool ok = mpg123_param(mh, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0) == MPG123_OK &&
              mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_NO_READAHEAD | MPG123_IGNORE_INFOFRAME | MPG123_QUIET,
                           0) == MPG123_OK &&
              mpg123_format_none(mh) == MPG123_OK;
    // Signed 16-bit at each frame's own rate and channel count: no
    // resampling, no channel mixing.
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; ok && i < rateCount; ++i)
        ok = mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16) == MPG123_OK;
    ok = ok && mpg123_open_feed(mh) == MPG123_OK;
    if (!ok) {
        mpg123_delete(mh);
        return nullptr;
    }
    std::unique_ptr<Mpg123Decoder> decoder(new (std::nothrow) Mpg123Decoder);
    if (!decoder) {
        mpg123_delete(mh);
        return nullptr;
    }
    decoder->handle_ = mh;
    return decoder;
}

Mpg123Decoder::~Mpg123Decoder() {
    if (handle_) mpg123_delete(handle_);
}

size_t Mpg123Decoder::Feed(const uint8_t* bytes, size_t count) {
    if (!bytes || count == 0) return 0;
    return mpg123_feed(handle_, bytes, count) == MPG123_OK ? count : 0;
}

int Mpg123Decoder::NextFrame() {
    const int rc = mpg123_framebyframe_next(handle_);
    if (rc != MPG123_NEW_FORMAT) return rc;
    // The frame that changed the format is ready to decode; its format
    // becomes the output format once it has been decoded.
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK) return MPG123_ERR;
    if (encoding != MPG123_ENC_SIGNED_16 || (channels != 1 && channels != 2) || rate <= 0)
        return MPG123_BAD_OUTFORMAT;
    announced_.channels = channels;
    announced_.sampleRate = static_cast<uint32_t>(rate);
    return MPG123_OK;
}

DecodeResult Mpg123Decoder::InspectFrame() {
    unsigned long header = 0;
    unsigned char* body = nullptr;
    size_t bodyBytes = 0;
    if (mpg123_framedata(handle_, &header, &body, &bodyBytes) != MPG123_OK || !body) return kDecodeError;
    if (((header >> 17) & 3u) != bitstream::kLayerIII) return kDecodeWrongLayer;

    const Layer3Frame f = DescribeLayer3(header);
    const unsigned crcBytes = f.crc ? 2u : 0u;
    if (bodyBytes < crcBytes + f.sideInfoBytes) return kDecodeError;
    const uint8_t* side = body + crcBytes;
    DecodeResult result = kDecodeOk;

    // The CRC covers the header's last 16 bits and the side information.
    if (f.crc) {
        uint16_t crc = bitstream::CrcAddBits(bitstream::kCrcInit, static_cast<uint32_t>(header & 0xFFFFu), 16);
        crc = bitstream::CrcAddBytes(crc, side, f.sideInfoBytes);
        if (crc != ((unsigned{body[0]} << 8) | body[1])) result = kDecodeCrcError;
    }

    // main_data_begin: how many bytes before this frame's main data its
    // audio data starts.  More than the frames fed so far left behind means
    // the frame cannot be decoded (libmpg123 gives silence for it).
    const unsigned mainDataBegin = f.lsf ? side[0] : ((unsigned{side[0]} << 1) | (side[1] >> 7));
    if (mainDataBegin > reservoirBytes_ && result == kDecodeOk) result = kDecodeMainDataMissing;
    const unsigned limit = f.lsf ? 255u : 511u;
    const size_t mainData = bodyBytes - crcBytes - f.sideInfoBytes;
    reservoirBytes_ = static_cast<unsigned>(std::min<size_t>(limit, reservoirBytes_ + mainData));
    return result;
}

DecodeResult Mpg123Decoder::Decode(uint8_t* out, size_t capacity, size_t* written) {
    if (!written) return kDecodeBadParameter;
    *written = 0;
    if (!out) return kDecodeBadParameter;

    // A frame kept back by an output area too small comes first.
    if (heldBytes_ > 0) {
        if (heldBytes_ > capacity) return kDecodeOutputTooSmall;
        std::memcpy(out, held_, heldBytes_);
        *written = heldBytes_;
        heldBytes_ = 0;
        format_ = announced_;
        return heldResult_;
    }

    const int rc = NextFrame();
    if (rc != MPG123_OK) return FromMpg123Result(handle_, rc);
    const DecodeResult inspected = InspectFrame();
    // A frame that is not Layer III is passed over: the next call to
    // NextFrame drops it without decoding it.
    if (!DecodeSucceeded(inspected)) return inspected;

    off_t number = 0;
    unsigned char* audio = nullptr;
    size_t bytes = 0;
    const int decoded = mpg123_framebyframe_decode(handle_, &number, &audio, &bytes);
    if (decoded != MPG123_OK) return FromMpg123Result(handle_, decoded);
    if (!audio || bytes == 0 || bytes > sizeof held_) return kDecodeError;
    if (bytes > capacity) {
        std::memcpy(held_, audio, bytes);
        heldBytes_ = bytes;
        heldResult_ = inspected;
        return kDecodeOutputTooSmall;
    }
    std::memcpy(out, audio, bytes);
    *written = bytes;
    format_ = announced_;
    return inspected;
}

std::unique_ptr<Decoder> CreateMpg123Decoder() { return Mpg123Decoder::Create(); }

}  // namespace miravel
