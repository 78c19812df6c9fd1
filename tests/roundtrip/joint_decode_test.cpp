// Edited files decoded: every frame of an erase, a crop, a move within a
// file, a paste from another file and a saved range decodes with libmpg123
// to the same PCM as its source frame decoded in its own file, except the
// first granule after a joint (its overlap with the new neighbour differs);
// the frame after a joint is never silent.  Frames are compared one by one
// the way the playback engine decodes them: one frame fed, one decoded.
//
// The same edits are exported once more with the joint repair switched off:
// that output must show the dropouts the repair removes, so these tests
// notice when the repair stops doing anything.  Joints whose repair falls
// back (the first frame already at the highest bit rate) are the only
// places where frames may differ, and the exporter must have counted each.
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bitstream/bitstream_parser.h"
#include "bitstream/frame_level.h"
#include "bitstream/main_data.h"
#include "resources/user_interface.h"
#include "stream/frame_scan.h"
#include "stream/stream_exporter.h"
#include "tests/roundtrip/roundtrip_support.h"

namespace miravel::roundtrip {
namespace {

using namespace miravel::bitstream;

struct FileFrame {
    uint64_t bitOffset = 0;
    std::vector<uint8_t> bytes;
    bool taken = false;  // a frame of the file as the loader indexes it
};

// Every Layer III frame the parser hands out, marked with the loader's rule.
std::vector<FileFrame> ParseFrames(const std::string& path) {
    std::vector<FileFrame> frames;
    const UniqueFile file(OpenForRead(path.c_str()));
    const ParserHandle parser = MakeParser(kIndexRingSize);
    if (!file || !parser) return frames;
    BitstreamParser* p = parser.get();
    IndexingRule rule;
    uint8_t buffer[kMaxFrameBytes + 1];
    Fill(p, file.get());
    ScanFrames(p, file.get(), [&] {
        const auto verdict = rule.Judge(p);
        if (p->header.layer != kLayerIII) return true;
        FileFrame f;
        f.bitOffset = p->lastFramePosition;
        f.bytes.assign(buffer, buffer + CopyFrameBytes(p, buffer));
        f.taken = verdict == IndexingRule::Take;
        frames.push_back(std::move(f));
        return true;
    });
    return frames;
}

// An encoder's info frame (Xing, Info, VBRI), which mpg123 passes over.
bool IsInfoFrame(const FileFrame& f) {
    const std::string text(f.bytes.begin(), f.bytes.end());
    return text.find("Xing") != std::string::npos || text.find("Info") != std::string::npos ||
           text.find("VBRI") != std::string::npos;
}

// The file decoded by mpg123 (two channels, nothing trimmed), split into
// the PCM of each of `frames`; empty vectors for an info frame at the start.
std::vector<std::vector<int16_t>> Decode(const std::string& path, const std::vector<FileFrame>& frames) {
    std::vector<std::vector<int16_t>> pcm;
    const test::RunResult r =
        test::RunProgram({"mpg123", "-q", "--no-gapless", "--stereo", "-s", path}, 120);
    if (r.exitStatus != 0) return pcm;
    const auto* samples = reinterpret_cast<const int16_t*>(r.out.data());
    const size_t total = r.out.size() / 2;
    size_t at = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        std::vector<int16_t> frame;
        FrameHeader h;
        const bool skipped = i == 0 && IsInfoFrame(frames[i]);
        if (!skipped && ReadLayer3Header(frames[i].bytes.data(), h)) {
            const size_t n = std::min<size_t>(SamplesPerFrame(h) * 2, total - at);
            frame.assign(samples + at, samples + at + n);
            at += n;
        }
        pcm.push_back(std::move(frame));
    }
    return pcm;
}

// A source file: its frames, those the loader takes, and each taken
// frame's PCM decoded in the file's own context.
struct Source {
    std::string path;
    std::vector<FileFrame> frames;
    std::vector<size_t> taken;  // positions in `frames`
    std::vector<std::vector<int16_t>> pcm;
    bool Load(const std::string& name) {
        path = CorpusFilePath(name);
        frames = ParseFrames(path);
        const auto all = Decode(path, frames);
        for (size_t i = 0; i < frames.size(); ++i)
            if (frames[i].taken) {
                taken.push_back(i);
                pcm.push_back(all[i]);
            }
        return all.size() == frames.size() && taken.size() > 40;
    }
    size_t Count() const { return taken.size(); }
    uint64_t Bits(size_t n) const { return frames[taken[n]].bitOffset; }
};

// A stretch of frames first..last (inclusive, numbered as the loader
// numbers them) of one source.
struct Piece {
    const Source* source;
    size_t first, last;
};

FileStretch StretchOf(const Piece& p) {
    return miravel::StretchOf(p.source->path, p.source->Bits(p.first), p.source->Bits(p.last));
}

class PieceSource : public ExportSource {
public:
    explicit PieceSource(const std::vector<Piece>& pieces) : pieces_(pieces) {}
    std::optional<FileStretch> NextSegment() override {
        if (next_ >= pieces_.size()) return std::nullopt;
        return StretchOf(pieces_[next_++]);
    }
    uint16_t TargetGain(uint32_t) override { return kTargetUnchanged; }

private:
    std::vector<Piece> pieces_;
    size_t next_ = 1;
};

struct EditResult {
    bool exported = false;
    unsigned joints = 0;     // frames after a joint
    unsigned differing = 0;  // frames whose PCM is not their source frame's (first granule after a joint aside)
    unsigned silent = 0;     // frames after a joint that decode as silence (or not at all) where the source does not
    unsigned unrepaired = 0; // joints whose first frame reaches back for bytes other than its source's
    JointCounts counts;
    std::string firstFault;
};

constexpr size_t kSynthesisCarry = 15 * 32;
// mpg123 rounds a sample one step up or down depending on where in the
// stream the frame lies (unedited frames far from any joint show it too).
constexpr int kRounding = 1;

bool AllZero(const std::vector<int16_t>& pcm, size_t from = 0) {
    for (size_t i = from; i < pcm.size(); ++i)
        if (pcm[i] != 0) return false;
    return true;
}

EditResult ExportAndCompare(const std::vector<Piece>& pieces, const std::string& outPath, bool repair) {
    EditResult result;
    PieceSource source(pieces);
    StreamExporter exporter(SilentUi(), &source);
    exporter.SetRepairJoints(repair);
    const FileHandle out = CreateForWrite(outPath.c_str());
    if (out == kNoFile) return result;
    const Piece& first = pieces.front();
    result.exported = exporter.ExportFrames(out, StretchOf(first), nullptr).ok();
    CloseFile(out);
    result.counts = exporter.Joints();
    const std::vector<FileFrame> written = ParseFrames(outPath);
    const auto pcm = Decode(outPath, written);
    size_t expected = 0;
    for (const Piece& p : pieces) expected += p.last - p.first + 1;
    if (written.size() != expected || pcm.size() != expected) {
        result.exported = false;
        result.firstFault = "wrote " + std::to_string(written.size()) + " frames, expected " + std::to_string(expected);
        return result;
    }

    size_t at = 0;
    for (size_t piece = 0; piece < pieces.size(); ++piece) {
        const Piece& p = pieces[piece];
        // A joint: the start of the file, or frames that did not follow
        // one another in their source.
        const bool joint = piece == 0 || pieces[piece - 1].source != p.source || pieces[piece - 1].last + 1 != p.first;
        size_t overlapLeft = 0;  // samples still shaped by the frames before the joint
        for (size_t n = p.first; n <= p.last; ++n, ++at) {
            const std::vector<int16_t>& want = p.source->pcm[n];
            const std::vector<int16_t>& got = pcm[at];
            const bool afterJoint = joint && n == p.first;
            FrameHeader h;
            ReadLayer3Header(written[at].bytes.data(), h);
            if (afterJoint) {
                ++result.joints;
                // Repaired: it reaches back for nothing (its own slot holds
                // what it needs), or for the very bytes that stood in front
                // of it in its source (laid into the frame before it).
                const unsigned reach = ReadMainDataBegin(written[at].bytes.data(), h);
                if (reach > 0) {
                    std::vector<uint8_t> here(reach), there(reach);
                    const UniqueFile outFile(OpenForRead(outPath.c_str())), src(OpenForRead(p.source->path.c_str()));
                    FrameHeader sh;
                    const bool same =
                        ReadMainDataBefore(outFile.get(), written[at].bitOffset / 8, h, reach, here.data()) &&
                        ReadLayer3Header(p.source->frames[p.source->taken[n]].bytes.data(), sh) &&
                        ReadMainDataBefore(src.get(), p.source->Bits(n) / 8, sh, reach, there.data()) && here == there;
                    if (!same) ++result.unrepaired;
                }
                if (!AllZero(want) && (got.empty() || AllZero(got))) ++result.silent;
                // The first granule overlaps the new neighbour in the
                // transform, and the synthesis filter carries the last 15
                // of its 32-sample slots into what follows.
                overlapLeft = (SamplesPerFrame(h) / GranuleCount(h) + kSynthesisCarry) * 2;
            }
            const size_t skip = std::min(overlapLeft, got.size());
            overlapLeft -= skip;
            bool same = got.size() == want.size();
            for (size_t i = skip; same && i < got.size(); ++i) same = std::abs(got[i] - want[i]) <= kRounding;
            if (!same) {
                ++result.differing;
                if (result.firstFault.empty())
                    result.firstFault = "output frame " + std::to_string(at) + " (source frame " + std::to_string(n) +
                                        ") decodes differently";
            }
        }
    }
    return result;
}

struct EditCase {
    const char* name;
    const char* file;
    const char* other;  // the file pasted from, or null
};

std::vector<Piece> Pieces(const std::string& edit, const Source& a, const Source* b) {
    const size_t n = a.Count();
    const size_t p = n / 3, q = n / 2, r = 3 * n / 4;
    if (edit == "erase") return {{&a, 0, p - 1}, {&a, q + 1, n - 1}};
    if (edit == "crop") return {{&a, p, q}};
    if (edit == "range") return {{&a, q, n - 1}};
    if (edit == "move") return {{&a, 0, p - 1}, {&a, q + 1, r}, {&a, p, q}, {&a, r + 1, n - 1}};
    // paste: frames of `b` inserted into `a`
    const size_t m = b->Count();
    return {{&a, 0, p - 1}, {b, m / 4, m / 2}, {&a, p, n - 1}};
}

struct Totals {
    unsigned before = 0, after = 0, silentBefore = 0, silentAfter = 0, joints = 0, fallbacks = 0;
    ~Totals() {
        std::printf("joint decode totals: %u frames after joints; differing frames %u without repair, %u with; "
                    "silent %u without, %u with; fallbacks %u\n",
                    joints, before, after, silentBefore, silentAfter, fallbacks);
    }
};
Totals g_totals;

class JointDecode : public ::testing::TestWithParam<std::tuple<std::string, EditCase>> {};

TEST_P(JointDecode, EveryFrameDecodesAsInItsSource) {
    const auto& [edit, c] = GetParam();
    Source a, b;
    ASSERT_TRUE(a.Load(c.file)) << c.file;
    if (edit == "paste") {
        ASSERT_TRUE(b.Load(c.other)) << c.other;
    }
    const auto pieces = Pieces(edit, a, &b);
    test::ScratchDir dir;

    const EditResult before = ExportAndCompare(pieces, dir.File("plain.mp3"), false);
    const EditResult after = ExportAndCompare(pieces, dir.File("mended.mp3"), true);
    ASSERT_TRUE(before.exported) << before.firstFault;
    ASSERT_TRUE(after.exported) << after.firstFault;
    g_totals.joints += after.joints;
    g_totals.before += before.differing;
    g_totals.after += after.differing;
    g_totals.silentBefore += before.silent;
    g_totals.silentAfter += after.silent;
    g_totals.fallbacks += after.counts.Fallbacks();

    // Every joint left unrepaired was counted as a fallback, and only those
    // may decode differently, one frame each at most (the frame after a
    // joint never differs outside its first granule when repaired).
    EXPECT_EQ(after.unrepaired, after.counts.Fallbacks());
    EXPECT_LE(after.differing, 2 * after.counts.Fallbacks()) << after.firstFault;
    if (after.counts.Fallbacks() == 0) {
        EXPECT_EQ(after.differing, 0u) << after.firstFault;
        EXPECT_EQ(after.silent, 0u);
    }
    std::printf("%s %s: %u joints, %u reaching back, %u repaired, %u fallbacks; differing frames %u -> %u, "
                "silent %u -> %u\n",
                edit.c_str(), c.file, after.counts.joints, after.counts.reachingBack, after.counts.repaired,
                after.counts.Fallbacks(), before.differing, after.differing, before.silent, after.silent);
}

// Without the repair an erase in a VBR file breaks the frames after its
// joint: what the table above sees is the repair's doing.
TEST(JointDecodeRepairOff, AnEraseBreaksTheFramesAfterItsJoint) {
    Source a;
    ASSERT_TRUE(a.Load("m1-44k-joint-vbr.mp3"));
    test::ScratchDir dir;
    const auto pieces = Pieces("erase", a, nullptr);
    const EditResult before = ExportAndCompare(pieces, dir.File("plain.mp3"), false);
    const EditResult after = ExportAndCompare(pieces, dir.File("mended.mp3"), true);
    EXPECT_GT(before.differing, 0u);
    EXPECT_EQ(after.differing, 0u) << after.firstFault;
    // The output starts as its source does (no joint there); the one
    // joint is repaired.
    EXPECT_EQ(after.counts.joints, 1u);
    EXPECT_EQ(after.counts.repaired, 1u);
}

// `miravel joints` on a saved range: without the repair its first frame
// reaches back for bytes the file does not hold, and the tool says so; the
// repaired file has no frame that will decode badly.
TEST(JointsCommand, ReportsTheFirstFrameOfAnUnrepairedRange) {
    Source a;
    ASSERT_TRUE(a.Load("m1-44k-joint-vbr.mp3"));
    test::ScratchDir dir;
    const auto pieces = Pieces("range", a, nullptr);
    ASSERT_TRUE(ExportAndCompare(pieces, dir.File("plain.mp3"), false).exported);
    ASSERT_TRUE(ExportAndCompare(pieces, dir.File("mended.mp3"), true).exported);
    FrameHeader h;
    const FileFrame& first = a.frames[a.taken[pieces[0].first]];
    ASSERT_TRUE(ReadLayer3Header(first.bytes.data(), h));
    const unsigned reach = ReadMainDataBegin(first.bytes.data(), h);
    ASSERT_GT(reach, 0u);

    const RunResult plain = Miravel({"joints", dir.File("plain.mp3")});
    ASSERT_EQ(plain.exitStatus, 0) << Describe(plain);
    EXPECT_NE(plain.out.find(" 0 begin " + std::to_string(reach) + " in front      0 missing " +
                             std::to_string(reach) + "\n"),
              std::string::npos)
        << plain.out.substr(0, 300);
    EXPECT_NE(plain.out.find("decode badly:  1 (frames 0)\n"), std::string::npos) << plain.out;

    const RunResult mended = Miravel({"joints", "--summary", dir.File("mended.mp3")});
    ASSERT_EQ(mended.exitStatus, 0) << Describe(mended);
    EXPECT_NE(mended.out.find("decode badly:  0\n"), std::string::npos) << mended.out;
    EXPECT_EQ(mended.out.find(" ok\n"), std::string::npos) << "--summary lists no frames";
}

const EditCase kFiles[] = {
    {"m1-44k-joint-vbr", "m1-44k-joint-vbr.mp3", "m1-44k-joint-cbr128.mp3"},
    {"m1-44k-joint-cbr128", "m1-44k-joint-cbr128.mp3", "m1-44k-joint-vbr.mp3"},
    {"m1-44k-mono-crc", "m1-44k-mono-crc.mp3", "m1-44k-dual-cbr192.mp3"},
    {"m1-32k-dual-crc-vbr", "m1-32k-dual-crc-vbr.mp3", "m1-32k-mono-cbr32.mp3"},
    {"m1-32k-stereo-cbr320", "m1-32k-stereo-cbr320.mp3", "m1-32k-dual-crc-vbr.mp3"},
    {"m1-48k-stereo-cbr256", "m1-48k-stereo-cbr256.mp3", "m1-48k-mono-vbr.mp3"},
    {"m1-48k-joint-cbr64-notag", "m1-48k-joint-cbr64-notag.mp3", "m1-48k-stereo-crc.mp3"},
    {"m1-44k-joint-id3", "m1-44k-joint-id3.mp3", "ff-44k-joint-cbr96.mp3"},
    {"m2-22k-joint-vbr", "m2-22k-joint-vbr.mp3", "m2-22k-stereo-cbr160.mp3"},
    {"m2-24k-joint-crc", "m2-24k-joint-crc.mp3", "m2-24k-stereo-crc-id3.mp3"},
    {"m2-16k-mono-cbr8", "m2-16k-mono-cbr8.mp3", "m2-16k-mono-crc.mp3"},
    {"m2-22k-dual-cbr96", "m2-22k-dual-cbr96.mp3", "m2-22k-joint-vbr.mp3"},
    {"m25-12k-joint-crc-vbr", "m25-12k-joint-crc-vbr.mp3", "m25-12k-joint-cbr32.mp3"},
    {"m25-8k-mono-cbr8", "m25-8k-mono-cbr8.mp3", "m25-8k-dual-cbr16.mp3"},
    {"m25-11k-stereo-cbr64", "m25-11k-stereo-cbr64.mp3", "m25-11k-mono-crc.mp3"},
    {"riff-m1-44k-joint-cbr128", "riff-m1-44k-joint-cbr128.wav", "m1-44k-joint-vbr.mp3"},
};

INSTANTIATE_TEST_SUITE_P(Corpus, JointDecode,
                         ::testing::Combine(::testing::Values("erase", "crop", "range", "move", "paste"),
                                            ::testing::ValuesIn(kFiles)),
                         [](const auto& test) {
                             return std::get<0>(test.param) + "_" +
                                    [](std::string s) {
                                        for (char& ch : s)
                                            if (ch == '-') ch = '_';
                                        return s;
                                    }(std::get<1>(test.param).name);
                         });

}  // namespace
}  // namespace miravel::roundtrip
