// The parser's frames against what ffprobe and mpg123 find in the same
// files, over the whole generated corpus.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "bitstream/bitstream_parser.h"
#include "bitstream/frame_header.h"
#include "bitstream/read_ahead.h"
#include "stream/frame_scan.h"
#include "corpus_table.h"
#include "crosscheck_support.h"

namespace miravel::crosscheck {
namespace {

using namespace miravel::bitstream;

TEST(CorpusTable, ListsExactlyTheGeneratedFiles) {
    std::set<std::string> listed;
    for (const CorpusFile& f : kCorpus) listed.insert(f.name);
    std::set<std::string> found;
    DIR* d = opendir(MIRAVEL_CORPUS_DIR);
    ASSERT_NE(d, nullptr) << "no corpus at " << MIRAVEL_CORPUS_DIR;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.empty() || name[0] == '.' || name.rfind("long-", 0) == 0) continue;  // hidden, benchmark files
        found.insert(name);
    }
    closedir(d);
    EXPECT_EQ(found, listed);
}

class CorpusFrames : public ::testing::TestWithParam<CorpusFile> {};

// Where the first frame must start and the last one end, from the file's own
// container structure.
struct Span {
    size_t first = 0;
    size_t end = 0;
};

Span StreamSpan(const CorpusFile& f, const std::vector<uint8_t>& data) {
    Span s{0, data.size()};
    if (f.lead == Lead::Id3v2) {
        s.first = Id3v2Size(data);
        EXPECT_GT(s.first, 0u) << "no ID3v2 tag";
    }
    if (f.lead == Lead::Riff) {
        const RiffData riff = FindRiffData(data);
        EXPECT_TRUE(riff.found) << "no RIFF data chunk";
        EXPECT_EQ(riff.formatTag, 0x0055) << "not an MPEG Layer III RIFF file";
        s.first = riff.offset;
        s.end = riff.offset + riff.size;
    }
    if (f.id3v1) {
        EXPECT_GE(data.size(), 128u);
        EXPECT_EQ(std::string(data.end() - 128, data.end() - 125), "TAG") << "no ID3v1 tag";
        s.end -= 128;
    }
    return s;
}

// The parser's frames against ffprobe's audio packets.  Two differences are
// expected and accounted for exactly:
//  - The parser searches bit by bit and knows nothing of tags, so inside an
//    ID3v2 tag it hands out "frames" wherever tag bytes look like a header
//    (lame's UTF-16 text frames start with the byte-order mark FF FE, which
//    reads as a sync at several bit offsets).  None of them is confirmed by
//    a following frame, so a caller that drops unconfirmed frames drops
//    them; every frame dropped that way must start inside the leading tag.
//  - An encoder's Info/Xing frame is a well-formed Layer III frame (silent
//    side information, a tag in its main data): the parser hands it out like
//    any other, while ffprobe's demuxer reads it as stream metadata and lists
//    no packet for it.
// What remains must tile the stream exactly: the first frame starts right
// after any leading tag or RIFF header, each starts where the previous one
// ended, and the last ends at the ID3v1 tag or the end of the data.
TEST_P(CorpusFrames, LayoutMatchesFfprobePackets) {
    const CorpusFile& f = GetParam();
    const std::string path = CorpusPath(f);
    const std::vector<uint8_t> data = ReadAll(path);
    const std::vector<WalkedFrame> all = CollectFrames(path);
    const std::vector<WalkedFrame> frames = StandingFrames(all);
    const std::vector<Packet> packets = FfprobePackets(path);
    ASSERT_FALSE(frames.empty());
    ASSERT_FALSE(packets.empty());
    const Span span = StreamSpan(f, data);

    size_t dropped = 0;
    for (const WalkedFrame& w : all) {
        if (w.bitOffset < frames.front().bitOffset) {
            ++dropped;
            EXPECT_LT(w.bitOffset, span.first * 8u) << "unconfirmed frame at bit " << w.bitOffset << " outside the tag";
            EXPECT_EQ(w.confirmedFrames, 0u);
        }
    }
    EXPECT_EQ(all.size(), frames.size() + dropped) << "frames dropped after the first standing frame";
    if (f.lead == Lead::None) {
        EXPECT_EQ(dropped, 0u);
    }

    const bool firstIsInfo = frames[0].header.layer == kLayerIII && IsInfoFrame(frames[0].bytes);
    EXPECT_EQ(firstIsInfo, f.infoFrame);
    for (size_t i = 1; i < frames.size(); ++i)
        EXPECT_FALSE(frames[i].header.layer == kLayerIII && IsInfoFrame(frames[i].bytes)) << "frame " << i;
    const size_t skip = firstIsInfo ? 1 : 0;

    ASSERT_EQ(frames.size() - skip, packets.size());
    for (size_t i = 0; i < packets.size(); ++i) {
        const WalkedFrame& w = frames[i + skip];
        EXPECT_EQ(w.bitOffset % 8, 0u) << "frame " << i + skip;
        EXPECT_EQ(w.bitOffset / 8, packets[i].pos) << "frame " << i + skip;
        EXPECT_EQ(w.frameBits / 8u, packets[i].size) << "frame " << i + skip;
    }

    uint64_t expected = span.first * 8u;
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].bitOffset, expected) << "frame " << i;
        expected = frames[i].bitOffset + frames[i].frameBits;
        // Only the first frame of a file that starts with a tag or a RIFF
        // header goes unconfirmed.
        EXPECT_EQ(frames[i].confirmedFrames > 0, i > 0 || span.first == 0) << "frame " << i;
        // What CopyFrameBytes gives is what the file holds there.
        EXPECT_EQ(frames[i].bytes.size(), frames[i].frameBits / 8u) << "frame " << i;
        ASSERT_LE(frames[i].bitOffset / 8 + frames[i].bytes.size(), data.size()) << "frame " << i;
        EXPECT_TRUE(std::equal(frames[i].bytes.begin(), frames[i].bytes.end(), data.begin() + frames[i].bitOffset / 8))
            << "frame " << i;
    }
    EXPECT_EQ(expected, span.end * 8u);
}

// The header fields the parser decodes agree with the encoder arguments and
// with ffprobe's view of the stream.
TEST_P(CorpusFrames, HeadersMatchEncoding) {
    const CorpusFile& f = GetParam();
    const std::string path = CorpusPath(f);
    const std::vector<WalkedFrame> frames = StandingFrames(CollectFrames(path));
    ASSERT_FALSE(frames.empty());

    std::set<int> bitrates;
    for (size_t i = 0; i < frames.size(); ++i) {
        const FrameHeader& h = frames[i].header;
        EXPECT_EQ(h.layer, f.layer) << "frame " << i;
        EXPECT_EQ(VersionCode(h), f.version) << "frame " << i;
        EXPECT_EQ(SamplingRateHz(h), f.sampleRate) << "frame " << i;
        const bool info = i == 0 && f.infoFrame;
        // ffmpeg's muxer writes its Info frame in stereo mode whatever the
        // audio frames use; lame's Info frame has the audio's mode.
        if (!info || !WrittenByFfmpegMuxer(f)) {
            EXPECT_EQ(h.mode, f.mode) << "frame " << i;
        }
        EXPECT_EQ(h.protectionBit == 0, f.crc) << "frame " << i;
        if (f.crc) {
            EXPECT_EQ(h.crc, StoredCrc(frames[i].bytes.data())) << "frame " << i;
        }
        EXPECT_EQ(h.headerBits, f.crc ? 48 : 32) << "frame " << i;
        if (info) continue;
        if (f.kbps) {
            EXPECT_EQ(BitrateKbps(h), std::optional<unsigned>(f.kbps)) << "frame " << i;
        }
        bitrates.insert(BitrateKbps(h) ? static_cast<int>(*BitrateKbps(h)) : -1);
    }
    if (f.kbps == 0) {
        EXPECT_GT(bitrates.size(), 1u) << "a VBR file with one bit rate";
    }

    const StreamInfo s = FfprobeStream(path);
    EXPECT_EQ(s.codec, f.layer == kLayerIII ? "mp3" : "mp2");
    EXPECT_EQ(s.sampleRate, f.sampleRate);
    EXPECT_EQ(s.channels, f.mode == 3 ? 1u : 2u);
}

// The ring size decides where frames wrap around the ring's end (side
// information copied to the linear buffer, frames copied out in two pieces);
// it must not change what is handed out.  Nor may reading only the gains of
// the side information (as indexing and export do) change the gains read.
TEST_P(CorpusFrames, SameFramesWithAnyRingSize) {
    const std::string path = CorpusPath(GetParam());
    const std::vector<WalkedFrame> reference = CollectFrames(path, kMaxRingSize);
    ASSERT_FALSE(reference.empty());
    struct Walk {
        uint16_t ringSize;
        bool gainsOnly;
    };
    for (const Walk w : {Walk{kMinRingSize, false}, Walk{8011, false}, Walk{9001, false}, Walk{kIndexRingSize, false},
                         Walk{33331, false}, Walk{kMinRingSize, true}, Walk{kIndexRingSize, true}}) {
        const uint16_t ringSize = w.ringSize;
        const std::vector<WalkedFrame> frames = CollectFrames(path, ringSize, w.gainsOnly);
        ASSERT_EQ(frames.size(), reference.size()) << "ring " << ringSize;
        for (size_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE(::testing::Message() << "ring " << ringSize << (w.gainsOnly ? ", gains only" : "")
                                              << ", frame " << i);
            EXPECT_EQ(frames[i].bitOffset, reference[i].bitOffset);
            EXPECT_EQ(frames[i].frameBits, reference[i].frameBits);
            EXPECT_EQ(frames[i].bytes, reference[i].bytes);
            EXPECT_EQ(frames[i].header.crc, reference[i].header.crc);
            if (frames[i].header.layer != kLayerIII) continue;
            const Layer3SideInfo& a = frames[i].sideInfo;
            const Layer3SideInfo& b = reference[i].sideInfo;
            EXPECT_EQ(a.mainDataBegin, b.mainDataBegin);
            for (unsigned ch = 0; ch < 2; ++ch)
                for (unsigned gr = 0; gr < 2; ++gr) {
                    EXPECT_EQ(a.channel[ch].granule[gr].globalGain, b.channel[ch].granule[gr].globalGain);
                    if (!w.gainsOnly) {
                        EXPECT_EQ(a.channel[ch].granule[gr].part2_3Length, b.channel[ch].granule[gr].part2_3Length);
                    }
                }
        }
    }
}

// A scan of a long file reads it on a second thread (ScanFrames with a
// ReadAheadFile); the frames and gains must be those of direct reads.
TEST(LongFileScan, ReadingAheadChangesNoFrame) {
    const std::vector<uint8_t> one = ReadAll(std::string(MIRAVEL_CORPUS_DIR) + "/m1-32k-stereo-cbr320.mp3");
    ASSERT_FALSE(one.empty());
    std::vector<uint8_t> many;
    while (many.size() < static_cast<size_t>(ReadAheadFile::kWorthwhileBytes) + 3 * ReadAheadFile::kBlockBytes / 2)
        many.insert(many.end(), one.begin(), one.end());
    const ScratchDir dir;
    const std::string path = dir.File("long.mp3");
    WriteAll(path, many);

    for (const uint16_t ringSize : {kMinRingSize, kIndexRingSize}) {
        SCOPED_TRACE(::testing::Message() << "ring " << ringSize);
        const std::vector<WalkedFrame> direct = CollectFrames(path, ringSize, /*gainsOnly=*/true);
        ASSERT_GT(direct.size(), 1000u);
        const FileHandle file = OpenForRead(path.c_str());
        ASSERT_NE(file, kNoFile);
        BitstreamParser* p = Create(ringSize);
        ASSERT_NE(p, nullptr);
        p->gainsOnly = true;
        Fill(p, file);
        size_t i = 0, mismatches = 0;
        EXPECT_TRUE(ScanFrames(p, file, [&] {
            if (i >= direct.size()) {
                ++i;
                return true;
            }
            const WalkedFrame& d = direct[i++];
            bool same = d.bitOffset == p->lastFramePosition && d.frameBits == p->header.frameBits;
            for (unsigned ch = 0; ch < 2; ++ch)
                for (unsigned gr = 0; gr < 2; ++gr)
                    same = same && d.sideInfo.channel[ch].granule[gr].globalGain ==
                                       p->sideInfo.channel[ch].granule[gr].globalGain;
            uint8_t bytes[2 * kMaxFrameBytes + 16];
            const unsigned n = CopyFrameBytes(p, bytes);
            same = same && d.bytes.size() == n && std::equal(d.bytes.begin(), d.bytes.end(), bytes);
            mismatches += !same;
            return true;
        }));
        Destroy(p);
        CloseFile(file);
        EXPECT_EQ(i, direct.size());
        EXPECT_EQ(mismatches, 0u);
    }
}

// mpg123 decodes as many frames as the parser hands out (less the Info frame,
// which it reads as metadata), and does so without complaint.
TEST_P(CorpusFrames, FrameCountMatchesMpg123) {
    const CorpusFile& f = GetParam();
    const std::string path = CorpusPath(f);
    const std::vector<WalkedFrame> frames = StandingFrames(CollectFrames(path));
    ASSERT_FALSE(frames.empty());
    const Decoded d = Mpg123Decode(path, /*gapless=*/false);
    EXPECT_EQ(d.exitStatus, 0);
    EXPECT_TRUE(d.faults.empty()) << ::testing::PrintToString(d.faults);
    const size_t perFrame = SamplesPerFrame(frames.back().header) * (f.mode == 3 ? 1u : 2u);
    ASSERT_GT(perFrame, 0u);
    EXPECT_EQ(d.pcm.size() % perFrame, 0u);
    EXPECT_EQ(d.pcm.size() / perFrame, frames.size() - (f.infoFrame ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusFrames, ::testing::ValuesIn(kCorpus), CorpusParamName());

}  // namespace
}  // namespace miravel::crosscheck
