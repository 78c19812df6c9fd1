#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "bitstream/bitstream_parser.h"
#include "bitstream/frame_level.h"
#include "tests/support/test_frames.h"

namespace miravel::bitstream {
namespace {

using test::Append;
using test::BuildFrame;
using test::BuildFrameRun;
using test::TempFile;
using test::TestFrame;

struct Seen {
    uint64_t position;
    uint16_t layer;
    uint32_t confirmed;
    uint32_t inSequence;
    unsigned level;
};

struct Parsed {
    std::vector<Seen> frames;
    int noFrames = 0;
};

// Runs the parser over a file the way its callers do.
Parsed ParseFile(const char* path, uint16_t ringSize) {
    Parsed out;
    const FileHandle file = OpenForRead(path);
    EXPECT_NE(file, kNoFile);
    BitstreamParser* p = Create(ringSize);
    Fill(p, file);
    for (int guard = 0; guard < 10'000'000; ++guard) {
        const int rc = NextFrame(p);
        if (rc == NeedData) {
            if (!Fill(p, file)) break;
        } else if (rc == NoFrame) {
            ++out.noFrames;
        } else {
            EXPECT_LE(p->bitPosition, p->loadedBits);
            out.frames.push_back({p->lastFramePosition, p->header.layer, p->confirmedFrames, p->framesInSequence,
                                  p->header.layer == kLayerIII ? FrameLevel(p->header, p->sideInfo) : 0});
        }
    }
    Destroy(p);
    CloseFile(file);
    return out;
}

// Frames of 417 bytes (MPEG-1, 128 kbit/s, 44.1 kHz) with gains that
// differ from frame to frame.
std::vector<uint8_t> Frames(int count, std::vector<uint64_t>* starts = nullptr, uint64_t base = 0) {
    return BuildFrameRun(
        0, count,
        [](int i) {
            TestFrame f;
            f.gains[0][0] = 50 + i % 100;
            f.gains[1][1] = 60 + (i * 7) % 150;
            f.protect = i % 3 == 0;
            return f;
        },
        starts, base);
}

TEST(Parser, FrameAtByteZeroIsConfirmedAtOnce) {
    TempFile file(Frames(3));
    const FileHandle fd = OpenForRead(file.path());
    BitstreamParser* p = Create(kIndexRingSize);
    ASSERT_EQ(Fill(p, fd), 1);
    ASSERT_EQ(NextFrame(p), FrameReady);
    EXPECT_EQ(p->lastFramePosition, 0u);
    EXPECT_EQ(p->confirmedFrames, 1u);
    EXPECT_EQ(p->framesInSequence, 1u);
    EXPECT_EQ(p->sampleRate, 44100u);
    EXPECT_EQ(p->bitrateKbps, 128);
    EXPECT_EQ(p->bitPosition, 3336u);
    EXPECT_EQ(p->frameEndByte - p->frameFirstByte, 417);
    Destroy(p);
    CloseFile(fd);
}

TEST(Parser, FindsEveryFrameAcrossManyRingFillsWithTheirSideInformation) {
    std::vector<uint64_t> starts;
    const auto data = Frames(400, &starts);
    TempFile file(data);
    for (uint16_t ring : {kMinRingSize, uint16_t{8017}, kIndexRingSize, kMaxRingSize}) {
        const Parsed parsed = ParseFile(file.path(), ring);
        ASSERT_EQ(parsed.frames.size(), starts.size()) << "ring " << ring;
        for (size_t i = 0; i < starts.size(); ++i) {
            EXPECT_EQ(parsed.frames[i].position, starts[i]);
            EXPECT_EQ(parsed.frames[i].confirmed, i + 1);
            const size_t level = std::max<size_t>({120, 50 + i % 100, 60 + (i * 7) % 150});
            EXPECT_EQ(parsed.frames[i].level, level) << "frame " << i;
        }
        EXPECT_EQ(parsed.noFrames, 0);
    }
}

TEST(Parser, EveryVersionAndChannelModeDecodesItsGains) {
    struct Case { int version, mode, bitrateIndex, samplingIndex; size_t bytes; };
    for (const Case c : {Case{1, 3, 9, 0, 417}, Case{1, 0, 9, 0, 417}, Case{1, 2, 9, 0, 417}, Case{0, 3, 8, 0, 208},
                         Case{0, 1, 8, 0, 208}, Case{2, 3, 8, 0, 417}, Case{2, 0, 1, 2, 72}}) {
        TestFrame f;
        f.version = c.version;
        f.mode = c.mode;
        f.bitrateIndex = c.bitrateIndex;
        f.samplingIndex = c.samplingIndex;
        f.bytes = c.bytes;
        f.gains[0][0] = 11;
        f.gains[0][1] = 22;
        f.gains[1][0] = 33;
        f.gains[1][1] = 44;
        std::vector<uint8_t> data;
        for (int i = 0; i < 3; ++i) Append(data, BuildFrame(f));
        TempFile file(data);
        const FileHandle fd = OpenForRead(file.path());
        BitstreamParser* p = Create(kIndexRingSize);
        Fill(p, fd);
        ASSERT_EQ(NextFrame(p), FrameReady);
        const Layer3SideInfo& si = p->sideInfo;
        const bool lsf = c.version != 1;
        const bool mono = c.mode == 3;
        EXPECT_EQ(p->lsfMode, lsf ? 1 : 0);
        EXPECT_EQ(si.mainDataBegin, lsf ? 0x5A : 0x15A);
        EXPECT_EQ(si.channel[0].granule[0].globalGain, 11);
        EXPECT_EQ(si.channel[1].granule[0].globalGain, mono ? 0 : 22);
        EXPECT_EQ(si.channel[0].granule[1].globalGain, lsf ? 0 : 33);
        EXPECT_EQ(si.channel[1].granule[1].globalGain, lsf || mono ? 0 : 44);
        // Fields on either side of the gain, and both window-switching branches.
        const GranuleChannelInfo& g0 = si.channel[0].granule[0];
        EXPECT_EQ(g0.part2_3Length, 0xA5C ^ 1);
        EXPECT_EQ(g0.bigValues, 0x1B3 ^ 1);
        EXPECT_EQ(g0.scalefacCompress, lsf ? 0x1C7 ^ 1 : 0xB ^ 1);
        EXPECT_EQ(g0.windowSwitchingFlag, 0);
        EXPECT_EQ(g0.region0Count, 0xA ^ 1);
        EXPECT_EQ(g0.count1TableSelect, 1);
        if (!mono) {
            const GranuleChannelInfo& g1 = si.channel[1].granule[0];
            EXPECT_EQ(g1.windowSwitchingFlag, 1);
            EXPECT_EQ(g1.blockType, 2);
            EXPECT_EQ(g1.subblockGain[2], 0x7);
            EXPECT_EQ(g1.scalefacScale, 1);
        }
        EXPECT_EQ(NextFrame(p), FrameReady);
        EXPECT_EQ(p->lastFramePosition, c.bytes * 8);
        Destroy(p);
        CloseFile(fd);
    }
}

// A frame after junk is unconfirmed until the next one follows it.
TEST(Parser, FrameAfterJunkIsUnconfirmedUntilFollowed) {
    std::vector<uint8_t> data(333, 0x40);
    std::vector<uint64_t> starts;
    Append(data, Frames(3, &starts, data.size()));
    TempFile file(data);
    const Parsed parsed = ParseFile(file.path(), kMinRingSize);
    ASSERT_EQ(parsed.frames.size(), 3u);
    EXPECT_EQ(parsed.frames[0].position, starts[0]);
    EXPECT_EQ(parsed.frames[0].confirmed, 0u);
    EXPECT_EQ(parsed.frames[1].confirmed, 1u);
    EXPECT_EQ(parsed.frames[2].confirmed, 2u);
}

// Junk ending in a 1 bit before a header 0xFFFB.. forms a valid Layer II
// header one bit early, whose frame would cover the real frames.  No frame
// of its kind follows it, so it is passed over and every real frame comes
// out at its exact position.
TEST(Parser, FalseSyncOneBitEarlyIsPassedOverByLookingAhead) {
    std::vector<uint8_t> data(333, 0x41);
    std::vector<uint64_t> starts;
    Append(data, Frames(3, &starts, data.size()));
    TempFile file(data);
    const Parsed parsed = ParseFile(file.path(), kMinRingSize);
    ASSERT_EQ(parsed.frames.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(parsed.frames[i].position, starts[i]);
        EXPECT_EQ(parsed.frames[i].layer, kLayerIII);
        EXPECT_EQ(parsed.frames[i].confirmed, i);
    }
}

// False headers whose frames would cover the last real frames of a file:
// one whose frame ends inside trailing zeros, one whose frame would run past
// the end of the file, and one with a second false header at its end.
TEST(Parser, FalseHeadersNearTheEndHideNoRealFrames) {
    const uint8_t false1440[4] = {0xFF, 0xFB, 0xE8, 0x00};  // MPEG-1 Layer III, 320 kbit/s, 32 kHz
    struct Case { int realAfter; size_t zerosAfter; bool secondHeader; };
    for (const Case c : {Case{3, 200, false}, Case{2, 0, false}, Case{8, 0, true}}) {
        std::vector<uint64_t> starts;
        std::vector<uint8_t> data = Frames(4, &starts);
        data.push_back(0x00);
        const size_t falseAt = data.size();
        data.insert(data.end(), false1440, false1440 + 4);
        Append(data, Frames(c.realAfter, &starts, data.size()));
        if (c.secondHeader) std::copy(false1440, false1440 + 4, data.begin() + static_cast<long>(falseAt + 1440));
        data.resize(data.size() + c.zerosAfter, 0x00);
        TempFile file(data);
        for (uint16_t ring : {kMinRingSize, kMaxRingSize}) {
            std::vector<uint64_t> layer3;
            for (const Seen& s : ParseFile(file.path(), ring).frames) layer3.push_back(s.position);
            EXPECT_EQ(layer3, starts) << "ring " << ring << " case " << c.realAfter;
        }
    }
}

TEST(Parser, RunOfFFBytesGivesNoSyncWhereEightMoreOnesFollow) {
    std::vector<uint8_t> data(4000, 0xFF);
    std::vector<uint64_t> starts;
    Append(data, Frames(6, &starts, data.size()));
    TempFile file(data);
    const Parsed parsed = ParseFile(file.path(), kMinRingSize);
    ASSERT_FALSE(parsed.frames.empty());
    // Inside the run every window of eleven ones is followed by eight more
    // ones; the last candidate that is not lies 9 bits before the frame.
    for (const Seen& s : parsed.frames) EXPECT_GE(s.position, starts[0] - 9);
    // After the resync the real frames come out in sequence.
    std::vector<uint64_t> real;
    for (const Seen& s : parsed.frames)
        if (s.layer == kLayerIII) real.push_back(s.position);
    EXPECT_EQ(real, starts);
}

TEST(Parser, LostSequenceRestartsOneBitAfterTheLastFrame) {
    std::vector<uint8_t> data = Frames(1);
    data.resize(data.size() + 100, 0x00);  // a gap
    std::vector<uint64_t> later;
    Append(data, Frames(2, &later, data.size()));
    TempFile file(data);
    const FileHandle fd = OpenForRead(file.path());
    BitstreamParser* p = Create(kMinRingSize);
    Fill(p, fd);
    ASSERT_EQ(NextFrame(p), FrameReady);
    ASSERT_EQ(NextFrame(p), NoFrame);  // the frame after the gap breaks the sequence
    EXPECT_EQ(p->bitPosition, 1u);
    EXPECT_EQ(p->framesInSequence, 0u);
    EXPECT_EQ(p->confirmedFrames, 0u);
    // The search goes on from there (it may meet false syncs inside the
    // first frame, which the sequence check throws out again) and finds the
    // later frames, the first of them unconfirmed.
    std::vector<std::pair<uint64_t, uint32_t>> layer3;
    for (int rc; (rc = NextFrame(p)) != NeedData || Fill(p, fd);)
        if (rc == FrameReady && p->header.layer == kLayerIII) layer3.emplace_back(p->lastFramePosition, p->confirmedFrames);
    const std::vector<std::pair<uint64_t, uint32_t>> expected{{later[0], 0}, {later[1], 1}};
    EXPECT_EQ(layer3, expected);
    Destroy(p);
    CloseFile(fd);
}

TEST(Parser, JunkLongerThanTheRingStillYieldsExactPositions) {
    std::vector<uint64_t> starts;
    std::vector<uint8_t> data = Frames(2, &starts);
    data.resize(data.size() + 50'000, 0x00);
    Append(data, Frames(5, &starts, data.size()));
    TempFile file(data);
    const Parsed parsed = ParseFile(file.path(), kMinRingSize);
    std::vector<uint64_t> seen;
    for (const Seen& s : parsed.frames) seen.push_back(s.position);
    EXPECT_EQ(seen, starts);
}

// A valid header of the largest frame the tables allow (MPEG-2.5 Layer II,
// 2880 bytes) met in junk 2000 to 2880 bytes before the end of the loaded
// data: the parser must get the data it waits for, not end the stream.
TEST(Parser, LargestFrameHeaderInJunkDoesNotEndTheStream) {
    std::vector<uint64_t> starts;
    std::vector<uint8_t> data = Frames(13, &starts);
    data.resize(5500, 0x00);
    TestFrame bogus;
    bogus.version = 2;
    bogus.layer = 2;
    bogus.bitrateIndex = 14;
    bogus.samplingIndex = 2;
    bogus.bytes = 4;
    Append(data, BuildFrame(bogus));
    data.resize(9000, 0x00);
    Append(data, Frames(10, &starts, data.size()));
    TempFile file(data);
    std::vector<uint64_t> layer3;
    for (const Seen& s : ParseFile(file.path(), kMinRingSize).frames)
        if (s.layer == kLayerIII) layer3.push_back(s.position);
    EXPECT_EQ(layer3, starts);
}

TEST(Parser, FileWithoutSyncOnlyNeedsData) {
    std::vector<uint8_t> data(100'000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 37 % 0xE0);  // no byte >= 0xE0
    TempFile file(data);
    const FileHandle fd = OpenForRead(file.path());
    BitstreamParser* p = Create(kMinRingSize);
    int fills = Fill(p, fd);
    int rc;
    while ((rc = NextFrame(p)) == NeedData && Fill(p, fd)) ++fills;
    EXPECT_EQ(rc, NeedData);
    EXPECT_GT(fills, 10);
    EXPECT_LE(p->bitPosition, p->loadedBits);
    EXPECT_EQ(p->loadedBits, data.size() * 8);
    Destroy(p);
    CloseFile(fd);
}

// Frames that do not start on a byte boundary (the stream shifted by 6
// bits) are found at their exact bit positions, the last one included,
// although only two bits follow it in its last byte.
TEST(Parser, UnalignedFramesUpToTheEndOfTheFile) {
    std::vector<uint64_t> starts;
    const std::vector<uint8_t> aligned = Frames(20, &starts);
    std::vector<uint8_t> shifted(aligned.size() + 1, 0);
    for (size_t i = 0; i < aligned.size(); ++i) {
        shifted[i] = static_cast<uint8_t>(shifted[i] | (aligned[i] >> 6));
        shifted[i + 1] = static_cast<uint8_t>(aligned[i] << 2);
    }
    TempFile file(shifted);
    std::vector<uint64_t> seen;
    for (const Seen& s : ParseFile(file.path(), kMinRingSize).frames) seen.push_back(s.position);
    for (uint64_t& b : starts) b += 6;
    EXPECT_EQ(seen, starts);
}

TEST(Parser, TruncatedLastFrameIsNotHandedOut) {
    std::vector<uint8_t> data = Frames(3);
    data.resize(data.size() - 10);
    TempFile file(data);
    EXPECT_EQ(ParseFile(file.path(), kMinRingSize).frames.size(), 2u);
}

TEST(Parser, LayerIIFramesAreHandedOutWithTheirLayer) {
    TestFrame f;
    f.layer = 2;
    f.bitrateIndex = 14;
    f.samplingIndex = 2;
    f.bytes = 1728;
    std::vector<uint8_t> data;
    for (int i = 0; i < 4; ++i) Append(data, BuildFrame(f));
    TempFile file(data);
    const Parsed parsed = ParseFile(file.path(), kMinRingSize);
    ASSERT_EQ(parsed.frames.size(), 4u);
    for (const Seen& s : parsed.frames) EXPECT_EQ(s.layer, kLayerII);
    EXPECT_EQ(parsed.frames[3].position, 3u * 1728 * 8);
}

// A frame lying across the ring's end: its side information is read through
// the linear buffer, and its gains and CRC are rewritten in place in both
// pieces.
TEST(Parser, FrameStraddlingTheRingEndIsDecodedAndRewritten) {
    // With an 8000-byte ring, byte a of the file lies at a mod 8000: frames
    // 19, 38 and 57 of 417-byte frames lie across the ring's end.
    std::vector<uint8_t> data;
    std::vector<TestFrame> specs;
    for (int i = 0; i < 60; ++i) {
        TestFrame f;
        f.protect = true;
        f.gains[0][0] = 90 + i;
        f.gains[0][1] = 100 + i;
        f.gains[1][0] = 110 + i;
        f.gains[1][1] = 120 + i;
        f.fill = 0x3C;
        specs.push_back(f);
        Append(data, BuildFrame(f));
    }
    TempFile file(data);
    const FileHandle fd = OpenForRead(file.path());
    BitstreamParser* p = Create(kMinRingSize);
    Fill(p, fd);
    int straddling = 0;
    for (int i = 0; i < 60; ++i) {
        int rc;
        while ((rc = NextFrame(p)) == NeedData) ASSERT_EQ(Fill(p, fd), 1);
        ASSERT_EQ(rc, FrameReady);
        ASSERT_EQ(p->lastFramePosition, uint64_t(i) * 417 * 8);
        const bool wraps = p->frameEndByte < p->frameFirstByte;
        straddling += wraps && p->frameEndByte != p->ring;
        ASSERT_EQ(FrameLevel(p->header, p->sideInfo), 120u + i);

        // Shift the frame to level 100 and compare with the same frame built
        // with the shifted gains.
        FrameHeader h = p->header;
        Layer3SideInfo si = p->sideInfo;
        const GainChange change = ApplyTargetGain(h, si, 100);
        EXPECT_EQ(change.level, 100);
        WriteGlobalGains(p->frameStartReader, h, si);
        RenewCrc(p->frameStartReader, h);
        TestFrame expected = specs[i];
        for (auto& row : expected.gains)
            for (int& g : row) g -= 20 + i;
        uint8_t bytes[kMaxFrameBytes + 1];
        ASSERT_EQ(CopyFrameBytes(p, bytes), 417u);
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 417), BuildFrame(expected)) << "frame " << i;
        EXPECT_EQ(h.crc, (bytes[4] << 8) | bytes[5]);
    }
    EXPECT_EQ(straddling, 3);
    Destroy(p);
    CloseFile(fd);
}

TEST(Parser, RepositionStartsAFreshSequenceAtTheGivenOffset) {
    std::vector<uint64_t> starts;
    TempFile file(Frames(50, &starts));
    const FileHandle fd = OpenForRead(file.path());
    BitstreamParser* p = Create(kStreamRingSize);
    Fill(p, fd);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(NextFrame(p), FrameReady);
    // Back to frame 2, then forward to frame 40: positions stay absolute.
    for (int target : {2, 40}) {
        Reposition(p, fd, static_cast<int64_t>(starts[target] / 8));
        EXPECT_EQ(p->bitPosition, starts[target]);
        ASSERT_EQ(Fill(p, fd), 1);
        ASSERT_EQ(NextFrame(p), FrameReady);
        EXPECT_EQ(p->lastFramePosition, starts[target]);
        EXPECT_EQ(p->framesInSequence, 1u);
        ASSERT_EQ(NextFrame(p), FrameReady);
        EXPECT_EQ(p->lastFramePosition, starts[target + 1]);
    }
    Destroy(p);
    CloseFile(fd);
}

// Bit positions are 64-bit: a frame 5 GiB into a sparse file is reported at
// its exact position.
TEST(Parser, PositionsBeyond4GiBAreExact) {
    TempFile file;
    const int fd = ::open(file.path(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const uint64_t offset = 5ull << 30;
    const auto frames = Frames(3);
    ASSERT_EQ(::pwrite(fd, frames.data(), frames.size(), static_cast<off_t>(offset)),
              static_cast<ssize_t>(frames.size()));
    ::close(fd);
    const FileHandle in = OpenForRead(file.path());
    BitstreamParser* p = Create(kMinRingSize);
    Reposition(p, in, static_cast<int64_t>(offset - 1000));
    Fill(p, in);
    int rc;
    while ((rc = NextFrame(p)) == NeedData && Fill(p, in)) {
    }
    ASSERT_EQ(rc, FrameReady);
    EXPECT_EQ(p->lastFramePosition, offset * 8);
    while ((rc = NextFrame(p)) == NeedData && Fill(p, in)) {
    }
    ASSERT_EQ(rc, FrameReady);
    EXPECT_EQ(p->lastFramePosition, (offset + 417) * 8);
    EXPECT_EQ(SeekFile(in, 0, SeekOrigin::End), static_cast<int64_t>(offset + frames.size()));
    Destroy(p);
    CloseFile(in);
}

TEST(Parser, CreateClampsTheRingSize) {
    BitstreamParser* small = Create(100);
    BitstreamParser* large = Create(65535);
    EXPECT_EQ(small->ringSize, kMinRingSize);
    EXPECT_EQ(large->ringSize, kMaxRingSize);
    EXPECT_EQ(small->writePtr, nullptr);
    EXPECT_EQ(NextFrame(small), NeedData);  // never filled
    Destroy(small);
    Destroy(large);
    Destroy(nullptr);
}

}  // namespace
}  // namespace miravel::bitstream
