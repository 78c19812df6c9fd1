// Where a frame's main data lies, read from frames built bit by bit by the
// test frame builder: side-information size, main-data offset,
// mainDataBegin and the main data length for every version and channel
// count with and without CRC; the in-place writes touch nothing else; and
// a walk over a run of frames tells which frames find their main data.
#include <gtest/gtest.h>

#include <vector>

#include "bitstream/main_data.h"
#include "tests/support/test_frames.h"

namespace miravel::bitstream {
namespace {

using miravel::test::BuildFrame;
using miravel::test::TestFrame;

TEST(MainData, GeometryOfEveryKindOfFrame) {
    struct Case {
        int version, mode;
        bool protect;
        unsigned sideBytes;
    };
    const Case cases[] = {
        {1, 3, false, 17}, {1, 3, true, 17}, {1, 1, false, 32}, {1, 2, true, 32},
        {0, 3, false, 9},  {0, 0, true, 17}, {2, 3, true, 9},   {2, 1, false, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "version " << c.version << " mode " << c.mode << " crc " << c.protect);
        TestFrame t;
        t.version = c.version;
        t.mode = c.mode;
        t.protect = c.protect;
        t.bitrateIndex = 9;
        t.bytes = c.version == 1 ? 417 : 400;
        size_t sideBits = 0;
        const std::vector<uint8_t> f = BuildFrame(t, &sideBits);
        FrameHeader h;
        ASSERT_TRUE(ReadLayer3Header(f.data(), h));
        EXPECT_EQ(SideInfoBytes(h), c.sideBytes);
        EXPECT_EQ(SideInfoBytes(h), (sideBits + 7) / 8);
        EXPECT_EQ(MainDataOffset(h), 4u + (c.protect ? 2u : 0u) + c.sideBytes);
        EXPECT_EQ(h.headerBits, c.protect ? 48u : 32u);
        // The builder writes 0x15A (MPEG-1) or 0x5A, and part2_3Length
        // 0xA5C ^ k for granule g and channel c with k = 2g + c + 1.
        EXPECT_EQ(ReadMainDataBegin(f.data(), h), c.version == 1 ? 0x15Au : 0x5Au);
        unsigned bits = 0;
        for (unsigned g = 0; g < (c.version == 1 ? 2u : 1u); ++g)
            for (unsigned ch = 0; ch < (c.mode == 3 ? 1u : 2u); ++ch) bits += 0xA5Cu ^ (2 * g + ch + 1);
        EXPECT_EQ(MainDataBits(f.data(), h), bits);
        EXPECT_EQ(MainDataBytes(f.data(), h), (bits + 7) / 8);
    }
}

TEST(MainData, WritesChangeOnlyTheirField) {
    for (const int version : {1, 0}) {
        TestFrame t;
        t.version = version;
        t.protect = true;
        t.bytes = 417;
        const std::vector<uint8_t> original = BuildFrame(t);
        FrameHeader h;
        ASSERT_TRUE(ReadLayer3Header(original.data(), h));
        const unsigned width = version == 1 ? 9 : 8;
        for (const unsigned value : {0u, 1u, MaxMainDataBegin(h)}) {
            std::vector<uint8_t> f = original;
            WriteMainDataBegin(f.data(), h, value);
            EXPECT_EQ(ReadMainDataBegin(f.data(), h), value);
            for (size_t bit = 0; bit < f.size() * 8; ++bit) {
                if (bit >= 48 && bit < 48 + width) continue;
                const auto at = [&](const std::vector<uint8_t>& b) { return (b[bit / 8] >> (7 - bit % 8)) & 1; };
                ASSERT_EQ(at(f), at(original)) << "bit " << bit << " value " << value;
            }
        }
        std::vector<uint8_t> f = original;
        FrameHeader grown = h;
        ASSERT_TRUE(SetBitrateIndex(f.data(), grown, 14));
        FrameHeader reread;
        ASSERT_TRUE(ReadLayer3Header(f.data(), reread));
        EXPECT_EQ(reread.bitrateIndex, 14);
        EXPECT_EQ(reread.frameBits, grown.frameBits);
        EXPECT_GT(grown.frameBits, h.frameBits);
        EXPECT_EQ(f[2] & 0x0F, original[2] & 0x0F);
        EXPECT_FALSE(SetBitrateIndex(f.data(), grown, 15));
        EXPECT_FALSE(SetBitrateIndex(f.data(), grown, 0));
        EXPECT_EQ(grown.bitrateIndex, 14);
    }
}

// An MPEG-1 mono frame of `bytes` bytes (area bytes - 21) whose main data
// is `dataBytes` long and begins `begin` bytes before its header.
std::vector<uint8_t> Frame(unsigned begin, unsigned dataBytes) {
    TestFrame t;
    t.mode = 3;
    t.bytes = 417;
    std::vector<uint8_t> f = BuildFrame(t);
    FrameHeader h;
    ReadLayer3Header(f.data(), h);
    WriteMainDataBegin(f.data(), h, begin);
    // part2_3Length of the two granules: at bits 50 and 109.
    const unsigned bits[2] = {dataBytes * 8 / 2, dataBytes * 8 - dataBytes * 8 / 2};
    for (int g = 0; g < 2; ++g)
        for (unsigned i = 0; i < 12; ++i) {
            const unsigned at = 50 + 59 * g + i;
            const auto mask = static_cast<uint8_t>(0x80u >> (at % 8));
            f[at / 8] = static_cast<uint8_t>(((bits[g] >> (11 - i)) & 1u) ? f[at / 8] | mask : f[at / 8] & ~mask);
        }
    return f;
}

TEST(MainData, WalkTellsWhichFramesFindTheirMainData) {
    // Area of each frame: 417 - 21 = 396 bytes.
    struct Step {
        unsigned begin, dataBytes;
        bool restart;
        unsigned reachBeforeRun;
        bool overlaps, overruns;
    };
    const Step steps[] = {
        {0, 300, true, 0, false, false},      // the first frame: nothing in front, needs nothing
        {96, 400, false, 0, false, false},    // starts where the first one ended
        {100, 396, false, 0, true, false},    // starts 8 bytes before the previous one ended
        {0, 396, false, 0, false, false},
        {50, 100, true, 50, false, false},    // after a gap: 50 bytes it needs are not there
        {300, 100, false, 0, false, false},   // reaches back 300 into the run's 396 bytes
        {10, 500, false, 0, false, true},     // runs past its own area
    };
    MainDataWalk walk;
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        if (s.restart) walk.Restart();
        const std::vector<uint8_t> f = Frame(s.begin, s.dataBytes);
        FrameHeader h;
        ASSERT_TRUE(ReadLayer3Header(f.data(), h));
        const MainDataSpan span = walk.Next(f.data(), h, static_cast<unsigned>(f.size()));
        EXPECT_EQ(span.reachBeforeRun, s.reachBeforeRun) << "step " << i;
        EXPECT_EQ(span.overlapsPrevious, s.overlaps) << "step " << i;
        EXPECT_EQ(span.overrunsArea, s.overruns) << "step " << i;
        EXPECT_EQ(span.Met(), s.reachBeforeRun == 0 && !s.overlaps && !s.overruns) << "step " << i;
    }
}

}  // namespace
}  // namespace miravel::bitstream
