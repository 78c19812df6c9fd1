// Frames after leading junk (a tag or other bytes before the first frame)
// in a raw file, as `miravel frames` lists them and `miravel convert`
// writes them.  The rule: the first frame after the junk is not taken, as
// nothing before it confirms it (it does not start where a frame ended);
// every later frame, which starts where its predecessor ended, is taken.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/roundtrip/roundtrip_support.h"
#include "tests/support/test_frames.h"

namespace miravel::roundtrip {
namespace {

struct Built {
    std::vector<uint8_t> bytes;
    std::vector<uint64_t> starts;  // bit offsets of the real frames
    std::vector<uint8_t> frames;   // the real frames back to back
};

// `junk`, then `count` distinct 417-byte frames back to back.
Built JunkThenFrames(std::vector<uint8_t> junk, int count) {
    Built b;
    b.frames = test::BuildFrameRun(
        0, count,
        [](int i) {
            test::TestFrame f;
            f.gains[0][0] = 100 + i;
            f.fill = static_cast<uint8_t>(0x21 + i * 5 % 0xB0);
            return f;
        },
        &b.starts, junk.size());
    b.bytes = std::move(junk);
    test::Append(b.bytes, b.frames);
    return b;
}

std::vector<uint64_t> Listed(const std::string& path) {
    const RunResult r = Miravel({"frames", path, "--json"});
    EXPECT_EQ(r.exitStatus, 0) << Describe(r);
    bool ok = false;
    std::vector<uint64_t> offsets;
    for (const ListedFrame& f : ParseFramesJson(r.out, ok)) offsets.push_back(f.bitOffset);
    EXPECT_TRUE(ok) << r.out;
    return offsets;
}

// 500 bytes without any sync, then 20 frames back to back: frames 2 to 20
// are listed and converted.
TEST(LeadingJunk, FirstFrameAfterJunkIsNotTakenTheRestAre) {
    const Built b = JunkThenFrames(std::vector<uint8_t>(500, 0x40), 20);
    ScratchDir dir;
    const std::string in = dir.File("in.mp3"), out = dir.File("out.mp3");
    WriteAll(in, b.bytes);
    EXPECT_EQ(Listed(in), std::vector<uint64_t>(b.starts.begin() + 1, b.starts.end()));
    const RunResult r = Miravel({"convert", in, out});
    ASSERT_EQ(r.exitStatus, 0) << Describe(r);
    EXPECT_TRUE(ReadAll(out) == std::vector<uint8_t>(b.frames.begin() + 417, b.frames.end()))
        << "the conversion is not frames 2 to 20";
}

// The junk holds a header (as lame's ID3v2 tags do, where UTF-16 text reads
// as one) whose frame length reaches into the first real frame, and the
// first real frame's last bit with the next sync reads as a Layer II header
// one bit early.  Reading on after the end of such a false frame instead of
// searching again inside it never sees the real frames it spans (the first
// five frames were lost so before the parser checked that such a frame is
// followed by frames of its kind).  Whatever becomes of the first real
// frame, every later one must be listed and converted.
TEST(LeadingJunk, FalseHeaderInTheJunkCostsNoFollowingFrame) {
    std::vector<uint8_t> junk(100, 0x40);
    const uint8_t header[4] = {0xFF, 0xFB, 0x90, 0x64};  // MPEG-1 Layer III, 128 kbit/s, 44.1 kHz: 417 bytes
    std::copy(header, header + 4, junk.begin() + 10);  // its frame spans bytes 10 to 426, into the first real frame
    std::fill(junk.begin() + 14, junk.end(), 0);
    const Built b = JunkThenFrames(junk, 20);
    ASSERT_EQ(Layer3FrameBytes(b.bytes.data() + 10), 417u);

    ScratchDir dir;
    const std::string in = dir.File("in.mp3"), out = dir.File("out.mp3");
    WriteAll(in, b.bytes);
    const std::vector<uint64_t> listed = Listed(in);
    const std::vector<uint64_t> fromSecond(b.starts.begin() + 1, b.starts.end());
    ASSERT_GE(listed.size(), fromSecond.size()) << "frames lost";
    EXPECT_EQ(std::vector<uint64_t>(listed.end() - static_cast<long>(fromSecond.size()), listed.end()), fromSecond);

    const RunResult r = Miravel({"convert", in, out});
    ASSERT_EQ(r.exitStatus, 0) << Describe(r);
    const std::vector<uint8_t> written = ReadAll(out);
    const std::vector<uint8_t> tail(b.frames.begin() + 417, b.frames.end());
    ASSERT_GE(written.size(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), written.end() - static_cast<long>(tail.size())));
}

}  // namespace
}  // namespace miravel::roundtrip
