/*
 * Tests the gain-level code against frames made by the test frame builder. Each frame is decoded
 * by the bitstream parser into its header and side information. ApplyTargetGain then shifts the
 * global gains and reports the level, WriteGlobalGains writes them back into the frame bytes, and
 * RenewCrc recomputes the protection CRC. Results are compared with a frame built directly with
 * the expected gains, so any other bit that changes shows up as a mismatch.
 */
#include <gtest/gtest.h>

#include "bitstream/bitstream_parser.h"
#include "bitstream/frame_level.h"
#include "tests/support/test_frames.h"

namespace miravel::bitstream {
namespace {

using test::BuildFrame;
using test::TempFile;
using test::TestFrame;

// Header and side information copied out of the parser, so they outlive it.
struct Decoded {
    FrameHeader header;
    Layer3SideInfo sideInfo;
};

// Header and side information of a built frame, as the parser reads them.
Decoded Decode(const std::vector<uint8_t>& frame) {
    // The frame is stored twice in a row and only the first copy is read; at most 2 × 417 = 834
    // bytes, which one Fill of the smallest ring loads.
    std::vector<uint8_t> two = frame;
    test::Append(two, frame);
    TempFile file(two);
    const FileHandle fd = OpenForRead(file.path());
    BitstreamParser* p = Create(kMinRingSize);
    Fill(p, fd);
    EXPECT_EQ(NextFrame(p), FrameReady);
    // Copied before Destroy frees the parser that holds them.
    Decoded d{p->header, p->sideInfo};
    Destroy(p);
    CloseFile(fd);
    return d;
}

RingBitReader ReaderOver(std::vector<uint8_t>& bytes) {
    RingBitReader r;
    // The second pointer is the frame's last byte, not one past it.
    r.Init(bytes.data(), bytes.data() + bytes.size() - 1);
    return r;
}

// One row of the table: the gains a frame carries, the target level, the gains expected
// afterwards, the level reported and whether anything changed.
struct GainCase {
    const char* name;
    int version, mode;
    std::vector<int> gains;  // granule-major, channel-minor, as many as the frame has
    uint16_t target;
    std::vector<int> expected;
    uint16_t level;
    bool changed;
};

class TargetGainTable : public ::testing::TestWithParam<GainCase> {};

TEST_P(TargetGainTable, ShiftsEveryGainAndReportsTheLevel) {
    const GainCase& c = GetParam();
    TestFrame f;
    f.version = c.version;
    f.mode = c.mode;
    // 417 bytes for MPEG-1 and 208 for the other versions, each paired with the bitrate index that
    // gives that size.
    f.bytes = c.version == 1 ? 417 : 208;
    f.bitrateIndex = c.version == 1 ? 9 : 8;
    const int channels = c.mode == 3 ? 1 : 2;
    // Mono {10, 150} goes to granule 0 and granule 1 of channel 0; stereo fills channel 0 then
    // channel 1 of each granule.
    for (size_t i = 0; i < c.gains.size(); ++i) f.gains[i / channels][i % channels] = c.gains[i];
    Decoded d = Decode(BuildFrame(f));
    const GainChange result = ApplyTargetGain(d.header, d.sideInfo, c.target);
    std::vector<int> after;
    // Read back in the same order as the gains were placed, so `after` lines up with `expected`.
    for (size_t i = 0; i < c.gains.size(); ++i) after.push_back(d.sideInfo.channel[i % channels].granule[i / channels].globalGain);
    EXPECT_EQ(after, c.expected);
    EXPECT_EQ(result.level, c.level);
    EXPECT_EQ(result.changed, c.changed);
    EXPECT_EQ(FrameLevel(d.header, d.sideInfo), c.level);
}

// The level is the largest gain, and every gain moves by target minus level, clamped to 0..255. In
// up_clamps_at_255 the level is 251, so the shift is +4: 250, 100, 200, 251 become 254, 104, 204,
// 255. In equal_gain_and_difference the shift is 50 - 150 = -100, giving 0 and 50.
INSTANTIATE_TEST_SUITE_P(
    Gains, TargetGainTable,
    ::testing::Values(
        GainCase{"down", 1, 3, {140, 150}, 100, {90, 100}, 100, true},
        GainCase{"down_clamps_at_zero", 1, 3, {10, 150}, 100, {0, 100}, 100, true},
        GainCase{"up", 1, 3, {200, 240}, 250, {210, 250}, 250, true},
        GainCase{"up_to_255", 1, 3, {250, 240}, 255, {255, 245}, 255, true},
        GainCase{"up_clamps_at_255", 1, 0, {250, 100, 200, 251}, 255, {254, 104, 204, 255}, 255, true},
        GainCase{"silence", 1, 1, {140, 150, 160, 170}, 0, {0, 0, 0, 0}, 0, true},
        GainCase{"unchanged_marker", 1, 1, {140, 150, 160, 170}, kTargetUnchanged, {140, 150, 160, 170}, 170, false},
        GainCase{"equal_level", 1, 1, {140, 150, 160, 170}, 170, {140, 150, 160, 170}, 170, false},
        GainCase{"equal_gain_and_difference", 1, 3, {50, 150}, 50, {0, 50}, 50, true},
        GainCase{"mpeg2_one_granule", 0, 1, {80, 90}, 100, {90, 100}, 100, true},
        GainCase{"mpeg2_mono", 0, 3, {80}, 30, {30}, 30, true}),
    [](const auto& p) { return std::string(p.param.name); });

// WriteGlobalGains changes the gain fields and nothing else, for every
// layout of side information and both window-switching branches.
TEST(GainRewrite, WritesOnlyTheGainFields) {
    struct Case { int version, mode; size_t bytes; int bitrateIndex; };
    for (const Case c : {Case{1, 3, 417, 9}, Case{1, 0, 417, 9}, Case{1, 1, 417, 9}, Case{0, 3, 208, 8},
                         Case{0, 2, 208, 8}, Case{2, 1, 417, 8}}) {
        TestFrame f;
        f.version = c.version;
        f.mode = c.mode;
        f.bytes = c.bytes;
        f.bitrateIndex = c.bitrateIndex;
        // A nonzero fill makes stray writes into the surrounding bits visible.
        f.fill = 0xA5;
        std::vector<uint8_t> bytes = BuildFrame(f);
        Decoded d = Decode(bytes);
        ApplyTargetGain(d.header, d.sideInfo, 77);
        WriteGlobalGains(ReaderOver(bytes), d.header, d.sideInfo);
        TestFrame g = f;
        // The level before the change is taken as 120, 130, 100 or 110 by version and mode. For
        // MPEG-1 mono, 120 - 77 = 43 is subtracted from every gain.
        const int shift = c.version == 1 ? (c.mode == 3 ? 120 - 77 : 130 - 77) : (c.mode == 3 ? 100 - 77 : 110 - 77);
        for (auto& row : g.gains)
            for (int& v : row) v -= shift;
        // Gains the frame does not carry stay as built.
        const bool lsf = c.version != 1;
        // LSF frames carry one granule and mono frames one channel, so those slots were never
        // written.
        for (int gr = 0; gr < 2; ++gr)
            for (int ch = 0; ch < 2; ++ch)
                if ((lsf && gr == 1) || (c.mode == 3 && ch == 1)) g.gains[gr][ch] = f.gains[gr][ch];
        EXPECT_EQ(bytes, BuildFrame(g)) << "version " << c.version << " mode " << c.mode;
    }
}

// The CRC renewal over an intact protected frame reproduces its stored
// CRC; over a frame with changed gains or a wrong stored CRC it writes the
// correct one.
TEST(GainRewrite, RenewCrcCoversTheWholeSideInformation) {
    struct Case { int version, mode; size_t bytes; int bitrateIndex; };
    for (const Case c : {Case{1, 3, 417, 9}, Case{1, 0, 417, 9}, Case{0, 3, 208, 8}, Case{0, 1, 208, 8},
                         Case{2, 0, 417, 8}}) {
        SCOPED_TRACE(::testing::Message() << "version " << c.version << " mode " << c.mode);
        TestFrame f;
        f.version = c.version;
        f.mode = c.mode;
        f.bytes = c.bytes;
        f.bitrateIndex = c.bitrateIndex;
        f.protect = true;

        const std::vector<uint8_t> intact = BuildFrame(f);
        std::vector<uint8_t> bytes = intact;
        Decoded d = Decode(bytes);
        RenewCrc(ReaderOver(bytes), d.header);
        EXPECT_EQ(bytes, intact);
        // The stored CRC is the two bytes after the 4-byte header, high byte first.
        EXPECT_EQ(d.header.crc, (intact[4] << 8) | intact[5]);

        TestFrame broken = f;
        broken.corruptCrc = true;
        bytes = BuildFrame(broken);
        d = Decode(bytes);
        RenewCrc(ReaderOver(bytes), d.header);
        // A wrong stored CRC is overwritten with the one the intact frame has.
        EXPECT_EQ(bytes, intact);

        bytes = intact;
        d = Decode(bytes);
        ApplyTargetGain(d.header, d.sideInfo, 60);
        WriteGlobalGains(ReaderOver(bytes), d.header, d.sideInfo);
        RenewCrc(ReaderOver(bytes), d.header);
        TestFrame shifted = f;
        for (int gr = 0; gr < 2; ++gr)
            for (int ch = 0; ch < 2; ++ch) {
                // Same rule as above: only the gains the frame carries take the shifted values.
                const bool carried = !(c.version != 1 && gr == 1) && !(c.mode == 3 && ch == 1);
                if (carried) shifted.gains[gr][ch] = d.sideInfo.channel[ch].granule[gr].globalGain;
            }
        EXPECT_EQ(bytes, BuildFrame(shifted));
    }
}

TEST(GainRewrite, UnprotectedFrameKeepsItsBytesUnderRenewCrc) {
    const std::vector<uint8_t> intact = BuildFrame(TestFrame{});
    std::vector<uint8_t> bytes = intact;
    Decoded d = Decode(bytes);
    RenewCrc(ReaderOver(bytes), d.header);
    EXPECT_EQ(bytes, intact);
    // A frame without protection keeps a zero CRC in its header.
    EXPECT_EQ(d.header.crc, 0);
}

}  // namespace
}  // namespace miravel::bitstream
