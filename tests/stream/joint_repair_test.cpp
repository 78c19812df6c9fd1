// The joint repair on a hand-made stream whose main data is known byte for
// byte: a repaired frame holds exactly its own main data from its first
// area byte on, and the frame after it finds what it reaches back for at
// the same distance from its header; every case where no repair fits is
// told apart and leaves the frame alone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bitstream/main_data.h"
#include "stream/joint_repair.h"
#include "tests/support/test_frames.h"

namespace miravel {
namespace {

using namespace bitstream;
using test::TempFile;

void PutBits(std::vector<uint8_t>& bytes, unsigned at, unsigned n, unsigned value) {
    for (unsigned i = 0; i < n; ++i, ++at) {
        const auto mask = static_cast<uint8_t>(0x80u >> (at % 8));
        if ((value >> (n - 1 - i)) & 1u)
            bytes[at / 8] |= mask;
        else
            bytes[at / 8] &= static_cast<uint8_t>(~mask);
    }
}

// An MPEG-1 mono 44.1 kHz frame without CRC: 17 bytes of side information,
// two granules whose part2_3Length split `dataBytes` between them.
std::vector<uint8_t> MonoFrame(unsigned bitrateIndex, unsigned mainDataBegin, unsigned dataBytes) {
    static const unsigned kKbps[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    std::vector<uint8_t> f(144 * kKbps[bitrateIndex] * 1000 / 44100, 0);
    f[0] = 0xFF;
    f[1] = 0xFB;
    f[2] = static_cast<uint8_t>(bitrateIndex << 4);
    f[3] = 0xC4;  // mono, original
    PutBits(f, 32, 9, mainDataBegin);
    const unsigned bits = dataBytes * 8;
    PutBits(f, 32 + 18, 12, bits / 2);
    PutBits(f, 32 + 18 + 59, 12, bits - bits / 2);
    PutBits(f, 32 + 18 + 21, 8, 150);  // a globalGain, to see the side information kept
    return f;
}

constexpr unsigned kOffset = 4 + 17;

// A file of frames whose main data forms one packed stream of known bytes:
// frame 0 starts it, every later frame begins `reach` bytes before its
// header, and every frame's main data ends `reach` bytes before the next
// header, where the next frame's begins.
struct SourceFile {
    std::vector<uint8_t> bytes;
    std::vector<size_t> frameAt;
    std::vector<uint8_t> stream;  // the main-data stream
    std::vector<size_t> dataStart, dataEnd;

    SourceFile(const std::vector<unsigned>& bitrates, unsigned reach, size_t junkBefore = 0) {
        std::mt19937 random(7);
        bytes.assign(junkBefore, 0x55);
        size_t position = 0;  // in the stream
        for (size_t k = 0; k < bitrates.size(); ++k) {
            std::vector<uint8_t> f = MonoFrame(bitrates[k], 0, 0);
            const size_t area = f.size() - kOffset;
            const unsigned begin = k == 0 ? 0 : reach;
            const size_t start = position - begin;
            const size_t end = position + area - reach;  // leaves `reach` bytes for the next frame
            f = MonoFrame(bitrates[k], begin, static_cast<unsigned>(end - start));
            for (size_t i = 0; i < area; ++i) f[kOffset + i] = static_cast<uint8_t>(random());
            stream.insert(stream.end(), f.begin() + kOffset, f.end());
            dataStart.push_back(start);
            dataEnd.push_back(end);
            frameAt.push_back(bytes.size());
            bytes.insert(bytes.end(), f.begin(), f.end());
            position += area;
        }
    }
    std::vector<uint8_t> Frame(size_t k) const {
        const size_t end = k + 1 < frameAt.size() ? frameAt[k + 1] : bytes.size();
        return {bytes.begin() + frameAt[k], bytes.begin() + end};
    }
};

TEST(JointRepair, RepairedFrameHoldsItsOwnMainDataAndKeepsWhatTheNextFrameReachesFor) {
    for (const unsigned reach : {1u, 100u, 300u}) {
        SCOPED_TRACE(reach);
        const SourceFile src(std::vector<unsigned>(12, 9), reach, 37);  // 128 kbit/s after 37 bytes of junk
        const TempFile temp(src.bytes);
        const UniqueFile file(OpenForRead(temp.path()));
        ASSERT_TRUE(file);

        const size_t k = 6;
        std::vector<uint8_t> frame = src.Frame(k);
        const std::vector<uint8_t> original = frame;
        frame.resize(kMaxLayer3FrameBytes + 8);
        unsigned bytes = static_cast<unsigned>(original.size());
        FrameHeader h;
        ASSERT_TRUE(ReadLayer3Header(frame.data(), h));
        ASSERT_EQ(RepairJointFrame(frame.data(), bytes, h, file.get(), src.frameAt[k]), JointOutcome::Repaired);

        FrameHeader grown;
        ASSERT_TRUE(ReadLayer3Header(frame.data(), grown));
        EXPECT_GT(grown.bitrateIndex, 9);
        EXPECT_EQ(bytes, grown.frameBits / 8u);
        EXPECT_EQ(h.frameBits, grown.frameBits);
        EXPECT_EQ(ReadMainDataBegin(frame.data(), grown), 0u);
        // Everything else of header and side information as it was.
        EXPECT_EQ(frame[3], original[3]);
        EXPECT_EQ(frame[5] & 0x7F, original[5] & 0x7F);  // the field's last bit is the top one
        for (unsigned i = 6; i < kOffset; ++i) EXPECT_EQ(frame[i], original[i]) << "side information byte " << i;
        // Its own main data from the first byte of its area.
        const size_t own = src.dataEnd[k] - src.dataStart[k];
        EXPECT_EQ(MainDataBytes(frame.data(), grown), own);
        EXPECT_TRUE(std::equal(frame.begin() + kOffset, frame.begin() + kOffset + own,
                               src.stream.begin() + src.dataStart[k]));
        // The last `reach` bytes, which the next frame reaches back for,
        // stand right before the next header as in the source.
        EXPECT_TRUE(std::equal(frame.begin() + bytes - reach, frame.begin() + bytes,
                               src.stream.begin() + src.dataEnd[k]));
    }
}

TEST(JointRepair, WhereNoRepairFitsTheFrameStaysAsItWas) {
    struct Case {
        const char* what;
        std::vector<unsigned> bitrates;
        unsigned reach;
        size_t frame;
        bool overrun;  // claim more main data than reach plus area
        JointOutcome expected;
    };
    const Case cases[] = {
        {"reaches back for nothing", {9, 9, 9}, 0, 2, false, JointOutcome::NothingNeeded},
        {"already at the highest bit rate", {14, 14, 14}, 200, 2, false, JointOutcome::NoRoom},
        {"one step below the top with too little room", {13, 13, 13}, 500, 2, false, JointOutcome::NoRoom},
        {"its predecessors are not in the source", {9, 9, 9}, 200, 0, false, JointOutcome::SourceLacks},
        {"main data longer than reach and area", {9, 9, 9}, 200, 2, true, JointOutcome::BadFrame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SourceFile src(c.bitrates, c.reach);
        const TempFile temp(src.bytes);
        const UniqueFile file(OpenForRead(temp.path()));
        std::vector<uint8_t> frame = src.Frame(c.frame);
        if (c.frame == 0) PutBits(frame, 32, 9, c.reach);  // a first frame that reaches back
        if (c.overrun) {
            PutBits(frame, 32 + 18, 12, 4000);
            PutBits(frame, 32 + 18 + 59, 12, 4000);
        }
        const std::vector<uint8_t> before = frame;
        frame.resize(kMaxLayer3FrameBytes + 8);
        unsigned bytes = static_cast<unsigned>(before.size());
        FrameHeader h;
        ASSERT_TRUE(ReadLayer3Header(frame.data(), h));
        const FrameHeader hBefore = h;
        EXPECT_EQ(RepairJointFrame(frame.data(), bytes, h, file.get(), src.frameAt[c.frame]), c.expected);
        EXPECT_EQ(bytes, before.size());
        EXPECT_EQ(h.frameBits, hBefore.frameBits);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), frame.begin()));
    }
}

TEST(JointRepair, CarriedBytesComeFromTheChainOfFramesBeforeTheFrame) {
    // Junk that looks like a header start in front of the frames must not
    // be taken for a predecessor; asking for more than the frames hold fails.
    SourceFile src(std::vector<unsigned>(5, 9), 250, 0);
    src.bytes.insert(src.bytes.begin(), {0xFF, 0xFB, 0x90, 0xC4, 0x00, 0x00});
    for (size_t& at : src.frameAt) at += 6;
    const TempFile temp(src.bytes);
    const UniqueFile file(OpenForRead(temp.path()));
    FrameHeader h;
    ASSERT_TRUE(ReadLayer3Header(src.Frame(3).data(), h));
    std::vector<uint8_t> carried(600);
    const size_t position = 3 * (h.frameBits / 8u - kOffset);  // frame 3's place in the stream
    ASSERT_TRUE(ReadMainDataBefore(file.get(), src.frameAt[3], h, 600, carried.data()));
    EXPECT_TRUE(std::equal(carried.begin(), carried.end(), src.stream.begin() + position - 600));
    std::vector<uint8_t> more(position + 1);
    EXPECT_FALSE(ReadMainDataBefore(file.get(), src.frameAt[3], h, static_cast<unsigned>(more.size()), more.data()));
    EXPECT_TRUE(ReadMainDataBefore(file.get(), src.frameAt[3], h, static_cast<unsigned>(position), more.data()));
}

TEST(JointRepair, AJointIsWhereTheOutputDoesNotContinueTheSource) {
    struct Step {
        const char* source;  // a stretch begins with it, or null: the stretch goes on
        bool startsItsSource;
        uint64_t frameBits;
        bool joint;
    };
    const std::vector<std::vector<Step>> runs = {
        {
            {"a", false, 800, true},     // the start of the output, inside its source
            {nullptr, false, 1600, false},
            {"a", false, 2400, false},   // a new stretch that continues where the last frame ended
            {"a", false, 8000, true},    // a gap in the same file
            {"b", false, 8800, true},    // another file, even where the bits would follow
            {nullptr, false, 9600, false},
            {"c", true, 0, true},        // a source's first frame after other frames
        },
        {
            {"a", true, 3200, false},    // the output starts as its source does
            {"a", true, 0, true},        // that source again from its start: a gap
        },
    };
    for (const auto& run : runs) {
        JointRepair joints;
        joints.Reset();
        for (const Step& s : run) {
            if (s.source) joints.BeginStretch(s.source, s.startsItsSource);
            EXPECT_EQ(joints.AtJoint(s.frameBits), s.joint) << (s.source ? s.source : "-") << " " << s.frameBits;
            joints.FrameDone(s.frameBits + 800);
        }
    }
}

}  // namespace
}  // namespace miravel
