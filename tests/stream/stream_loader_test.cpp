/*
 * Tests StreamLoader by opening raw MPEG audio and RIFF files and recording what Scan reports.
 * RecordingLoader is both the loader and its own sink: each indexed frame arrives through
 * OnFrameIndexed, and the end of the scan arrives through OnScanFinished. The loader hands over
 * the FrameIndex together with the references for the frames, and RecordingLoader holds them until
 * it releases them. Load runs Open then Scan with a 10800-byte marker buffer and copies out what
 * was recorded. Open has to succeed before Scan is called.
 */
#include <gtest/gtest.h>

#include "stream/stream_loader.h"
#include "tests/support/recording_ui.h"
#include "tests/support/riff_builder.h"
#include "tests/support/test_frames.h"

namespace miravel {
namespace {

using test::Append;
using test::BuildFrameRun;
using test::BuildRiff;
using test::TempFile;
using test::TestFrame;

class RecordingLoader : public IndexedFrameSink, public StreamLoader {
public:
    explicit RecordingLoader(UserInterface& ui = SilentUi()) : StreamLoader(ui, this) {}
    // Releases one reference per reported frame, the count the callbacks handed over. A test that
    // reuses a loader for a second file must release and reset kept first, or the references of
    // the first scan are lost.
    ~RecordingLoader() override {
        if (kept) kept->Release(static_cast<uint32_t>(numbers.size()));
    }
    std::vector<uint32_t> numbers;
    std::vector<uint64_t> offsets;
    int finished = 0;
    // Captured inside OnScanFinished so that Load can report the mode as it stood when the scan
    // ended.
    bool indexChunkModeAtFinish = false;
    FrameIndex* kept = nullptr;

protected:
    // Only the frame number and bit offset are recorded; the remaining frame fields go unchecked
    // here.
    void OnFrameIndexed(FrameIndex* index, uint32_t frameNumber, uint16_t, uint64_t bitOffset, uint32_t, uint16_t,
                        uint16_t, uint16_t, uint32_t) override {
        kept = index;  // the references pass to us
        numbers.push_back(frameNumber);
        offsets.push_back(bitOffset);
    }
    void OnScanFinished() override {
        ++finished;
        indexChunkModeAtFinish = IndexChunkMode();
    }
};

// Frames vary only gains[1][1], from 140 to 159, so frame i has level 140 + i % 20 (frame 5 gives
// 145). base is the run's position in the file, so starts match the loader's offsets.
std::vector<uint8_t> Frames(int count, std::vector<uint64_t>* starts = nullptr, uint64_t base = 0, int layer = 1) {
    return BuildFrameRun(
        0, count,
        [layer](int i) {
            TestFrame f;
            f.layer = layer;
            f.gains[1][1] = 140 + i % 20;
            return f;
        },
        starts, base);
}

struct Loaded {
    bool opened;
    std::vector<uint32_t> numbers;
    std::vector<uint64_t> offsets;
    int finished;
    bool indexChunkMode;
    uint32_t markerBytes;
};

// length goes in as the buffer's capacity and comes back as the count of marker bytes Open wrote.
// Only that many bytes are copied into markers.
Loaded Load(const char* path, test::RecordingUserInterface* ui = nullptr, std::vector<uint8_t>* markers = nullptr) {
    RecordingLoader loader(ui ? static_cast<UserInterface&>(*ui) : SilentUi());
    std::vector<uint8_t> buffer(10800);
    uint32_t length = static_cast<uint32_t>(buffer.size());
    const bool ok = loader.Open(path, buffer.data(), length);
    if (ok) loader.Scan();
    if (markers) markers->assign(buffer.begin(), buffer.begin() + length);
    return {ok, loader.numbers, loader.offsets, loader.finished, loader.indexChunkModeAtFinish, length};
}

// The 0x40 junk holds no sync, so the first frame after it has nothing before it to confirm it and
// is dropped. The remaining 19 frames are numbered 1 to 19.
TEST(StreamLoader, RawFileAfterJunkDropsTheUnconfirmedFirstFrame) {
    std::vector<uint8_t> data(500, 0x40);  // like a tag: no sync inside
    std::vector<uint64_t> starts;
    Append(data, Frames(20, &starts, data.size()));
    TempFile file(data);
    const Loaded l = Load(file.path());
    ASSERT_TRUE(l.opened);
    EXPECT_EQ(l.finished, 1);
    EXPECT_EQ(l.offsets, std::vector<uint64_t>(starts.begin() + 1, starts.end()));
    std::vector<uint32_t> expected(19);
    for (uint32_t i = 0; i < 19; ++i) expected[i] = i + 1;
    EXPECT_EQ(l.numbers, expected);
}

// The raw-file rule holds whatever the loader opened before: a RIFF file
// without index (every frame taken) and a raw file it indexed to the end.
TEST(StreamLoader, ARawFileAfterAnotherFileStillDropsItsUnconfirmedFirstFrame) {
    std::vector<uint8_t> data(500, 0x40);
    std::vector<uint64_t> starts;
    Append(data, Frames(20, &starts, data.size()));
    TempFile raw(data);
    TempFile wave(BuildRiff("WAVE", {{"fmt ", test::FormatChunk(0x55, 1, 0, 30)}, {"data", Frames(5)}}));
    // Each pass first loads a different file to its end, then loads the raw file again. Releasing
    // and clearing the records in between leaves only the second scan's frames to compare.
    for (const TempFile* before : {&wave, &raw}) {
        RecordingLoader loader;
        uint32_t none = 0;
        ASSERT_TRUE(loader.Open(before->path(), nullptr, none));
        loader.Scan();
        loader.kept->Release(static_cast<uint32_t>(loader.numbers.size()));
        loader.kept = nullptr;
        loader.offsets.clear();
        loader.numbers.clear();
        ASSERT_TRUE(loader.Open(raw.path(), nullptr, none));
        loader.Scan();
        EXPECT_EQ(loader.offsets, std::vector<uint64_t>(starts.begin() + 1, starts.end())) << before->path();
    }
}

TEST(StreamLoader, FrameAtByteZeroAndFramesAfterGarbageAreIndexedInSequence) {
    std::vector<uint64_t> starts;
    std::vector<uint8_t> data = Frames(10, &starts);
    // 777 zero bytes separate the two runs. Their starts are appended to the same vector at the
    // new base, so one vector covers all 20 frames.
    data.resize(data.size() + 777, 0x00);
    Append(data, Frames(10, &starts, data.size()));
    TempFile file(data);
    const Loaded l = Load(file.path());
    // Every frame: the first at byte 0 is confirmed; after the garbage every
    // frame is taken, the first indexed frame having set the loader going.
    EXPECT_EQ(l.offsets, starts);
    ASSERT_EQ(l.numbers.size(), 20u);
    EXPECT_EQ(l.numbers.back(), 20u);
}

// 1000 frames at about 26.1224 ms each end at 26122 ms. Adding the rounded 26 ms of DurationAt
// would give only 26000.
TEST(StreamLoader, RunningTimeIsSummedInDoublePrecision) {
    RecordingLoader loader;
    TempFile file(Frames(1000));
    uint32_t none = 0;
    ASSERT_TRUE(loader.Open(file.path(), nullptr, none));
    loader.Scan();
    FrameIndex* index = loader.kept;
    ASSERT_NE(index, nullptr);
    ASSERT_EQ(index->Count(), 1000u);
    EXPECT_EQ(index->DurationAt(0), 26);
    EXPECT_EQ(index->EndTimeAt(999), 26122u);
    EXPECT_EQ(index->LayerCode(), 1);
    EXPECT_EQ(index->VersionCode(), 1);
    EXPECT_EQ(index->SourceName(), file.path());
    EXPECT_EQ(index->LevelAt(5), 145);
}

// Layer II frames, an empty file and sync-free noise all open, and each yields no frames.
// OnScanFinished still runs exactly once.
TEST(StreamLoader, FilesWithoutLayerIIIFramesEndEmpty) {
    TempFile layer2(Frames(10, nullptr, 0, 2));
    TempFile empty;
    TempFile noise(std::vector<uint8_t>(50'000, 0x13));
    for (const TempFile* f : {&layer2, &empty, &noise}) {
        const Loaded l = Load(f->path());
        EXPECT_TRUE(l.opened);
        EXPECT_TRUE(l.numbers.empty());
        EXPECT_EQ(l.finished, 1);
    }
}

// A PCM WAVE (tag 0x0001), a RIFF with tag 0x0050 and a second argument of 2, a missing path and a
// directory each make Open fail.
TEST(StreamLoader, OpenFailsForWhatItCannotRead) {
    TempFile pcm(BuildRiff("WAVE", {{"fmt ", test::FormatChunk(0x0001, 4)}, {"data", Frames(3)}}));
    TempFile layer2Riff(BuildRiff("WAVE", {{"fmt ", test::FormatChunk(0x0050, 2)}, {"data", Frames(3)}}));
    for (const char* path : {pcm.path(), layer2Riff.path(), "/nonexistent/x.mp3", "/tmp"})
        EXPECT_FALSE(Load(path).opened) << path;
}

// Builds a WAVE with frames of 417 bytes from byte 68 and a 'syn1' record for each frame. Each
// record's second argument is the frame's number i, which comes back as its level. With withSync,
// a 'sync' chunk holds records for the even frames only, and a 'mark' chunk comes last.
std::vector<uint8_t> IndexedRiff(int frames, bool withSync, std::vector<uint64_t>* starts) {
    std::vector<uint8_t> syn1, sync;
    const std::vector<uint8_t> audio = Frames(frames);
    // 'fmt ' chunk is 8 + 40 bytes after the 12-byte header; data at 68.
    for (int i = 0; i < frames; ++i) {
        const uint64_t bit = (68 + uint64_t(i) * 417) * 8;
        starts->push_back(bit);
        Append(syn1, test::IndexRecord(bit, static_cast<uint16_t>(i)));
        if (withSync && i % 2 == 0) Append(sync, test::IndexRecord(bit, 1, false));
    }
    std::vector<test::RawChunk> chunks{{"fmt ", test::FormatChunk(0x50, 4, 0x10)}, {"data", audio}, {"syn1", syn1}};
    if (withSync) chunks.push_back({"sync", sync});
    chunks.push_back({"mark", test::MarkerRecord(3, 2, 1, "first")});
    return BuildRiff("WAVE", chunks);
}

// Load reads the 'syn1' records, and the markers it returns must equal the 'mark' chunk byte for
// byte.
TEST(StreamLoader, IndexChunkIsReadInsteadOfScanning) {
    std::vector<uint64_t> starts;
    TempFile file(IndexedRiff(30, false, &starts));
    test::RecordingUserInterface ui;
    std::vector<uint8_t> markers;
    const Loaded l = Load(file.path(), &ui, &markers);
    ASSERT_TRUE(l.opened);
    EXPECT_TRUE(l.indexChunkMode);
    EXPECT_EQ(l.offsets, starts);
    EXPECT_EQ(l.numbers.front(), 1u);
    EXPECT_EQ(l.numbers.back(), 30u);
    EXPECT_EQ(markers, test::MarkerRecord(3, 2, 1, "first"));
    EXPECT_EQ(ui.dispatchedMs, 1000u);  // the GUI keeps its windows alive for a second

    // Levels come from the records, not from the audio: proof that nothing was parsed.
    RecordingLoader loader;
    uint32_t none = 0;
    ASSERT_TRUE(loader.Open(file.path(), nullptr, none));
    loader.Scan();
    ASSERT_NE(loader.kept, nullptr);
    EXPECT_EQ(loader.kept->LevelAt(7), 7);
    EXPECT_EQ(loader.kept->VersionCode(), 1);
}

// Of 9 frames, 'sync' holds 0, 2, 4, 6 and 8. Five offsets show it was read instead of 'syn1'.
TEST(StreamLoader, SyncChunkIsPreferredToSyn1) {
    std::vector<uint64_t> starts;
    TempFile file(IndexedRiff(9, true, &starts));
    const Loaded l = Load(file.path());
    EXPECT_EQ(l.offsets.size(), 5u);  // the 'sync' chunk holds every other frame
}

// The middle record points at bit 5 << 40, far past the file. It is skipped, and the next record
// still gets number 2, so numbers stay consecutive.
TEST(StreamLoader, IndexRecordsPointingOutsideTheFileAreSkipped) {
    std::vector<uint8_t> syn1;
    Append(syn1, test::IndexRecord(68 * 8, 1));
    Append(syn1, test::IndexRecord(5ull << 40, 2));
    Append(syn1, test::IndexRecord((68 + 417) * 8, 3));
    TempFile file(BuildRiff("WAVE", {{"fmt ", test::FormatChunk(0x50, 4)}, {"data", Frames(2)}, {"syn1", syn1}}));
    const Loaded l = Load(file.path());
    EXPECT_EQ(l.offsets, (std::vector<uint64_t>{68 * 8, (68 + 417) * 8}));
    EXPECT_EQ(l.numbers, (std::vector<uint32_t>{1, 2}));
}

// The 'syn1' records are read in one go into the index's storage: what a
// chunk of any size yields is its whole records, in order, each with its
// own frame number, whether the chunk ends inside a record, claims more
// than the file holds, or spans several storage blocks.
struct Syn1Layout {
    const char* name;
    int records;
    size_t extraBytes;     // bytes of a partial record after the whole ones
    int64_t declared;      // size field; -1 for the bytes present
    bool markAfter;        // a 'mark' chunk follows, so the cut is not the file's end
};

const Syn1Layout kSyn1Layouts[] = {
    {"PartialLastRecord", 3, 10, -1, true},
    {"OddSizeWithPadByte", 2, 7, -1, false},
    {"DeclaredPastTheEndOfTheFile", 5, 0, 24 * 1000, false},
    {"ManyBlocksOfEntries", 2600, 0, -1, true},
};

void PrintTo(const Syn1Layout& c, std::ostream* os) { *os << c.name; }

class Syn1Chunk : public ::testing::TestWithParam<Syn1Layout> {};

// The i * 7 % 800 is taken before adding 68, so offsets fall between byte 68 and byte 867.
TEST_P(Syn1Chunk, YieldsItsWholeRecordsInOrder) {
    const Syn1Layout& c = GetParam();
    std::vector<uint8_t> syn1;
    std::vector<uint64_t> expected;
    for (int i = 0; i < c.records; ++i) {
        const uint64_t bit = (68 + uint64_t(i) * 7 % 800) * 8;  // inside the 834 bytes of 'data'
        expected.push_back(bit);
        Append(syn1, test::IndexRecord(bit, static_cast<uint16_t>(i)));
    }
    const std::vector<uint8_t> partial = test::IndexRecord(68 * 8, 9);
    // Appends the first extraBytes of one more record. A partial record must yield no entry.
    test::PutBytes(syn1, partial.data(), c.extraBytes);
    std::vector<test::RawChunk> chunks{
        {"fmt ", test::FormatChunk(0x50, 4)}, {"data", Frames(2)}, {"syn1", syn1, c.declared}};
    if (c.markAfter) chunks.push_back({"mark", test::MarkerRecord(1, 0, 1, "m")});
    TempFile file(BuildRiff("WAVE", chunks));

    RecordingLoader loader;
    uint32_t none = 0;
    ASSERT_TRUE(loader.Open(file.path(), nullptr, none));
    ASSERT_TRUE(loader.IndexChunkMode());
    loader.Scan();
    EXPECT_EQ(loader.offsets, expected);
    ASSERT_EQ(loader.numbers.size(), expected.size());
    for (size_t i = 0; i < loader.numbers.size(); ++i) ASSERT_EQ(loader.numbers[i], i + 1);
    ASSERT_NE(loader.kept, nullptr);
    EXPECT_EQ(loader.kept->Count(), expected.size());
    // The last record's number comes back as its level. This shows the final whole record landed
    // at its own place, also across the 2600-record layout.
    EXPECT_EQ(loader.kept->LevelAt(static_cast<uint32_t>(c.records - 1)), c.records - 1);
}

INSTANTIATE_TEST_SUITE_P(Layouts, Syn1Chunk, ::testing::ValuesIn(kSyn1Layouts),
                         [](const ::testing::TestParamInfo<Syn1Layout>& p) { return std::string(p.param.name); });

// Byte offset of the first frame: 12 for the RIFF header, 8 + 30 for 'fmt ', 8 + 40 for LIST and 8
// for the data header, giving 106.
TEST(StreamLoader, WaveWithoutIndexIsScannedAndTakesEveryFrame) {
    // Format tag 0x0055 with a short 'fmt ' chunk, and a LIST chunk before
    // the data: the first frame is taken although nothing confirms it.
    std::vector<uint8_t> audio = Frames(5);
    TempFile file(BuildRiff("WAVE", {{"fmt ", test::FormatChunk(0x55, 1, 0, 30)},
                                     {"LIST", std::vector<uint8_t>(40, 'i')},
                                     {"data", audio}}));
    const Loaded l = Load(file.path());
    ASSERT_TRUE(l.opened);
    EXPECT_FALSE(l.indexChunkMode);
    const uint64_t dataAt = 12 + 8 + 30 + 8 + 40 + 8;
    ASSERT_EQ(l.offsets.size(), 5u);
    EXPECT_EQ(l.offsets[0], dataAt * 8);
}

// 120 markers fill 12960 bytes, 108 each, so the 10800-byte buffer takes exactly the first 100.
// The frames follow the RIFF structure as in a raw file, and the first one is dropped as
// unconfirmed.
TEST(StreamLoader, MarkersOfAnMpegFormAndAnOversizedMarkChunk) {
    std::vector<uint8_t> marks;
    for (int m = 0; m < 120; ++m) Append(marks, test::MarkerRecord(m, 2, static_cast<uint16_t>(m), "x"));
    std::vector<uint8_t> data = BuildRiff("MPEG", {{"mark", marks}});
    std::vector<uint64_t> starts;
    Append(data, Frames(4, &starts, data.size()));
    TempFile file(data);
    std::vector<uint8_t> markers;
    const Loaded l = Load(file.path(), nullptr, &markers);
    ASSERT_TRUE(l.opened);
    EXPECT_EQ(l.markerBytes, 10800u);  // the buffer's capacity, not the chunk's 12960 bytes
    EXPECT_EQ(markers, std::vector<uint8_t>(marks.begin(), marks.begin() + 10800));
    EXPECT_EQ(l.offsets, std::vector<uint64_t>(starts.begin() + 1, starts.end()));
}

}  // namespace
}  // namespace miravel
