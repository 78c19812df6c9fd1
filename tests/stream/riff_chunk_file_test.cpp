/*
 * Exercises the RIFF chunk writer and reader for the frame stream file. WriteRiff drives the
 * writer through create, format, frame data in two pieces, index, markers, foreign chunks copied
 * from a source file, and close. The tests then walk the result as a plain RIFF file and read it
 * back with OpenRead, CountIndexRecords, ReadMarkers and ReadIndexRecord. Further cases cover an
 * older layout with alignment spaces, 'sync' records preferred over 'syn1', marker reads cut to a
 * capacity, chunk sizes larger than the file, wrong forms, and a device that fails every write.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "stream/little_endian.h"
#include "stream/riff_chunk_file.h"
#include "tests/support/file_bytes.h"
#include "tests/support/riff_builder.h"
#include "tests/support/riff_walk.h"
#include "tests/support/test_frames.h"

namespace miravel {
namespace {

using test::BuildRiff;
using test::RawChunk;
using test::RiffWalk;
using test::WalkRiff;
using test::TempFile;
using test::ReadAll;

// Writes fmt, `frameBytes` frame bytes in two pieces, an index of 3
// entries, the markers `marks` and the other chunks of `source`.
std::vector<uint8_t> WriteRiff(size_t frameBytes, const std::vector<uint8_t>& marks, const char* source) {
    TempFile out;
    // Each Append takes one reference, so three appends leave a count of 3, which the Release(3)
    // below gives back.
    FrameIndex* index = FrameIndex::Create();
    for (int i = 0; i < 3; ++i) index->Append(0, 0, 44100, 1, 128, 26, 26);
    RiffChunkFile w;
    EXPECT_TRUE(w.CreateWrite(out.path(), "WAVE"));
    uint8_t format[40] = {0x50};
    EXPECT_TRUE(w.WriteFormat(format, sizeof format));
    std::vector<uint8_t> frames(frameBytes);
    for (size_t i = 0; i < frameBytes; ++i) frames[i] = static_cast<uint8_t>(0x80 + i % 64);
    // AppendData returns the file offset where the piece starts. For the first piece that is 12
    // bytes of RIFF header, 8 + 40 for 'fmt ', and 8 for the 'data' header: 68.
    EXPECT_EQ(w.AppendData(frames.data(), 600), 68u);
    // The second piece follows the first 600 bytes directly: 68 + 600 = 668.
    EXPECT_EQ(w.AppendData(frames.data() + 600, frameBytes - 600), 668u);
    EXPECT_TRUE(w.WriteIndex(*index));
    EXPECT_TRUE(w.WriteMarkers(marks.data(), static_cast<uint32_t>(marks.size())));
    EXPECT_TRUE(w.CopyOtherChunks(source));
    EXPECT_TRUE(w.Close());
    index->Release(3);
    const auto f = ReadAll(out.path());
    // The frames must sit unchanged right after the 'data' header at offset 68.
    EXPECT_TRUE(f.size() >= 68 + frameBytes && std::equal(frames.begin(), frames.end(), f.begin() + 68));
    return f;
}

// Every remainder of the frame bytes modulo 4: 'data' holds the frames
// exactly, its pad byte and a 'JUNK' filler make up the gap to the 4-aligned
// 'syn1', an odd foreign chunk gets its pad byte and a filler before the
// next, and the file walks as a plain RIFF file to its last byte.  The
// reader finds the index and the markers behind the fillers.
TEST(RiffChunkFile, WritesDataSizedToTheFramesAndFillsToAlignedChunks) {
    // A source WAVE file with foreign chunks, one of odd size, and a filler
    // chunk of its own that is not copied.
    const auto source = BuildRiff("WAVE", {{"fmt ", test::FormatChunk(0x55, 1, 0, 30)},
                                           {"LIST", std::vector<uint8_t>(13, 'L')},
                                           {"JUNK", std::vector<uint8_t>(6, 0)},
                                           {"data", std::vector<uint8_t>(100, 0)},
                                           {"fact", {1, 2, 3, 4}},
                                           {"mark", std::vector<uint8_t>(108, 0)},
                                           {"syn1", std::vector<uint8_t>(24, 0)}});
    TempFile src(source);
    std::vector<uint8_t> marks;
    for (int m = 0; m < 2; ++m) test::Append(marks, test::MarkerRecord(10u * m, 2, static_cast<uint16_t>(m), "m"));

    struct Case {
        size_t frameBytes;
        std::vector<std::string> afterData;  // chunk ids between 'data' and 'syn1'
        unsigned padBytes;                   // after the frames
    };
    const Case cases[] = {
        {1000, {}, 0},
        {1001, {"JUNK"}, 1},  // 1069 + pad = 1070, + 10 = 1080
        {1002, {"JUNK"}, 0},  // 1070 + 10 = 1080
        {1003, {}, 1},        // 1071 + pad = 1072
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frameBytes);
        const auto f = WriteRiff(c.frameBytes, marks, src.path());
        const RiffWalk walk = WalkRiff(f);
        ASSERT_EQ(walk.fault, "");
        std::vector<std::string> ids{"fmt ", "data"};
        ids.insert(ids.end(), c.afterData.begin(), c.afterData.end());
        // The second 'JUNK' is the filler after the copied 13-byte 'LIST'. Its pad brings it to 14
        // bytes, which leaves the next header 2 bytes short of a multiple of 4.
        for (const char* id : {"syn1", "mark", "LIST", "JUNK", "fact"}) ids.push_back(id);
        std::vector<std::string> walked;
        for (const auto& chunk : walk.chunks) walked.push_back(chunk.id);
        EXPECT_EQ(walked, ids);
        ASSERT_EQ(walk.chunks.size(), ids.size());
        EXPECT_EQ(walk.chunks[0].size, 40u);
        EXPECT_EQ(walk.chunks[1].headerOffset, 60u);
        EXPECT_EQ(walk.chunks[1].size, c.frameBytes);
        if (c.padBytes) {
            EXPECT_EQ(f[68 + c.frameBytes], 0);
        }
        for (const auto& chunk : walk.chunks) {
            // A filler of 8 header bytes plus 2 content bytes moves a header offset that is 2 mod
            // 4 onto a multiple of 4.
            if (chunk.id == "JUNK") {
                EXPECT_EQ(chunk.size, 2u);
                EXPECT_EQ(chunk.headerOffset % 4, 2u);
            } else if (chunk.headerOffset > 60) {
                EXPECT_EQ(chunk.headerOffset % 4, 0u) << chunk.id;
            }
        }
        const auto* syn1 = walk.Find("syn1");
        const auto* mark = walk.Find("mark");
        const auto* list = walk.Find("LIST");
        // Three index entries of 24 bytes each.
        EXPECT_EQ(syn1->size, 3u * 24);
        // Rounds the end of the frames, plus any filler, up to 4. For 1003: (1071 + 3) / 4 * 4 =
        // 1072. For 1001: (1069 + 3 + 8) / 4 * 4 = 1080.
        EXPECT_EQ(syn1->headerOffset, (68 + c.frameBytes + 3 + (c.afterData.empty() ? 0 : 8)) / 4 * 4);
        // Two marker records make 216 bytes, written unchanged after the 'mark' header.
        EXPECT_EQ(std::vector<uint8_t>(f.begin() + static_cast<long>(mark->headerOffset) + 8,
                                       f.begin() + static_cast<long>(mark->headerOffset) + 8 + 216),
                  marks);
        EXPECT_EQ(list->size, 13u);
        EXPECT_EQ(std::vector<uint8_t>(f.begin() + static_cast<long>(list->headerOffset) + 8,
                                       f.begin() + static_cast<long>(list->headerOffset) + 21),
                  std::vector<uint8_t>(13, 'L'));
        EXPECT_EQ(f[list->headerOffset + 21], 0);  // the pad byte

        TempFile written(f);
        RiffChunkFile r;
        uint8_t format[40];
        // Reading back must find the index and markers behind the pad bytes and fillers the writer
        // added.
        ASSERT_TRUE(r.OpenRead(written.path(), "WAVE", format, sizeof format));
        EXPECT_EQ(r.CountIndexRecords(true), 3u);
        EXPECT_EQ(r.DataOffset(), 68u);
        EXPECT_EQ(r.DataSize(), c.frameBytes);
        std::vector<uint8_t> read(300);
        uint32_t length = 300;
        // On success, length is lowered from the capacity of 300 to the 216 bytes actually read.
        ASSERT_TRUE(r.ReadMarkers(read.data(), length));
        EXPECT_EQ(std::vector<uint8_t>(read.begin(), read.begin() + length), marks);
    }
}

// A file as earlier versions wrote it: 1 to 3 spaces after the frames
// counted in the 'data' size, spaces after an odd foreign chunk counted
// nowhere.  The reader finds the index records and the markers, and a save
// from it copies the foreign chunks without those spaces.
TEST(RiffChunkFile, ReadsTheLayoutWithAlignmentSpaces) {
    std::vector<uint8_t> records, marks;
    test::Append(records, test::IndexRecord(68 * 8, 5));
    test::Append(records, test::IndexRecord(68 * 8 + 417 * 8, 6));
    test::Append(marks, test::MarkerRecord(1, 2, 1, "old"));
    // The 'data' chunk counts one space in its size, 835 + 1 = 836, while the spaces after the odd
    // 'LIST' are counted in no size. That is why a plain walk faults on this file.
    const auto old = BuildRiff("WAVE", {{"fmt ", test::FormatChunk(0x50, 4)},
                                        test::SpacedChunk("data", std::vector<uint8_t>(835, 0xAA), true),
                                        {"syn1", records},
                                        {"mark", marks},
                                        test::SpacedChunk("LIST", std::vector<uint8_t>(13, 'L'), false),
                                        {"fact", {1, 2, 3, 4}}});
    ASSERT_EQ(GetLE32(old.data() + 64), 836u);
    ASSERT_NE(WalkRiff(old).fault, "") << "the old layout is not a plain RIFF walk";
    TempFile file(old);
    RiffChunkFile r;
    uint8_t format[40];
    ASSERT_TRUE(r.OpenRead(file.path(), "WAVE", format, sizeof format));
    ASSERT_EQ(r.CountIndexRecords(true), 2u);
    EXPECT_EQ(r.DataOffset(), 68u);
    std::vector<uint8_t> read(216);
    uint32_t length = 216;
    ASSERT_TRUE(r.ReadMarkers(read.data(), length));
    EXPECT_EQ(std::vector<uint8_t>(read.begin(), read.begin() + length), marks);
    // The file is opened again so the records are read one by one from a fresh open.
    ASSERT_TRUE(r.OpenRead(file.path(), "WAVE", format, sizeof format));
    ASSERT_EQ(r.CountIndexRecords(false), 2u);
    FrameIndexEntry e;
    ASSERT_TRUE(r.ReadIndexRecord(e));
    // The unary plus hands EXPECT_EQ a plain value, since EXPECT_EQ takes its arguments by
    // reference.
    EXPECT_EQ(+e.bitOffset, 68u * 8);
    ASSERT_TRUE(r.ReadIndexRecord(e));
    EXPECT_EQ(+e.bitOffset, (68u + 417) * 8);
    EXPECT_EQ(+e.level, 6);
    r.Close();

    // Saving with this file as the source checks that the foreign chunks are copied without the
    // old spaces, so the result walks as plain RIFF.
    const auto f = WriteRiff(1002, {}, file.path());
    const RiffWalk walk = WalkRiff(f);
    ASSERT_EQ(walk.fault, "");
    EXPECT_EQ(walk.Ids(), (std::vector<std::string>{"fmt ", "data", "syn1", "mark", "LIST", "fact"}));
    const auto* list = walk.Find("LIST");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->size, 13u);
}

TEST(RiffChunkFile, PrefersSyncRecordsAndWidensThem) {
    std::vector<uint8_t> sync, syn1;
    // Narrow records hold a 32-bit offset. 0xFFFFFFF0 checks that the top of that range survives
    // widening.
    test::Append(sync, test::IndexRecord(0xFFFFFFF0u, 77, false));
    test::Append(sync, test::IndexRecord(123, 78, false));
    test::Append(syn1, test::IndexRecord(5ull << 33, 99));
    TempFile both(BuildRiff("WAVE", {{"fmt ", test::FormatChunk(0x50, 4)}, {"syn1", syn1}, {"sync", sync}}));
    RiffChunkFile r;
    uint8_t format[40];
    // When both record chunks exist, the reader takes 'sync' (two records) and not 'syn1' (one
    // record).
    ASSERT_TRUE(r.OpenRead(both.path(), "WAVE", format, sizeof format));
    EXPECT_EQ(r.CountIndexRecords(false), 2u);
    FrameIndexEntry e;
    ASSERT_TRUE(r.ReadIndexRecord(e));
    EXPECT_EQ(+e.bitOffset, 0xFFFFFFF0u);
    EXPECT_EQ(+e.level, 77);
    // The narrow record is widened to a full entry, with sample rate and end time filled in as
    // shown.
    EXPECT_EQ(+e.sampleRate, 44100u);
    EXPECT_EQ(+e.endTimeMs, 26u);
    ASSERT_TRUE(r.ReadIndexRecord(e));
    EXPECT_EQ(+e.bitOffset, 123u);
    // After the last record, reading fails.
    EXPECT_FALSE(r.ReadIndexRecord(e));

    TempFile wide(BuildRiff("WAVE", {{"fmt ", test::FormatChunk(0x50, 4)}, {"syn1", syn1}}));
    ASSERT_TRUE(r.OpenRead(wide.path(), "WAVE", format, sizeof format));
    EXPECT_EQ(r.CountIndexRecords(false), 1u);
    ASSERT_TRUE(r.ReadIndexRecord(e));
    // An offset of 5 << 33 needs more than 32 bits and is kept whole from the wide record.
    EXPECT_EQ(+e.bitOffset, 5ull << 33);
}

TEST(RiffChunkFile, ReadsMarkersUpToTheCapacity) {
    std::vector<uint8_t> marks;
    for (int m = 0; m < 3; ++m) test::Append(marks, test::MarkerRecord(m, 0, 1, "abc"));
    TempFile file(BuildRiff("WAVE", {{"fmt ", test::FormatChunk(0x50, 4)}, {"mark", marks}}));
    RiffChunkFile r;
    ASSERT_TRUE(r.OpenRead(file.path(), "WAVE"));
    std::vector<uint8_t> buffer(200, 0xEE);
    // The capacity of 150 is smaller than the three records, so the read stops exactly there.
    uint32_t length = 150;
    ASSERT_TRUE(r.ReadMarkers(buffer.data(), length));
    EXPECT_EQ(length, 150u);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 150), std::vector<uint8_t>(marks.begin(), marks.begin() + 150));
    // The sentinel byte just past the capacity stays untouched.
    EXPECT_EQ(buffer[150], 0xEE);
}

TEST(RiffChunkFile, CutsChunkSizesToTheFileAndRejectsOtherFiles) {
    // An index chunk claiming 4 GiB: only the records present count.
    RawChunk lying{"syn1", test::IndexRecord(800, 1), 0xFFFFFFF0};
    TempFile file(BuildRiff("WAVE", {{"fmt ", test::FormatChunk(0x50, 4)}, lying}));
    RiffChunkFile r;
    ASSERT_TRUE(r.OpenRead(file.path(), "WAVE"));
    EXPECT_EQ(r.CountIndexRecords(false), 1u);
    uint8_t format[40];
    TempFile mpegForm(BuildRiff("MPEG", {{"mark", {}}}));
    // A form other than the expected one is rejected, and the same file opens when its own form is
    // asked for.
    EXPECT_FALSE(r.OpenRead(mpegForm.path(), "WAVE", format, 40));
    EXPECT_TRUE(r.OpenRead(mpegForm.path(), "MPEG"));
    TempFile empty;
    EXPECT_FALSE(r.OpenRead(empty.path(), "WAVE"));
    EXPECT_FALSE(r.OpenRead("/nonexistent/file.wav", "WAVE"));
    // A directory, a missing path and an empty file all fail to open.
    EXPECT_FALSE(r.OpenRead("/tmp", "WAVE"));
    TempFile truncated({'R', 'I', 'F', 'F', 0xFF, 0xFF, 0xFF, 0xFF, 'W', 'A', 'V', 'E', 'f', 'm', 't'});
    // The RIFF header is whole but the size claims far more than follows, and the 'fmt' bytes are
    // too short to be a chunk header.
    ASSERT_TRUE(r.OpenRead(truncated.path(), "WAVE", format, 40));  // no chunk fits: no 'fmt ', still a RIFF file
    EXPECT_EQ(r.CountIndexRecords(true), 0u);
    uint32_t length = 40;
    EXPECT_FALSE(r.ReadMarkers(format, length));
    // With no 'mark' chunk, ReadMarkers fails and sets the length to 0.
    EXPECT_EQ(length, 0u);
}

TEST(RiffChunkFile, ReportsAFailedWrite) {
    RiffChunkFile w;
    // Creating on /dev/full succeeds; only the writes fail.
    ASSERT_TRUE(w.CreateWrite("/dev/full", "WAVE"));
    // Larger than the write buffer, so the data reaches the device before Close and its failure
    // shows up in AppendData.
    const std::vector<uint8_t> frames(3 << 20, 0x11);  // more than the write buffer
    uint8_t format[40] = {};
    w.WriteFormat(format, 40);
    // A failed append returns offset 0, which no frame data can occupy, since data always starts
    // after the headers.
    EXPECT_EQ(w.AppendData(frames.data(), frames.size()), 0u);
    EXPECT_FALSE(w.Close());
}

}  // namespace
}  // namespace miravel
