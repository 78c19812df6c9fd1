// Round trips of the Layer III corpus files through `miravel convert`:
// raw to RIFF to raw, the RIFF file's index against its 'data' chunk, the
// unedited conversion against the frames the file holds, and mpg123's
// decoding of input and output.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/crosscheck/corpus_table.h"
#include "tests/roundtrip/roundtrip_support.h"

namespace miravel::roundtrip {
namespace {

using crosscheck::CorpusFile;
using crosscheck::Layer3Files;

// The frames `miravel frames --json` lists for `path`, located in `bytes`.
std::vector<FrameSpan> ListedSpans(const std::string& path, const std::vector<uint8_t>& bytes,
                                   std::vector<ListedFrame>* listed = nullptr) {
    const RunResult r = Miravel({"frames", path, "--json"});
    EXPECT_EQ(r.exitStatus, 0) << Describe(r);
    bool ok = false;
    const std::vector<ListedFrame> frames = ParseFramesJson(r.out, ok);
    EXPECT_TRUE(ok) << "not the documented JSON: " << r.out.substr(0, 300);
    std::vector<FrameSpan> spans;
    for (size_t i = 0; i < frames.size(); ++i) {
        const uint64_t bit = frames[i].bitOffset;
        EXPECT_EQ(bit % 8, 0u) << "frame " << i;
        const size_t at = static_cast<size_t>(bit / 8);
        const size_t n = at + 4 <= bytes.size() ? Layer3FrameBytes(bytes.data() + at) : 0;
        EXPECT_GT(n, 0u) << "frame " << i << " at byte " << at << " has no Layer III header";
        EXPECT_LE(at + n, bytes.size()) << "frame " << i << " runs past the end";
        if (n == 0 || at + n > bytes.size()) return {};
        spans.push_back({at, n});
    }
    if (listed) *listed = frames;
    return spans;
}

std::string Offsets(const std::vector<FrameSpan>& spans, size_t count = 4) {
    std::string s;
    for (size_t i = 0; i < spans.size() && i < count; ++i) s += std::to_string(spans[i].offset) + " ";
    return s;
}

class CorpusRoundTrip : public ::testing::TestWithParam<CorpusFile> {};

// raw (or ffmpeg's MP3-in-WAV) -> RIFF -> raw.  The RIFF file the program
// writes is checked from its bytes: chunk order and alignment, the 'data'
// chunk holding exactly the frames, and 'syn1' records that address each
// frame inside it; the tool must reopen it from that index.
TEST_P(CorpusRoundTrip, RawToRiffToRawKeepsEveryFrameByte) {
    const std::string path = crosscheck::CorpusPath(GetParam());
    const std::vector<uint8_t> in = ReadAll(path);
    ASSERT_FALSE(in.empty()) << path;
    if (GetParam().lead == crosscheck::Lead::Riff) {
        const RunResult info = Miravel({"info", path});
        ASSERT_EQ(info.exitStatus, 0) << Describe(info);
        EXPECT_EQ(InfoField(info.out, "container"), "RIFF WAVE (scanned)");
    }
    std::vector<ListedFrame> listed;
    const std::vector<FrameSpan> frames = ListedSpans(path, in, &listed);
    ASSERT_FALSE(frames.empty());
    const std::vector<uint8_t> frameBytes = Concat(in, frames);

    ScratchDir dir;
    const std::string riff = dir.File("out.wav"), back = dir.File("back.mp3");
    const RunResult toRiff = Miravel({"convert", path, riff, "--riff", "--no-tags"});
    ASSERT_EQ(toRiff.exitStatus, 0) << Describe(toRiff);
    EXPECT_EQ(toRiff.err, "");
    EXPECT_EQ(toRiff.out, std::to_string(frames.size()) + " frames written to " + riff + "\n");

    const std::vector<uint8_t> w = ReadAll(riff);
    ASSERT_GE(w.size(), 68u);
    EXPECT_EQ(std::string(w.begin(), w.begin() + 4), "RIFF");
    EXPECT_EQ(LE32(w.data() + 4), w.size() - 8);
    EXPECT_EQ(std::string(w.begin() + 8, w.begin() + 12), "WAVE");
    // The source's other chunks (ffmpeg's 'fact') follow 'mark' unchanged.
    std::vector<ChunkSpan> foreign;
    if (GetParam().lead == crosscheck::Lead::Riff)
        for (const ChunkSpan& c : WalkChunks(in))
            if (c.id != "fmt " && c.id != "data") foreign.push_back(c);
    // Between the chunks the writer puts only pad bytes and 'JUNK' fillers.
    std::vector<ChunkSpan> chunks;
    for (const ChunkSpan& c : WalkChunks(w))
        if (c.id != "JUNK") chunks.push_back(c);
    ASSERT_EQ(chunks.size(), 4 + foreign.size()) << "expected fmt, data, syn1, mark and the source's other chunks";
    const char* order[] = {"fmt ", "data", "syn1", "mark"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(chunks[i].id, order[i]);
        EXPECT_EQ(chunks[i].spacesBefore, 0u) << chunks[i].id;
    }
    for (size_t i = 0; i < foreign.size(); ++i) {
        const ChunkSpan& c = chunks[4 + i];
        EXPECT_EQ(c.id, foreign[i].id);
        EXPECT_EQ(c.headerOffset % 4, 0u) << c.id;
        ASSERT_EQ(c.size, foreign[i].size) << c.id;
        ASSERT_LE(c.headerOffset + 8 + c.size, w.size());
        EXPECT_TRUE(std::equal(w.begin() + static_cast<long>(c.headerOffset + 8),
                               w.begin() + static_cast<long>(c.headerOffset + 8 + c.size),
                               in.begin() + static_cast<long>(foreign[i].headerOffset + 8)))
            << c.id << " changed";
    }
    EXPECT_EQ(chunks[0].size, 40u);
    EXPECT_EQ(w[20] | (w[21] << 8), 0x0050);

    // 'data': the frames back to back from byte 68, and nothing else.
    EXPECT_EQ(chunks[1].headerOffset, 60u);
    const size_t dataEnd = 68 + chunks[1].size;
    ASSERT_EQ(chunks[1].size, frameBytes.size());
    ASSERT_LE(dataEnd, w.size());
    EXPECT_TRUE(std::equal(frameBytes.begin(), frameBytes.end(), w.begin() + 68)) << "data chunk differs";

    // 'syn1': one record per frame, at the frame's bit in this file.
    const ChunkSpan& syn1 = chunks[2];
    EXPECT_EQ(syn1.headerOffset % 4, 0u);
    EXPECT_EQ(chunks[3].headerOffset % 4, 0u);
    EXPECT_EQ(chunks[3].size, 0u);
    ASSERT_EQ(syn1.size, frames.size() * 24);
    size_t at = 68;
    for (size_t i = 0; i < frames.size(); ++i) {
        const uint8_t* rec = w.data() + syn1.headerOffset + 8 + i * 24;
        ASSERT_EQ(LE64(rec), uint64_t{at} * 8) << "record " << i;
        EXPECT_EQ(rec[8] | (rec[9] << 8), static_cast<int>(listed[i].level)) << "record " << i;
        at += frames[i].size;
    }

    // Reopened from the index: what it lists lies in 'data' and starts with a header.
    const RunResult info = Miravel({"info", riff});
    ASSERT_EQ(info.exitStatus, 0) << Describe(info);
    EXPECT_EQ(InfoField(info.out, "container"), "RIFF WAVE with index chunk");
    EXPECT_EQ(InfoField(info.out, "frames"), std::to_string(frames.size()));
    const std::vector<FrameSpan> reopened = ListedSpans(riff, w);
    ASSERT_EQ(reopened.size(), frames.size());
    for (size_t i = 0; i < reopened.size(); ++i) {
        ASSERT_GE(reopened[i].offset, 68u) << "frame " << i;
        ASSERT_LE(reopened[i].offset + reopened[i].size, 68 + frameBytes.size()) << "frame " << i;
        ASSERT_EQ(reopened[i].size, frames[i].size) << "frame " << i;
        EXPECT_TRUE(std::equal(w.begin() + static_cast<long>(reopened[i].offset),
                               w.begin() + static_cast<long>(reopened[i].offset + reopened[i].size),
                               in.begin() + static_cast<long>(frames[i].offset)))
            << "frame " << i;
    }

    const RunResult toRaw = Miravel({"convert", riff, back, "--raw"});
    ASSERT_EQ(toRaw.exitStatus, 0) << Describe(toRaw);
    EXPECT_TRUE(ReadAll(back) == frameBytes) << "raw file written from the RIFF file differs";
}

// The frames an unedited conversion must give back, found here from the
// bytes alone: after an ID3v2 tag or the RIFF header, each frame where the
// previous one ends, up to an ID3v1 tag or the end.  An encoder's Info/Xing
// frame counts as a frame; tags are not frames and are left out.  In a raw
// file the first frame after leading junk is not taken: it does not start
// where a frame ended, so nothing confirms it (the frames after it are
// confirmed by their predecessors); after an ID3v2 tag it is taken.  A RIFF WAVE file's frames are all taken.
struct Expected {
    std::vector<FrameSpan> frames;
    bool firstDropped = false;
    FrameSpan dropped{};
};

Expected ExpectedFrames(const std::vector<uint8_t>& in) {
    const StreamBounds bounds = FindStream(in);
    bool tiled = false;
    Expected e;
    e.frames = TileFrames(in, bounds.first, bounds.end, tiled);
    EXPECT_TRUE(tiled) << "the corpus file is not frames between its tags";
    const bool riff = in.size() >= 4 && std::equal(in.begin(), in.begin() + 4, "RIFF");
    // The frame right after an ID3v2 tag starts where the tag says the
    // frames begin, and is taken like a frame at the file's first byte.
    const bool afterId3v2 = in.size() >= 10 && std::equal(in.begin(), in.begin() + 3, "ID3");
    if (!riff && !afterId3v2 && bounds.first != 0 && !e.frames.empty()) {
        e.firstDropped = true;
        e.dropped = e.frames.front();
        e.frames.erase(e.frames.begin());
    }
    return e;
}

TEST_P(CorpusRoundTrip, UneditedConvertReproducesEveryFrame) {
    const std::string path = crosscheck::CorpusPath(GetParam());
    const std::vector<uint8_t> in = ReadAll(path);
    const Expected expected = ExpectedFrames(in);

    ScratchDir dir;
    const std::string out = dir.File("out.mp3");
    const RunResult r = Miravel({"convert", path, out, "--no-tags"});  // the frames alone
    ASSERT_EQ(r.exitStatus, 0) << Describe(r);
    const std::vector<FrameSpan> listed = ListedSpans(path, in);
    EXPECT_EQ(listed.size(), expected.frames.size())
        << "first frames listed at bytes " << Offsets(listed) << "; expected at " << Offsets(expected.frames);
    EXPECT_TRUE(ReadAll(out) == Concat(in, expected.frames)) << "output is not the file's frames back to back";
}

// mpg123 decodes the converted file to the same samples as the original
// (without the frame the conversion does not take, see above).  The default
// (gapless) decoding is used on purpose: the Info frame carries the encoder
// delay and padding that mpg123 trims, and the conversion keeps it as a
// frame when it takes it, so both files are trimmed alike; the ID3 tags and
// the RIFF header the conversion leaves out carry no audio.  A lost or
// damaged frame shows here as different samples.
TEST_P(CorpusRoundTrip, Mpg123DecodesTheOutputLikeTheInput) {
    const std::string path = crosscheck::CorpusPath(GetParam());
    const std::vector<uint8_t> in = ReadAll(path);
    const Expected expected = ExpectedFrames(in);
    ScratchDir dir;
    std::string reference = path;
    if (expected.firstDropped) {
        // The input with that first frame cut out, tags kept.
        std::vector<uint8_t> cut(in.begin(), in.begin() + static_cast<long>(expected.dropped.offset));
        cut.insert(cut.end(), in.begin() + static_cast<long>(expected.dropped.offset + expected.dropped.size), in.end());
        reference = dir.File("reference.mp3");
        WriteAll(reference, cut);
    }
    const std::string out = dir.File("out.mp3");
    const RunResult r = Miravel({"convert", path, out, "--raw"});
    ASSERT_EQ(r.exitStatus, 0) << Describe(r);
    const RunResult a = RunProgram({"mpg123", "-q", "-s", reference});
    const RunResult b = RunProgram({"mpg123", "-q", "-s", out});
    ASSERT_EQ(a.exitStatus, 0) << Describe(a);
    ASSERT_EQ(b.exitStatus, 0) << Describe(b);
    ASSERT_FALSE(a.out.empty());
    EXPECT_EQ(b.out.size(), a.out.size()) << "PCM bytes";
    EXPECT_TRUE(a.out == b.out) << "decoded samples differ";
}

// ffmpeg's MP3-in-WAV file with its 'data' size replaced by 0x7FFFFFF0, a
// size past the end of the file: sizes are cut to what the file holds, so
// the same frames are listed and converted as from the file itself.  The
// size's bytes F0 FF FF 7F run into the first frame's FF FB and read as a
// Layer II header one bit before it; a WAVE file's first frame needs no
// confirmation, so a parser that hands out that false frame and reads on
// after its end hides the real frames it spans (110 of 116 were listed so
// before the parser checked that such a frame is followed by frames of its
// kind).
TEST(CorpusRiff, DataSizePastTheEndKeepsEveryFrame) {
    const std::string path = CorpusFilePath("riff-m1-44k-joint-cbr128.wav");
    std::vector<uint8_t> bytes = ReadAll(path);
    const std::vector<ChunkSpan> chunks = WalkChunks(bytes);
    const ChunkSpan* data = FindChunk(chunks, "data");
    ASSERT_NE(data, nullptr);
    const std::vector<FrameSpan> frames = ListedSpans(path, bytes);
    ASSERT_FALSE(frames.empty());
    const uint8_t size[4] = {0xF0, 0xFF, 0xFF, 0x7F};
    std::copy(size, size + 4, bytes.begin() + static_cast<long>(data->headerOffset + 4));

    ScratchDir dir;
    const std::string patched = dir.File("past-end.wav"), out = dir.File("out.mp3");
    WriteAll(patched, bytes);
    const std::vector<FrameSpan> listed = ListedSpans(patched, bytes);
    EXPECT_EQ(listed.size(), frames.size()) << "first frames listed at bytes " << Offsets(listed) << "; in the file at "
                                            << Offsets(frames);
    const RunResult r = Miravel({"convert", patched, out});
    ASSERT_EQ(r.exitStatus, 0) << Describe(r);
    EXPECT_TRUE(ReadAll(out) == Concat(bytes, frames)) << "output is not the file's frames";
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusRoundTrip, ::testing::ValuesIn(Layer3Files()), crosscheck::CorpusParamName());

}  // namespace
}  // namespace miravel::roundtrip
