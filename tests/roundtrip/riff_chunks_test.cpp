// What a `--riff` save keeps of a source WAVE file besides its frames: the
// markers in 'mark' and every other chunk (LIST, fact, ...) unchanged and in
// order after it, also when the saved file is saved again.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/roundtrip/roundtrip_support.h"
#include "tests/support/riff_builder.h"
#include "tests/support/test_frames.h"

namespace miravel::roundtrip {
namespace {

using testing::RawChunk;

std::vector<uint8_t> Frames(int count) {
    std::vector<uint8_t> out;
    for (int i = 0; i < count; ++i) {
        testing::TestFrame f;
        f.gains[0][1] = 90 + i;
        f.fill = static_cast<uint8_t>(i * 13 % 0xD0);
        testing::Append(out, testing::BuildFrame(f));
    }
    return out;
}

// The bytes of a string literal, NUL bytes inside included.
template <size_t N>
std::vector<uint8_t> Bytes(const char (&text)[N]) {
    return std::vector<uint8_t>(text, text + N - 1);
}

// Checks a RIFF file written by the program: 'fmt ', 'data' holding
// `frames`, 'syn1', 'mark' holding `markers`, then `foreign` in order, each
// chunk from 'syn1' on at a multiple of 4, each foreign chunk byte for byte.
void ExpectSavedLayout(const std::string& path, const std::vector<uint8_t>& frames, const std::vector<uint8_t>& markers,
                       const std::vector<RawChunk>& foreign) {
    SCOPED_TRACE(path);
    const std::vector<uint8_t> w = ReadAll(path);
    ASSERT_GE(w.size(), 68u);
    EXPECT_EQ(LE32(w.data() + 4), w.size() - 8);
    const std::vector<ChunkSpan> chunks = WalkChunks(w);
    std::vector<std::string> ids, expectedIds{"fmt ", "data", "syn1", "mark"};
    for (const ChunkSpan& c : chunks) ids.push_back(c.id);
    for (const RawChunk& c : foreign) expectedIds.push_back(c.id);
    ASSERT_EQ(ids, expectedIds);

    EXPECT_EQ(chunks[1].size, (frames.size() + 3) / 4 * 4);
    EXPECT_TRUE(std::equal(frames.begin(), frames.end(), w.begin() + 68)) << "data chunk";
    for (size_t i = 2; i < chunks.size(); ++i) EXPECT_EQ(chunks[i].headerOffset % 4, 0u) << chunks[i].id;
    ASSERT_EQ(chunks[3].size, markers.size());
    EXPECT_TRUE(std::equal(markers.begin(), markers.end(), w.begin() + static_cast<long>(chunks[3].headerOffset + 8)))
        << "mark chunk";
    for (size_t i = 0; i < foreign.size(); ++i) {
        const ChunkSpan& c = chunks[4 + i];
        ASSERT_EQ(c.size, foreign[i].data.size()) << c.id;
        ASSERT_LE(c.headerOffset + 8 + c.size, w.size()) << c.id;
        EXPECT_TRUE(std::equal(foreign[i].data.begin(), foreign[i].data.end(),
                               w.begin() + static_cast<long>(c.headerOffset + 8)))
            << c.id << " changed";
    }
}

// A WAVE file as ffmpeg-like writers make it (format tag 0x0055, 'fact',
// a LIST before the data) with markers and more chunks after the data.
// The foreign chunks have sizes of every remainder modulo 4, so the writer
// has to put spaces before the chunk that follows some of them.
//
// The writer puts spaces after a foreign chunk whose size is not a
// multiple of 4; the reader must step over them, or saving the saved file
// copies a chunk "  id" made of spaces and the rest of the file instead of
// 'id3 ' and 'cue '.
TEST(RiffChunks, ForeignChunksComeThroughAfterMarkUnchangedAndInOrder) {
    const std::vector<uint8_t> frames = Frames(10);
    std::vector<uint8_t> markers;
    testing::Append(markers, testing::MarkerRecord(2, 0, 1, "in"));
    testing::Append(markers, testing::MarkerRecord(7, 2, 2, "chorus"));
    const std::vector<RawChunk> foreign{
        {"fact", {0x80, 0x3E, 0x00, 0x00}},
        {"LIST", Bytes("INFOISFT\x0e\x00\x00\x00Lavf60.3.100\x00\x00")},  // 26 bytes
        {"id3 ", Bytes("ID3 tag bytes")},                               // 13 bytes
        {"cue ", Bytes("cue points, twenty-three")},                    // 24 bytes
        {"bext", Bytes("broadcast")},                                    // 9 bytes, the last chunk
    };
    ASSERT_EQ(foreign[1].data.size(), 26u);
    const std::vector<uint8_t> source = testing::BuildRiff(
        "WAVE", {{"fmt ", testing::FormatChunk(0x0055, 1, 0, 30)}, foreign[0], foreign[1], {"data", frames},
                 {"mark", markers}, foreign[2], foreign[3], foreign[4]});

    ScratchDir dir;
    const std::string in = dir.File("in.wav"), first = dir.File("first.wav"), second = dir.File("second.wav");
    WriteAll(in, source);
    const RunResult r1 = Miravel({"convert", in, first, "--riff"});
    ASSERT_EQ(r1.exitStatus, 0) << Describe(r1);
    ExpectSavedLayout(first, frames, markers, foreign);

    const RunResult info = Miravel({"info", first});
    ASSERT_EQ(info.exitStatus, 0) << Describe(info);
    EXPECT_EQ(InfoField(info.out, "container"), "RIFF WAVE with index chunk");
    EXPECT_EQ(InfoField(info.out, "frames"), "10");
    EXPECT_EQ(InfoField(info.out, "markers"), "2");
    EXPECT_NE(info.out.find("frame 7  marker 2  \"chorus\""), std::string::npos) << info.out;

    // Saved again from its own index (an indexed file converts to RIFF by default).
    const RunResult r2 = Miravel({"convert", first, second});
    ASSERT_EQ(r2.exitStatus, 0) << Describe(r2);
    ExpectSavedLayout(second, frames, markers, foreign);
}

// With foreign chunks whose sizes are multiples of 4 no spaces are needed,
// and the chunks survive any number of saves.
TEST(RiffChunks, AlignedForeignChunksSurviveRepeatedSaves) {
    const std::vector<uint8_t> frames = Frames(6);
    const std::vector<uint8_t> markers = testing::MarkerRecord(1, 1, 1, "out");
    const std::vector<RawChunk> foreign{
        {"fact", {0x10, 0x20, 0x30, 0x40}},
        {"LIST", Bytes("INFOICMT\x08\x00\x00\x00" "comment.")},  // 20 bytes
    };
    ScratchDir dir;
    std::string path = dir.File("gen0.wav");
    WriteAll(path, testing::BuildRiff("WAVE", {{"fmt ", testing::FormatChunk(0x0055, 1, 0, 30)}, foreign[0],
                                               {"data", frames}, foreign[1], {"mark", markers}}));
    for (int gen = 1; gen <= 3; ++gen) {
        const std::string next = dir.File("gen" + std::to_string(gen) + ".wav");
        const RunResult r = Miravel({"convert", path, next, "--riff"});
        ASSERT_EQ(r.exitStatus, 0) << Describe(r);
        ExpectSavedLayout(next, frames, markers, foreign);
        path = next;
    }
}

}  // namespace
}  // namespace miravel::roundtrip
