// What a `--riff` save keeps of a source WAVE file besides its frames: the
// markers in 'mark' and every other chunk (LIST, fact, ...) unchanged and in
// order after it, also when the saved file is saved again.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/roundtrip/roundtrip_support.h"
#include "tests/support/riff_builder.h"
#include "tests/support/riff_walk.h"
#include "tests/support/test_frames.h"

namespace miravel::roundtrip {
namespace {

using test::RawChunk;

std::vector<uint8_t> Frames(int count) {
    return test::BuildFrameRun(0, count, [](int i) {
        test::TestFrame f;
        f.gains[0][1] = 90 + i;
        f.fill = static_cast<uint8_t>(i * 13 % 0xD0);
        return f;
    });
}

// The bytes of a string literal, NUL bytes inside included.
template <size_t N>
std::vector<uint8_t> Bytes(const char (&text)[N]) {
    return std::vector<uint8_t>(text, text + N - 1);
}

// Checks a RIFF file written by the program: 'fmt ', 'data' holding
// exactly `frames`, 'syn1', 'mark' holding `markers`, then `foreign` in
// order, with nothing but 'JUNK' fillers between them; a plain RIFF walk
// (sizes and pad bytes) reaches every chunk and ends at the end of the file,
// each chunk from 'syn1' on at a multiple of 4, each foreign chunk byte for
// byte.
void ExpectSavedLayout(const std::string& path, const std::vector<uint8_t>& frames, const std::vector<uint8_t>& markers,
                       const std::vector<RawChunk>& foreign) {
    SCOPED_TRACE(path);
    const std::vector<uint8_t> w = ReadAll(path);
    const test::RiffWalk walk = test::WalkRiff(w);
    ASSERT_EQ(walk.fault, "");
    std::vector<std::string> expectedIds{"fmt ", "data", "syn1", "mark"};
    for (const RawChunk& c : foreign) expectedIds.push_back(c.id);
    ASSERT_EQ(walk.Ids(), expectedIds);

    const test::WalkedChunk* data = walk.Find("data");
    EXPECT_EQ(data->headerOffset + 8, 68u);
    EXPECT_EQ(data->size, frames.size());
    EXPECT_TRUE(std::equal(frames.begin(), frames.end(), w.begin() + 68)) << "data chunk";
    for (const test::WalkedChunk& c : walk.chunks) {
        if (c.id != "JUNK" && c.headerOffset > data->headerOffset) {
            EXPECT_EQ(c.headerOffset % 4, 0u) << c.id;
        }
    }
    const test::WalkedChunk* mark = walk.Find("mark");
    ASSERT_EQ(mark->size, markers.size());
    EXPECT_TRUE(std::equal(markers.begin(), markers.end(), w.begin() + static_cast<long>(mark->headerOffset + 8)))
        << "mark chunk";
    size_t next = 0;
    for (const test::WalkedChunk& c : walk.chunks) {
        if (c.headerOffset <= mark->headerOffset || c.id == "JUNK") continue;
        ASSERT_LT(next, foreign.size());
        ASSERT_EQ(c.size, foreign[next].data.size()) << c.id;
        EXPECT_TRUE(std::equal(foreign[next].data.begin(), foreign[next].data.end(),
                               w.begin() + static_cast<long>(c.headerOffset + 8)))
            << c.id << " changed";
        ++next;
    }
}

// A WAVE file as ffmpeg-like writers make it (format tag 0x0055, 'fact',
// a LIST before the data) with markers and more chunks after the data.
// The foreign chunks have sizes of every remainder modulo 4, so the writer
// has to put a pad byte or a filler before the chunk that follows some of
// them; saving the saved file again must neither copy the fillers nor lose
// a chunk behind them.
TEST(RiffChunks, ForeignChunksComeThroughAfterMarkUnchangedAndInOrder) {
    const std::vector<uint8_t> frames = Frames(10);
    std::vector<uint8_t> markers;
    test::Append(markers, test::MarkerRecord(2, 0, 1, "in"));
    test::Append(markers, test::MarkerRecord(7, 2, 2, "chorus"));
    const std::vector<RawChunk> foreign{
        {"fact", {0x80, 0x3E, 0x00, 0x00}},
        {"LIST", Bytes("INFOISFT\x0e\x00\x00\x00Lavf60.3.100\x00\x00")},  // 26 bytes
        {"id3 ", Bytes("ID3 tag bytes")},                               // 13 bytes
        {"cue ", Bytes("cue points, twenty-three")},                    // 24 bytes
        {"bext", Bytes("broadcast")},                                    // 9 bytes, the last chunk
    };
    ASSERT_EQ(foreign[1].data.size(), 26u);
    const std::vector<uint8_t> source = test::BuildRiff(
        "WAVE", {{"fmt ", test::FormatChunk(0x0055, 1, 0, 30)}, foreign[0], foreign[1], {"data", frames},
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

// With foreign chunks whose sizes are multiples of 4 no filler is needed
// between them, and the chunks survive any number of saves.
TEST(RiffChunks, AlignedForeignChunksSurviveRepeatedSaves) {
    const std::vector<uint8_t> frames = Frames(6);
    const std::vector<uint8_t> markers = test::MarkerRecord(1, 1, 1, "out");
    const std::vector<RawChunk> foreign{
        {"fact", {0x10, 0x20, 0x30, 0x40}},
        {"LIST", Bytes("INFOICMT\x08\x00\x00\x00" "comment.")},  // 20 bytes
    };
    ScratchDir dir;
    std::string path = dir.File("gen0.wav");
    WriteAll(path, test::BuildRiff("WAVE", {{"fmt ", test::FormatChunk(0x0055, 1, 0, 30)}, foreign[0],
                                               {"data", frames}, foreign[1], {"mark", markers}}));
    for (int gen = 1; gen <= 3; ++gen) {
        const std::string next = dir.File("gen" + std::to_string(gen) + ".wav");
        const RunResult r = Miravel({"convert", path, next, "--riff"});
        ASSERT_EQ(r.exitStatus, 0) << Describe(r);
        ExpectSavedLayout(next, frames, markers, foreign);
        path = next;
    }
}

// A file as earlier versions wrote it: three spaces after the 2085 frame
// bytes counted in the 'data' size, three after an odd 'LIST' counted
// nowhere.  It opens from its index (the levels listed are the records',
// not the frames' own), with its markers and every frame; the raw export is
// the frames without the spaces, and a RIFF save of it is the new layout.
TEST(RiffChunks, FilesWithAlignmentSpacesOpenFromTheirIndex) {
    const std::vector<uint8_t> frames = Frames(5);
    ASSERT_EQ(frames.size(), 2085u);
    std::vector<uint8_t> records, markers;
    for (uint64_t i = 0; i < 5; ++i) test::Append(records, test::IndexRecord((68 + 417 * i) * 8, static_cast<uint16_t>(40 + i)));
    test::Append(markers, test::MarkerRecord(3, 2, 1, "kept"));
    const RawChunk list{"LIST", Bytes("INFOISFT\x01\x00\x00\x00x")};  // 13 bytes
    ScratchDir dir;
    const std::string old = dir.File("old.wav"), raw = dir.File("raw.mp3"), saved = dir.File("saved.wav");
    WriteAll(old, test::BuildRiff("WAVE", {{"fmt ", test::FormatChunk(0x50, 4)},
                                              test::SpacedChunk("data", frames, true),
                                              {"syn1", records},
                                              {"mark", markers},
                                              test::SpacedChunk("LIST", list.data, false),
                                              {"fact", {9, 8, 7, 6}}}));
    ASSERT_EQ(LE32(ReadAll(old).data() + 64), 2088u);

    const RunResult info = Miravel({"info", old});
    ASSERT_EQ(info.exitStatus, 0) << Describe(info);
    EXPECT_EQ(InfoField(info.out, "container"), "RIFF WAVE with index chunk");
    EXPECT_EQ(InfoField(info.out, "frames"), "5");
    EXPECT_EQ(InfoField(info.out, "markers"), "1");
    EXPECT_NE(info.out.find("frame 3  marker 1  \"kept\""), std::string::npos) << info.out;
    const RunResult listed = Miravel({"frames", old, "--json"});
    bool ok = false;
    const std::vector<ListedFrame> entries = ParseFramesJson(listed.out, ok);
    ASSERT_TRUE(ok) << Describe(listed);
    ASSERT_EQ(entries.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(entries[i].bitOffset, (68 + 417 * i) * 8) << i;
        EXPECT_EQ(entries[i].level, 40 + i) << i;
    }

    const RunResult toRaw = Miravel({"convert", old, raw, "--raw"});
    ASSERT_EQ(toRaw.exitStatus, 0) << Describe(toRaw);
    EXPECT_TRUE(ReadAll(raw) == frames) << "the raw export is not exactly the frames";
    const RunResult toRiff = Miravel({"convert", old, saved, "--riff"});
    ASSERT_EQ(toRiff.exitStatus, 0) << Describe(toRiff);
    ExpectSavedLayout(saved, frames, markers, {list, {"fact", {9, 8, 7, 6}}});
}

}  // namespace
}  // namespace miravel::roundtrip
