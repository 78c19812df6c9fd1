// The frame level and gain rewrite on real files: frames are rewritten the
// way export does it (ApplyTargetGain on copies of the header and side
// information right after NextFrame hands a frame out, WriteGlobalGains when
// that changed something, RenewCrc always, then CopyFrameBytes), and the
// result is judged by ffmpeg's CRC check, mpg123's decoder, an independent
// CRC and a second walk with the parser.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bitstream/bitstream_parser.h"
#include "bitstream/frame_header.h"
#include "bitstream/frame_level.h"
#include "corpus_table.h"
#include "crosscheck_support.h"

namespace miravel::crosscheck {
namespace {

using namespace miravel::bitstream;

struct RewrittenFrame {
    uint64_t sourceBitOffset = 0;
    FrameHeader header;            // as handed out
    Layer3SideInfo sourceSideInfo;  // as handed out
    Layer3SideInfo sideInfo;        // after ApplyTargetGain
    unsigned sourceLevel = 0;
    GainChange change;
    std::vector<uint8_t> bytes;  // what CopyFrameBytes gave after the rewrite
};

// Target level for frame `index` (counting the frames rewritten) whose level is `level`.
using TargetRule = std::function<uint16_t(size_t index, unsigned level)>;

// Rewrites every standing frame of `path` (see StandingFrames; the false
// frames a leading tag produces are left out, as a caller drops them) and
// returns the frames in order.
std::vector<RewrittenFrame> Rewrite(const std::string& path, uint16_t ringSize, const TargetRule& rule) {
    std::set<uint64_t> standing;
    for (const WalkedFrame& w : StandingFrames(CollectFrames(path))) standing.insert(w.bitOffset);
    std::vector<RewrittenFrame> out;
    WalkFile(path, ringSize, [&](BitstreamParser& p) {
        if (!standing.count(p.lastFramePosition)) return;
        RewrittenFrame r;
        r.sourceBitOffset = p.lastFramePosition;
        r.header = p.header;
        EXPECT_EQ(p.header.layer, kLayerIII);
        r.sourceSideInfo = p.sideInfo;
        r.sideInfo = p.sideInfo;
        FrameHeader h = p.header;
        r.sourceLevel = FrameLevel(h, r.sideInfo);
        r.change = ApplyTargetGain(h, r.sideInfo, rule(out.size(), r.sourceLevel));
        if (r.change.changed) WriteGlobalGains(p.frameStartReader, h, r.sideInfo);
        RenewCrc(p.frameStartReader, h);
        uint8_t buf[2 * kCopyBound + 16];
        const unsigned n = CopyFrameBytes(&p, buf);
        EXPECT_LE(n, kCopyBound);
        r.bytes.assign(buf, buf + std::min<size_t>(n, sizeof buf));
        out.push_back(std::move(r));
    });
    return out;
}

std::vector<uint8_t> Concatenate(const std::vector<RewrittenFrame>& frames) {
    std::vector<uint8_t> all;
    for (const RewrittenFrame& r : frames) all.insert(all.end(), r.bytes.begin(), r.bytes.end());
    return all;
}

// Compares every side-information field of the granules and channels the
// header uses.
void ExpectSameSideInfo(const FrameHeader& h, const Layer3SideInfo& a, const Layer3SideInfo& b) {
    EXPECT_EQ(a.mainDataBegin, b.mainDataBegin);
    EXPECT_EQ(a.privateBits, b.privateBits);
    for (unsigned ch = 0; ch < ChannelCount(h); ++ch) {
        for (unsigned band = 0; band < 4; ++band) EXPECT_EQ(a.channel[ch].scfsi[band], b.channel[ch].scfsi[band]);
        for (unsigned gr = 0; gr < GranuleCount(h); ++gr) {
            SCOPED_TRACE(::testing::Message() << "granule " << gr << ", channel " << ch);
            const GranuleChannelInfo& x = a.channel[ch].granule[gr];
            const GranuleChannelInfo& y = b.channel[ch].granule[gr];
            EXPECT_EQ(x.part2_3Length, y.part2_3Length);
            EXPECT_EQ(x.bigValues, y.bigValues);
            EXPECT_EQ(x.globalGain, y.globalGain);
            EXPECT_EQ(x.scalefacCompress, y.scalefacCompress);
            EXPECT_EQ(x.windowSwitchingFlag, y.windowSwitchingFlag);
            EXPECT_EQ(x.blockType, y.blockType);
            EXPECT_EQ(x.mixedBlockFlag, y.mixedBlockFlag);
            for (unsigned i = 0; i < 3; ++i) {
                EXPECT_EQ(x.tableSelect[i], y.tableSelect[i]);
                EXPECT_EQ(x.subblockGain[i], y.subblockGain[i]);
            }
            EXPECT_EQ(x.region0Count, y.region0Count);
            EXPECT_EQ(x.region1Count, y.region1Count);
            EXPECT_EQ(x.preflag, y.preflag);
            EXPECT_EQ(x.scalefacScale, y.scalefacScale);
            EXPECT_EQ(x.count1TableSelect, y.count1TableSelect);
        }
    }
}

class GainRewrite : public ::testing::TestWithParam<CorpusFile> {};

// With the target "unchanged" nothing moves, RenewCrc included: the frames
// come out byte for byte as the file holds them, with the smallest ring
// (most wraps) and the largest.
TEST_P(GainRewrite, UnchangedTargetKeepsEveryByte) {
    const std::string path = CorpusPath(GetParam());
    const std::vector<uint8_t> data = ReadAll(path);
    for (const uint16_t ringSize : {kMinRingSize, kMaxRingSize}) {
        SCOPED_TRACE(::testing::Message() << "ring " << ringSize);
        const std::vector<RewrittenFrame> frames =
            Rewrite(path, ringSize, [](size_t, unsigned) { return kTargetUnchanged; });
        ASSERT_FALSE(frames.empty());
        for (size_t i = 0; i < frames.size(); ++i) {
            const RewrittenFrame& r = frames[i];
            EXPECT_FALSE(r.change.changed) << "frame " << i;
            EXPECT_EQ(r.change.level, r.sourceLevel) << "frame " << i;
            const size_t at = r.sourceBitOffset / 8;
            ASSERT_LE(at + r.bytes.size(), data.size());
            EXPECT_TRUE(std::equal(r.bytes.begin(), r.bytes.end(), data.begin() + at)) << "frame " << i;
        }
    }
}

// A mix of targets: down by 10 steps, up by 5, all the way to 0, "unchanged"
// and the frame's own level.  The rewritten stream must pass ffmpeg's CRC
// check and an independent CRC, decode in mpg123 to exactly as many samples
// as the original without a complaint, and read back through the parser
// with the new levels and every other field as it was.
TEST_P(GainRewrite, MixedTargetsKeepStreamValid) {
    const CorpusFile& f = GetParam();
    const std::string path = CorpusPath(f);
    const TargetRule rule = [](size_t index, unsigned level) -> uint16_t {
        switch (index % 5) {
            case 0: return static_cast<uint16_t>(level >= 10 ? level - 10 : 0);
            case 1: return static_cast<uint16_t>(std::min(level + 5, 255u));
            case 2: return 0;
            case 3: return kTargetUnchanged;
            default: return static_cast<uint16_t>(level);
        }
    };
    const std::vector<RewrittenFrame> frames = Rewrite(path, kMinRingSize, rule);
    ASSERT_FALSE(frames.empty());
    // Another ring size, other wrap points: the same bytes.
    EXPECT_EQ(Concatenate(Rewrite(path, 9001, rule)), Concatenate(frames));

    size_t changed = 0;
    for (const RewrittenFrame& r : frames) changed += r.change.changed;
    EXPECT_GT(changed, frames.size() / 4) << "the rule should change many frames";

    ScratchDir scratch;
    const std::string outPath = scratch.File("rewritten.mp3");
    WriteAll(outPath, Concatenate(frames));

    // The parser reads back the new levels; nothing else changed.
    const std::vector<WalkedFrame> reread = CollectFrames(outPath);
    ASSERT_EQ(reread.size(), frames.size());
    uint64_t at = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "frame " << i);
        const RewrittenFrame& r = frames[i];
        const WalkedFrame& w = reread[i];
        EXPECT_EQ(w.bitOffset, at);
        at += w.frameBits;
        EXPECT_GT(w.confirmedFrames, 0u);
        const unsigned expectedLevel = r.change.changed ? r.change.level : r.sourceLevel;
        EXPECT_EQ(FrameLevel(w.header, w.sideInfo), expectedLevel);
        ExpectSameSideInfo(r.header, w.sideInfo, r.sideInfo);
        ASSERT_EQ(w.bytes.size(), r.bytes.size());
        EXPECT_TRUE(std::equal(w.bytes.begin(), w.bytes.begin() + 4, r.bytes.begin())) << "header bytes";
        const size_t mainData = r.header.headerBits / 8u + SideInfoBytes(w.bytes.data());
        EXPECT_TRUE(std::equal(w.bytes.begin() + mainData, w.bytes.end(), r.bytes.begin() + mainData))
            << "main data";
        if (f.crc) {
            EXPECT_EQ(StoredCrc(w.bytes.data()), ExpectedLayer3Crc(w.bytes.data()));
            EXPECT_EQ(w.header.crc, StoredCrc(w.bytes.data()));
        }
    }

    const CrcCheck check = FfmpegCrcCheck(outPath);
    EXPECT_EQ(check.exitStatus, 0) << check.err;
    EXPECT_EQ(check.err, "");

    const size_t frameSamples = SamplesPerFrame(frames.back().header) * ChannelCount(frames.back().header);
    for (const bool gapless : {false, true}) {
        SCOPED_TRACE(gapless ? "gapless" : "every sample");
        const Decoded before = Mpg123Decode(path, gapless);
        const Decoded after = Mpg123Decode(outPath, gapless);
        EXPECT_EQ(after.exitStatus, 0);
        EXPECT_TRUE(after.faults.empty()) << ::testing::PrintToString(after.faults);
        EXPECT_EQ(after.pcm.size(), before.pcm.size());
        if (!gapless) {
            EXPECT_EQ(after.pcm.size(), (frames.size() - (f.infoFrame ? 1 : 0)) * frameSamples);
        }
    }
}

// Every level lowered by 8 steps of 1.5 dB scales the decoded audio by
// exactly 2^-2, so each sample mpg123 decodes from the rewritten file is a
// quarter of the original's, to within the rounding of both to 16 bits
// (0.5 + 0.125).  A gain written to the wrong bits, or into the wrong
// granule or channel, shows up here.
TEST_P(GainRewrite, UniformCutScalesDecodedAudio) {
    const std::string path = CorpusPath(GetParam());
    constexpr unsigned kSteps = 8;
    constexpr double kFactor = 0.25;  // 2^(-8/4)
    const std::vector<RewrittenFrame> frames = Rewrite(path, kMinRingSize, [](size_t, unsigned level) {
        return static_cast<uint16_t>(level >= kSteps ? level - kSteps : 0);
    });
    ASSERT_FALSE(frames.empty());
    ScratchDir scratch;
    const std::string outPath = scratch.File("quieter.mp3");
    WriteAll(outPath, Concatenate(frames));

    const Decoded before = Mpg123Decode(path, false);
    const Decoded after = Mpg123Decode(outPath, false);
    ASSERT_EQ(after.pcm.size(), before.pcm.size());
    EXPECT_TRUE(after.faults.empty()) << ::testing::PrintToString(after.faults);
    size_t compared = 0, off = 0, firstOff = 0;
    double energy = 0;
    for (size_t i = 0; i < before.pcm.size(); ++i) {
        if (before.pcm[i] == 32767 || before.pcm[i] == -32768) continue;  // clipped: the true value is unknown
        ++compared;
        const double expected = kFactor * before.pcm[i];
        energy += expected * expected;
        if (std::fabs(after.pcm[i] - expected) > 0.625 && off++ == 0) firstOff = i;
    }
    EXPECT_EQ(off, 0u) << "first at sample " << firstOff << ": " << after.pcm[firstOff] << " for "
                       << before.pcm[firstOff];
    EXPECT_GT(compared, before.pcm.size() / 2);
    EXPECT_GT(energy / static_cast<double>(compared), 1000.0) << "too quiet to show anything";
}

INSTANTIATE_TEST_SUITE_P(Corpus, GainRewrite, ::testing::ValuesIn(Layer3Files(false)), CorpusParamName());

class ProtectedFrames : public ::testing::TestWithParam<CorpusFile> {};

// The CRC checkers used above must themselves be right: they accept every
// frame as the encoder wrote it (as does the module's ComputeCrc), and they
// reject a frame whose CRC field, or whose last side-information byte (the
// far end of what the CRC covers), was changed without renewing the CRC.
TEST_P(ProtectedFrames, CrcCheckersAgreeWithEncoderAndCatchDamage) {
    const std::string path = CorpusPath(GetParam());
    std::map<uint64_t, uint16_t> moduleCrc;
    WalkFile(path, kIndexRingSize, [&](BitstreamParser& p) {
        moduleCrc[p.lastFramePosition] = ComputeCrc(p.frameStartReader, p.header);
    });
    const std::vector<WalkedFrame> standing = StandingFrames(CollectFrames(path));
    ASSERT_GT(standing.size(), 8u);
    for (const WalkedFrame& w : standing) {
        SCOPED_TRACE(::testing::Message() << "frame at byte " << w.bitOffset / 8);
        const uint8_t* b = w.bytes.data();
        EXPECT_EQ(ExpectedLayer3Crc(b), StoredCrc(b));
        EXPECT_EQ(moduleCrc.at(w.bitOffset), StoredCrc(b));
    }

    const CrcCheck original = FfmpegCrcCheck(path);
    EXPECT_EQ(original.exitStatus, 0) << original.err;

    const std::vector<uint8_t> data = ReadAll(path);
    const WalkedFrame& victim = standing[standing.size() / 2];
    const size_t at = victim.bitOffset / 8;
    ScratchDir scratch;
    struct Damage {
        const char* what;
        size_t byte;
    };
    for (const Damage& d : {Damage{"CRC field", at + 5}, Damage{"last side-information byte",
                                                                at + 5 + SideInfoBytes(victim.bytes.data())}}) {
        SCOPED_TRACE(d.what);
        std::vector<uint8_t> broken = data;
        broken[d.byte] ^= 0x01;
        EXPECT_NE(ExpectedLayer3Crc(broken.data() + at), StoredCrc(broken.data() + at));
        const std::string brokenPath = scratch.File("broken.mp3");
        WriteAll(brokenPath, broken);
        const CrcCheck check = FfmpegCrcCheck(brokenPath);
        EXPECT_NE(check.exitStatus, 0);
        EXPECT_NE(check.err.find("CRC mismatch"), std::string::npos) << check.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, ProtectedFrames, ::testing::ValuesIn(Layer3Files(true)), CorpusParamName());

}  // namespace
}  // namespace miravel::crosscheck
