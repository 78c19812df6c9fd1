/*
 * Tests frame header decoding on headers built from TestFrame settings, whose first four bytes
 * HeaderWord packs into the word SplitHeaderWord splits. A parameterised table checks validation,
 * sampling rate, bitrate, version code and truncated duration for valid and invalid headers.
 * Separate tests cover a reserved sync/id pair, every split field of one fixed word,
 * side-information length against what BuildFrame writes, the CRC by bit and by table, and the
 * running time over many frames.
 */
#include <gtest/gtest.h>

#include <optional>

#include "bitstream/frame_header.h"
#include "tests/support/test_frames.h"

namespace miravel::bitstream {
namespace {

using test::BuildFrame;
using test::TestFrame;

// Builds a copy with a fixed 64-byte length and packs bytes 0 to 3 most significant first, so b[0]
// lands in bits 31 to 24 as in the stream.
uint32_t HeaderWord(const TestFrame& f) {
    TestFrame g = f;
    g.bytes = 64;
    const auto b = BuildFrame(g);
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}

// One row per header: frameBits is what ValidateHeader should give (0 for none), kbps is
// BitrateKbps (-1 for none), and durationMs is FrameDurationMs truncated toward zero.
struct HeaderCase {
    const char* name;
    int version, layer, bitrateIndex, samplingIndex, padding;
    unsigned frameBits, hz;
    int kbps;
    uint16_t versionCode;
    unsigned durationMs;  // truncated
};

class HeaderTable : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderTable, DecodesLengthRateAndDuration) {
    const HeaderCase& c = GetParam();
    TestFrame f;
    f.version = c.version;
    f.layer = c.layer;
    f.bitrateIndex = c.bitrateIndex;
    f.samplingIndex = c.samplingIndex;
    f.padding = c.padding;
    FrameHeader h;
    SplitHeaderWord(HeaderWord(f), h);
    // The eleven bits every built header starts with.
    EXPECT_EQ(h.sync, 0x7FF);
    // frameBits 0 and kbps -1 in the table: the function gives nothing.
    EXPECT_EQ(ValidateHeader(h), c.frameBits ? std::optional<uint16_t>(c.frameBits) : std::nullopt);
    EXPECT_EQ(SamplingRateHz(h), c.hz);
    EXPECT_EQ(BitrateKbps(h), c.kbps >= 0 ? std::optional<unsigned>(c.kbps) : std::nullopt);
    EXPECT_EQ(VersionCode(h), c.versionCode);
    EXPECT_EQ(static_cast<unsigned>(FrameDurationMs(h)), c.durationMs);
    EXPECT_EQ(h.mode, 1);
    EXPECT_EQ(h.privateBit, 1);
    EXPECT_EQ(h.original, 1);
}

// Worked row: MPEG-1 Layer III at 128 kbps and 44100 Hz is 144 × 128000 / 44100 = 417.96,
// truncated to 417 bytes, which is 3336 bits. Padding adds one byte, giving 3344. The duration is
// 1152 / 44100 s = 26.12 ms, which reads 26.
INSTANTIATE_TEST_SUITE_P(
    Frames, HeaderTable,
    ::testing::Values(
        HeaderCase{"mpeg1_l3_128k_44100", 1, 1, 9, 0, 0, 3336, 44100, 128, 1, 26},
        HeaderCase{"mpeg1_l3_128k_44100_padded", 1, 1, 9, 0, 1, 3344, 44100, 128, 1, 26},
        HeaderCase{"mpeg1_l3_32k_32000", 1, 1, 1, 2, 0, 1152, 32000, 32, 1, 36},
        HeaderCase{"mpeg1_l3_320k_48000", 1, 1, 14, 1, 0, 7680, 48000, 320, 1, 24},
        HeaderCase{"mpeg1_l2_384k_32000", 1, 2, 14, 2, 0, 13824, 32000, 384, 1, 36},
        HeaderCase{"mpeg2_l3_64k_22050", 0, 1, 8, 0, 0, 1664, 22050, 64, 0, 26},
        HeaderCase{"mpeg2_l3_160k_24000", 0, 1, 14, 1, 0, 3840, 24000, 160, 0, 24},
        HeaderCase{"mpeg2_l2_160k_16000", 0, 2, 14, 2, 0, 11520, 16000, 160, 0, 72},
        HeaderCase{"mpeg25_l3_8k_8000", 2, 1, 1, 2, 0, 576, 8000, 8, 2, 72},
        HeaderCase{"mpeg25_l3_64k_11025", 2, 1, 8, 0, 0, 3336, 11025, 64, 2, 52},
        HeaderCase{"mpeg25_l3_8k_12000_padded", 2, 1, 1, 1, 1, 392, 12000, 8, 2, 48},
        // Invalid headers: frameBits 0.
        HeaderCase{"layer1", 1, 3, 9, 0, 0, 0, 44100, 288, 1, 8},
        HeaderCase{"free_format", 1, 1, 0, 0, 0, 0, 44100, 0, 1, 26},
        HeaderCase{"bitrate_index_15", 1, 1, 15, 0, 0, 0, 44100, -1, 1, 26},
        HeaderCase{"sampling_index_3", 1, 1, 9, 3, 0, 0, 0, 128, 1, 0},
        HeaderCase{"reserved_layer", 1, 0, 9, 0, 0, 0, 44100, -1, 1, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(FrameHeader, RejectsMpeg1IdWithMpeg25Sync) {
    TestFrame f;  // MPEG-1, valid
    FrameHeader h;
    // Clearing bit 20 clears the twelfth sync bit while id stays 1, a reserved pair. It has no
    // sampling rate, so validation fails.
    SplitHeaderWord(HeaderWord(f) & ~(1u << 20), h);
    EXPECT_EQ(h.syncBit12, 0);
    EXPECT_EQ(h.id, 1);
    EXPECT_EQ(SamplingRateHz(h), 0u);
    EXPECT_EQ(ValidateHeader(h), std::nullopt);
}

TEST(FrameHeader, SplitsEveryField) {
    // 1111 1111 1111 0011 | 1010 1001 | 0110 1101: MPEG-2 (sync12 1, id 0),
    // Layer III, protected; bitrate 10, sampling 2, padding 0, private 1,
    // mode 1, mode extension 2, copyright 1, original 1, emphasis 1.
    FrameHeader h;
    SplitHeaderWord(0xFFF3A96Du, h);
    EXPECT_EQ(h.syncBit12, 1);
    EXPECT_EQ(h.id, 0);
    EXPECT_EQ(h.layer, 1);
    EXPECT_EQ(h.protectionBit, 1);
    EXPECT_EQ(h.bitrateIndex, 10);
    EXPECT_EQ(h.samplingIndex, 2);
    EXPECT_EQ(h.paddingBit, 0);
    EXPECT_EQ(h.privateBit, 1);
    EXPECT_EQ(h.mode, 1);
    EXPECT_EQ(h.modeExtension, 2);
    EXPECT_EQ(h.copyright, 1);
    EXPECT_EQ(h.original, 1);
    EXPECT_EQ(h.emphasis, 1);
}

// The CRC covers the whole side information: the counts must match what a
// frame of each version and channel count actually carries.
TEST(FrameHeader, CrcCoverageMatchesSideInformationLength) {
    // The bit counts are side-information lengths. Mono MPEG-1 is 17 bytes (136 bits) and
    // two-channel is 32 (256). MPEG-2 and 2.5 are 9 bytes (72) mono and 17 (136) with two
    // channels.
    struct Case { int version, mode; unsigned bits; };
    for (const Case c : {Case{1, 3, 136}, Case{1, 0, 256}, Case{1, 2, 256}, Case{0, 3, 72}, Case{0, 1, 136},
                         Case{2, 3, 72}, Case{2, 0, 136}}) {
        TestFrame f;
        f.version = c.version;
        f.mode = c.mode;
        size_t written = 0;
        BuildFrame(f, &written);
        FrameHeader h;
        SplitHeaderWord(HeaderWord(f), h);
        EXPECT_EQ(SideInfoBits(h), c.bits) << "version " << c.version << " mode " << c.mode;
        // `written` is what BuildFrame actually emitted, so the header arithmetic and the builder
        // are checked against each other.
        EXPECT_EQ(written, c.bits) << "version " << c.version << " mode " << c.mode;
    }
}

TEST(FrameHeader, CrcMatchesKnownVectorBitwiseAndByTable) {
    const uint8_t text[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    uint16_t bitwise = kCrcInit;
    for (uint8_t b : text) bitwise = CrcAddBits(bitwise, b, 8);
    EXPECT_EQ(bitwise, 0xAEE7);  // CRC-16, poly 0x8005, init 0xFFFF, unreflected
    EXPECT_EQ(CrcAddBytes(kCrcInit, text, sizeof text), 0xAEE7);
}

TEST(FrameHeader, RunningTimeOfThousandMpeg1FramesAt44100) {
    TestFrame f;
    FrameHeader h;
    SplitHeaderWord(HeaderWord(f), h);
    double running = 0;
    for (int i = 0; i < 1000; ++i) running += FrameDurationMs(h);
    EXPECT_EQ(static_cast<unsigned>(FrameDurationMs(h)), 26u);
    // The untruncated 26.122 ms per frame sums to 26122 over 1000 frames, where summing truncated
    // 26 ms values would give 26000. StreamLoader keeps runningMs_ as a double for this reason and
    // truncates only the reported end time.
    EXPECT_EQ(static_cast<unsigned>(running), 26122u);
}

}  // namespace
}  // namespace miravel::bitstream
