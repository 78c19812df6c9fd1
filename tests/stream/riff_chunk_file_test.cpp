#include <gtest/gtest.h>

#include <cstring>

#include "stream/little_endian.h"
#include "stream/riff_chunk_file.h"
#include "tests/support/riff_builder.h"
#include "tests/support/test_frames.h"

namespace miravel {
namespace {

using testing::BuildRiff;
using testing::RawChunk;
using testing::ReadFileBytes;
using testing::TempFile;

struct ChunkSeen {
    std::string id;
    uint32_t size;
    uint64_t offset;  // of the chunk header
};

// Walks a written file chunk by chunk as a RIFF reader would, taking the
// writer's alignment spaces into account: between chunks only 0x20 bytes
// may appear, and every chunk after 'data' starts at a multiple of 4.
std::vector<ChunkSeen> WalkChunks(const std::vector<uint8_t>& f) {
    std::vector<ChunkSeen> out;
    size_t at = 12;
    while (at + 8 <= f.size()) {
        while (at < f.size() && f[at] == ' ') ++at;
        if (at + 8 > f.size()) break;
        ChunkSeen c{std::string(f.begin() + static_cast<long>(at), f.begin() + static_cast<long>(at) + 4),
                    GetLE32(f.data() + at + 4), at};
        out.push_back(c);
        at += 8 + c.size;
    }
    return out;
}

TEST(RiffChunkFile, WritesTheLayoutInOrderWithAlignedChunks) {
    // A source WAVE file with foreign chunks, one of odd size.
    const auto source = BuildRiff("WAVE", {{"fmt ", testing::FormatChunk(0x55, 1, 0, 30)},
                                           {"LIST", std::vector<uint8_t>(13, 'L')},
                                           {"data", std::vector<uint8_t>(100, 0)},
                                           {"fact", {1, 2, 3, 4}},
                                           {"mark", std::vector<uint8_t>(108, 0)},
                                           {"syn1", std::vector<uint8_t>(24, 0)}});
    TempFile src(source);
    TempFile out;

    FrameIndex* index = FrameIndex::Create();
    for (int i = 0; i < 3; ++i) index->Append(0, 0, 44100, 1, 128, 26, 26);
    std::vector<uint8_t> marks;
    for (int m = 0; m < 2; ++m) testing::Append(marks, testing::MarkerRecord(10u * m, 2, static_cast<uint16_t>(m), "m"));

    RiffChunkFile w;
    ASSERT_TRUE(w.CreateWrite(out.path(), "WAVE"));
    uint8_t format[40] = {0x50};
    ASSERT_TRUE(w.WriteFormat(format, sizeof format));
    const std::vector<uint8_t> frames(1001, 0xAB);
    EXPECT_EQ(w.AppendData(frames.data(), 600), 68u);
    EXPECT_EQ(w.AppendData(frames.data(), 401), 668u);
    ASSERT_TRUE(w.WriteIndex(*index));
    ASSERT_TRUE(w.WriteMarkers(marks.data(), static_cast<uint32_t>(marks.size())));
    ASSERT_TRUE(w.CopyOtherChunks(src.path()));
    ASSERT_TRUE(w.Close());
    index->Release(3);

    const auto f = ReadFileBytes(out.path());
    ASSERT_GE(f.size(), 12u);
    EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "RIFF");
    EXPECT_EQ(GetLE32(f.data() + 4), f.size() - 8);
    EXPECT_EQ(std::string(f.begin() + 8, f.begin() + 12), "WAVE");
    const auto chunks = WalkChunks(f);
    std::vector<std::string> ids;
    for (const auto& c : chunks) ids.push_back(c.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"fmt ", "data", "syn1", "mark", "LIST", "fact"}));
    ASSERT_EQ(chunks.size(), 6u);
    EXPECT_EQ(chunks[0].size, 40u);
    EXPECT_EQ(chunks[1].size, 1004u);  // 1001 frame bytes rounded up to 4
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 68 + 1001, f.begin() + 68 + 1004), std::vector<uint8_t>(3, ' '));
    EXPECT_EQ(chunks[2].size, 3u * 24);
    EXPECT_EQ(chunks[3].size, 2u * 108);
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + static_cast<long>(chunks[3].offset) + 8,
                                   f.begin() + static_cast<long>(chunks[3].offset) + 8 + 216),
              marks);
    EXPECT_EQ(chunks[4].size, 13u);
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + static_cast<long>(chunks[4].offset) + 8,
                                   f.begin() + static_cast<long>(chunks[4].offset) + 21),
              std::vector<uint8_t>(13, 'L'));
    EXPECT_EQ(chunks[5].size, 4u);
    for (size_t i = 2; i < chunks.size(); ++i) EXPECT_EQ(chunks[i].offset % 4, 0u) << chunks[i].id;
}

TEST(RiffChunkFile, PrefersSyncRecordsAndWidensThem) {
    std::vector<uint8_t> sync, syn1;
    testing::Append(sync, testing::IndexRecord(0xFFFFFFF0u, 77, false));
    testing::Append(sync, testing::IndexRecord(123, 78, false));
    testing::Append(syn1, testing::IndexRecord(5ull << 33, 99));
    TempFile both(BuildRiff("WAVE", {{"fmt ", testing::FormatChunk(0x50, 4)}, {"syn1", syn1}, {"sync", sync}}));
    RiffChunkFile r;
    uint8_t format[40];
    ASSERT_TRUE(r.OpenRead(both.path(), "WAVE", format, sizeof format));
    EXPECT_EQ(r.CountIndexRecords(false), 2u);
    FrameIndexEntry e;
    ASSERT_TRUE(r.ReadIndexRecord(e));
    EXPECT_EQ(+e.bitOffset, 0xFFFFFFF0u);
    EXPECT_EQ(+e.level, 77);
    EXPECT_EQ(+e.sampleRate, 44100u);
    EXPECT_EQ(+e.endTimeMs, 26u);
    ASSERT_TRUE(r.ReadIndexRecord(e));
    EXPECT_EQ(+e.bitOffset, 123u);
    EXPECT_FALSE(r.ReadIndexRecord(e));

    TempFile wide(BuildRiff("WAVE", {{"fmt ", testing::FormatChunk(0x50, 4)}, {"syn1", syn1}}));
    ASSERT_TRUE(r.OpenRead(wide.path(), "WAVE", format, sizeof format));
    EXPECT_EQ(r.CountIndexRecords(false), 1u);
    ASSERT_TRUE(r.ReadIndexRecord(e));
    EXPECT_EQ(+e.bitOffset, 5ull << 33);
}

TEST(RiffChunkFile, ReadsMarkersUpToTheCapacity) {
    std::vector<uint8_t> marks;
    for (int m = 0; m < 3; ++m) testing::Append(marks, testing::MarkerRecord(m, 0, 1, "abc"));
    TempFile file(BuildRiff("WAVE", {{"fmt ", testing::FormatChunk(0x50, 4)}, {"mark", marks}}));
    RiffChunkFile r;
    ASSERT_TRUE(r.OpenRead(file.path(), "WAVE"));
    std::vector<uint8_t> buffer(200, 0xEE);
    uint32_t length = 150;
    ASSERT_TRUE(r.ReadMarkers(buffer.data(), length));
    EXPECT_EQ(length, 150u);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 150), std::vector<uint8_t>(marks.begin(), marks.begin() + 150));
    EXPECT_EQ(buffer[150], 0xEE);
}

TEST(RiffChunkFile, CutsChunkSizesToTheFileAndRejectsOtherFiles) {
    // An index chunk claiming 4 GiB: only the records present count.
    RawChunk lying{"syn1", testing::IndexRecord(800, 1), 0xFFFFFFF0};
    TempFile file(BuildRiff("WAVE", {{"fmt ", testing::FormatChunk(0x50, 4)}, lying}));
    RiffChunkFile r;
    ASSERT_TRUE(r.OpenRead(file.path(), "WAVE"));
    EXPECT_EQ(r.CountIndexRecords(false), 1u);
    uint8_t format[40];
    TempFile mpegForm(BuildRiff("MPEG", {{"mark", {}}}));
    EXPECT_FALSE(r.OpenRead(mpegForm.path(), "WAVE", format, 40));
    EXPECT_TRUE(r.OpenRead(mpegForm.path(), "MPEG"));
    TempFile empty;
    EXPECT_FALSE(r.OpenRead(empty.path(), "WAVE"));
    EXPECT_FALSE(r.OpenRead("/nonexistent/file.wav", "WAVE"));
    EXPECT_FALSE(r.OpenRead("/tmp", "WAVE"));
    TempFile truncated({'R', 'I', 'F', 'F', 0xFF, 0xFF, 0xFF, 0xFF, 'W', 'A', 'V', 'E', 'f', 'm', 't'});
    ASSERT_TRUE(r.OpenRead(truncated.path(), "WAVE", format, 40));  // no chunk fits: no 'fmt ', still a RIFF file
    EXPECT_EQ(r.CountIndexRecords(true), 0u);
    uint32_t length = 40;
    EXPECT_FALSE(r.ReadMarkers(format, length));
    EXPECT_EQ(length, 0u);
}

TEST(RiffChunkFile, ReportsAFailedWrite) {
    RiffChunkFile w;
    ASSERT_TRUE(w.CreateWrite("/dev/full", "WAVE"));
    const std::vector<uint8_t> frames(3 << 20, 0x11);  // more than the write buffer
    uint8_t format[40] = {};
    w.WriteFormat(format, 40);
    EXPECT_EQ(w.AppendData(frames.data(), frames.size()), 0u);
    EXPECT_FALSE(w.Close());
}

}  // namespace
}  // namespace miravel
