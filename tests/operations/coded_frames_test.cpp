// Which frames code sound, from their side information: the length of the
// scalefactors in each form of Layer III, frames that hold scalefactors
// and nothing else, and a real encoder's pauses of digital silence found
// by the fast silence finder as the decoded one finds them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bitstream/frame_header.h"
#include "document/audio_document.h"
#include "operations/coded_frames.h"
#include "operations/decoded_loudness.h"
#include "operations/silence_finder.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/sound_files.h"

namespace miravel {
namespace {

using bitstream::FrameHeader;
using bitstream::GranuleChannelInfo;
using bitstream::Layer3SideInfo;

enum class Blocks { Long, Short, Mixed };

struct SideInfoCase {
    const char* name;
    int id;  // 1 MPEG-1, 0 MPEG-2 and 2.5
    int mode;
    int modeExtension;
    unsigned scalefacCompress;
    Blocks blocks;
    uint16_t scfsi[4];  // MPEG-1, both channels
    unsigned bitsGranule0;  // the scalefactor bits the standard gives, channel 0
    unsigned bitsGranule1;  // granule 1 (MPEG-1) or channel 1 (MPEG-2)
};

void PrintTo(const SideInfoCase& c, std::ostream* os) { *os << c.name; }

FrameHeader HeaderOf(const SideInfoCase& c) {
    FrameHeader h;
    h.id = static_cast<uint16_t>(c.id);
    h.syncBit12 = 1;
    h.layer = bitstream::kLayerIII;
    h.mode = static_cast<uint16_t>(c.mode);
    h.modeExtension = static_cast<uint16_t>(c.modeExtension);
    return h;
}

// Every granule of both channels alike, holding `part23` bits and
// `bigValues`.
Layer3SideInfo SideInfoOf(const SideInfoCase& c, uint16_t part23Granule0, uint16_t part23Granule1,
                          uint16_t bigValues = 0) {
    Layer3SideInfo si;
    for (auto& channel : si.channel) {
        for (int i = 0; i < 4; ++i) channel.scfsi[i] = c.scfsi[i];
        for (int gr = 0; gr < 2; ++gr) {
            GranuleChannelInfo& g = channel.granule[gr];
            g.scalefacCompress = static_cast<uint16_t>(c.scalefacCompress);
            g.windowSwitchingFlag = c.blocks != Blocks::Long;
            g.blockType = c.blocks != Blocks::Long ? 2 : 0;
            g.mixedBlockFlag = c.blocks == Blocks::Mixed;
            g.bigValues = bigValues;
        }
    }
    if (c.id) {
        for (auto& channel : si.channel) {
            channel.granule[0].part2_3Length = part23Granule0;
            channel.granule[1].part2_3Length = part23Granule1;
        }
    } else {
        si.channel[0].granule[0].part2_3Length = part23Granule0;
        si.channel[1].granule[0].part2_3Length = part23Granule1;
    }
    return si;
}

class SideInfoSound : public testing::TestWithParam<SideInfoCase> {};

// A frame that holds its scalefactors and nothing more codes no sound; one
// bit more, or one big value, is sound.
TEST_P(SideInfoSound, ScalefactorsAloneAreSilence) {
    const SideInfoCase& c = GetParam();
    const FrameHeader h = HeaderOf(c);
    const Layer3SideInfo exact =
        SideInfoOf(c, static_cast<uint16_t>(c.bitsGranule0), static_cast<uint16_t>(c.bitsGranule1));
    EXPECT_EQ(ScalefactorBits(h, exact, 0, 0), c.bitsGranule0);
    EXPECT_EQ(c.id ? ScalefactorBits(h, exact, 1, 0) : ScalefactorBits(h, exact, 0, 1), c.bitsGranule1);
    EXPECT_FALSE(CodesSound(h, exact));
    EXPECT_FALSE(CodesSound(h, SideInfoOf(c, 0, 0)));
    EXPECT_TRUE(CodesSound(h, SideInfoOf(c, static_cast<uint16_t>(c.bitsGranule0 + 1),
                                         static_cast<uint16_t>(c.bitsGranule1))));
    EXPECT_TRUE(CodesSound(h, SideInfoOf(c, static_cast<uint16_t>(c.bitsGranule0),
                                         static_cast<uint16_t>(c.bitsGranule1 + 1))));
    EXPECT_TRUE(CodesSound(h, SideInfoOf(c, static_cast<uint16_t>(c.bitsGranule0),
                                         static_cast<uint16_t>(c.bitsGranule1), 1)));
}

// The bit counts worked out by hand from the standard's tables.
INSTANTIATE_TEST_SUITE_P(
    Forms, SideInfoSound,
    testing::Values(
        // MPEG-1, scalefac_compress 15: slen 4 and 3.  Long blocks: 11 x 4 +
        // 10 x 3; the second granule shares bands 0-5 and 11-15.
        SideInfoCase{"mpeg1_long", 1, 1, 0, 15, Blocks::Long, {0, 0, 0, 0}, 74, 74},
        SideInfoCase{"mpeg1_long_shared_bands", 1, 1, 0, 15, Blocks::Long, {1, 0, 1, 0}, 74, 5 * 4 + 5 * 3},
        SideInfoCase{"mpeg1_all_bands_shared", 1, 0, 0, 9, Blocks::Long, {1, 1, 1, 1}, 11 * 2 + 10 * 2, 0},
        // Short blocks: 18 x 4 + 18 x 3; mixed: 17 x 4 + 18 x 3.
        SideInfoCase{"mpeg1_short", 1, 1, 0, 15, Blocks::Short, {0, 0, 0, 0}, 126, 126},
        SideInfoCase{"mpeg1_mixed", 1, 1, 0, 15, Blocks::Mixed, {0, 0, 0, 0}, 122, 122},
        // MPEG-2, scalefac_compress 100: slen 1, 1, 1, 0 over 6, 5, 5, 5 bands.
        SideInfoCase{"mpeg2_long", 0, 0, 0, 100, Blocks::Long, {}, 16, 16},
        // 450: 400 + 50, slen 2, 2, 2, 0 over 9, 9, 12, 6 short bands.
        SideInfoCase{"mpeg2_short_second_table", 0, 0, 0, 450, Blocks::Short, {}, 60, 60},
        // 510: 500 + 10, slen 3, 1 over 15, 18 mixed bands.
        SideInfoCase{"mpeg2_mixed_third_table", 0, 0, 0, 510, Blocks::Mixed, {}, 63, 63},
        // Intensity stereo: the right channel reads 100 / 2 = 50 as slen 1,
        // 2, 2 over 7, 7, 7 bands; the left one as without it.
        SideInfoCase{"mpeg2_intensity_right_channel", 0, 1, 1, 100, Blocks::Long, {}, 16, 35}),
    [](const testing::TestParamInfo<SideInfoCase>& param) { return std::string(param.param.name); });

TEST(CodedFrames, OtherLayersCodeSound) {
    FrameHeader h;
    h.id = 1;
    h.layer = bitstream::kLayerII;
    EXPECT_TRUE(CodesSound(h, Layer3SideInfo{}));
}

// Music with pauses of digital silence, as lame encodes it: the fast mode
// finds each pause the decoded peaks find, and nothing else.
TEST(CodedFrames, FastModeFindsTheEncodersPausesOfDigitalSilence) {
    test::ScratchDir dir;
    const std::string mp3 = dir.File("pauses.mp3");
    constexpr int kPauses = 15;
    ASSERT_TRUE(test::MakeMusicWithPauses(mp3, kPauses, 1.0));
    AudioDocument doc;
    ASSERT_TRUE(doc.Load(mp3));
    ASSERT_GT(doc.GetFrameCount(), 0u);
    const SilenceOptions options{-50.0f, 500};
    const std::vector<FrameRange> fast = FindSilences(doc, LevelLoudness(doc), options);
    PeaksOptions measure;
    measure.useCache = false;
    const Result<std::vector<float>> decoded = DecodedLoudness(doc, measure);
    ASSERT_TRUE(decoded.ok());
    const std::vector<FrameRange> heard = FindSilences(doc, *decoded, options);
    ASSERT_EQ(heard.size(), static_cast<size_t>(kPauses));
    ASSERT_EQ(fast.size(), heard.size());
    for (size_t i = 0; i < fast.size(); ++i) {
        SCOPED_TRACE(i);
        // The same pause within the frames the decoder's overlap carries
        // from one frame into the next.
        EXPECT_LE(std::abs(static_cast<int64_t>(fast[i].first) - heard[i].first), 2);
        EXPECT_LE(std::abs(static_cast<int64_t>(fast[i].last) - heard[i].last), 2);
    }
}

}  // namespace
}  // namespace miravel
