#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <ostream>

#include "bitstream/bitstream_parser.h"
#include "bitstream/frame_level.h"
#include "bitstream/main_data.h"
#include "stream/riff_chunk_file.h"
#include "stream/stream_exporter.h"
#include "stream/stream_loader.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recording_ui.h"
#include "tests/support/test_frames.h"

namespace miravel {
namespace {

using test::Append;
using test::BuildFrameRun;
using test::TempFile;
using test::TestFrame;
using test::ReadAll;

struct Segment {
    std::string path;
    uint64_t start, end;
};

// An exporter that walks a list of segments and asks for given levels.
class ScriptedExporter : public ExportSource, public StreamExporter {
public:
    explicit ScriptedExporter(UserInterface& ui = SilentUi()) : StreamExporter(ui, this) {}
    std::vector<Segment> later;
    std::map<uint32_t, uint16_t> targets;
    std::vector<uint32_t> asked;

protected:
    std::optional<FileStretch> NextSegment() override {
        if (next_ >= later.size()) return std::nullopt;
        const Segment& s = later[next_++];
        return StretchOf(s.path, s.start, s.end);
    }
    uint16_t TargetGain(uint32_t n) override {
        asked.push_back(n);
        const auto it = targets.find(n);
        return it == targets.end() ? bitstream::kTargetUnchanged : it->second;
    }

private:
    size_t next_ = 0;
};

// Frames whose bytes all differ (gains and main data), so a misplaced or
// damaged byte shows.
std::vector<TestFrame> Specs(int count, int version = 1) {
    std::vector<TestFrame> specs;
    for (int i = 0; i < count; ++i) {
        TestFrame f;
        f.version = version;
        if (version != 1) {
            f.bitrateIndex = 8;
            f.bytes = 208;
        }
        f.protect = i % 2 == 0;
        f.gains[0][0] = 100 + i % 50;
        f.gains[1][1] = 120 + i % 60;
        f.fill = static_cast<uint8_t>(i * 13 % 0xD0);
        specs.push_back(f);
    }
    return specs;
}

// The level of a two-channel MPEG-1 test frame.
int LevelOf(const TestFrame& f) {
    return std::max({f.gains[0][0], f.gains[0][1], f.gains[1][0], f.gains[1][1]});
}

std::vector<uint8_t> Concat(const std::vector<TestFrame>& specs, std::vector<uint64_t>* starts = nullptr) {
    return BuildFrameRun(0, static_cast<int>(specs.size()), [&specs](int i) { return specs[static_cast<size_t>(i)]; }, starts);
}

Status ExportRaw(ScriptedExporter& e, const char* target, const char* source, uint64_t start, uint64_t end,
                 FrameIndex* index) {
    const bitstream::FileHandle out = bitstream::CreateForWrite(target);
    Status exported = e.ExportFrames(out, StretchOf(source, start, end), index);
    bitstream::CloseFile(out);
    return exported;
}

TEST(StreamExporter, UnchangedFramesAreCopiedByteForByteAndIndexed) {
    auto specs = Specs(300);
    specs[7].corruptCrc = true;  // gets a correct CRC on the way
    std::vector<uint64_t> starts;
    std::vector<uint8_t> source(123, 0x00);  // junk before the first frame is not carried over
    const size_t junk = source.size();
    Append(source, Concat(specs, &starts));
    source.resize(source.size() + 128, 'T');  // nor a tag after the last
    TempFile in(source), out;
    ScriptedExporter e;
    FrameIndex* index = FrameIndex::Create();
    ASSERT_TRUE(ExportRaw(e, out.path(), in.path(), (junk * 8) + starts[0], (junk * 8) + starts.back(), index));
    specs[7].corruptCrc = false;
    EXPECT_EQ(ReadAll(out.path()), Concat(specs));
    ASSERT_EQ(index->Count(), 300u);
    for (uint32_t i = 0; i < 300; ++i) {
        EXPECT_EQ(index->BitOffsetAt(i), starts[i]);
        EXPECT_EQ(index->LevelAt(i), LevelOf(specs[i]));
        EXPECT_EQ(index->SampleRateAt(i), 44100u);
    }
    EXPECT_EQ(index->EndTimeAt(299), 7836u);  // 300 x 26.1224 ms
    EXPECT_EQ(e.asked.size(), 300u);
    index->Release(index->RefCount());
}

TEST(StreamExporter, TargetLevelsShiftGainsAndRenewCrcs) {
    auto specs = Specs(10);
    std::vector<uint64_t> starts;
    TempFile in(Concat(specs, &starts)), out;
    ScriptedExporter e;
    e.targets = {{2, 0}, {3, 90}, {4, 200}};
    FrameIndex* index = FrameIndex::Create();
    ASSERT_TRUE(ExportRaw(e, out.path(), in.path(), starts[0], starts.back(), index));
    auto expected = specs;
    for (auto& row : expected[2].gains)
        for (int& g : row) g = 0;
    const int level3 = LevelOf(specs[3]);
    for (auto& row : expected[3].gains)
        for (int& g : row) g = std::max(0, g - (level3 - 90));
    const int level4 = LevelOf(specs[4]);
    for (auto& row : expected[4].gains)
        for (int& g : row) g = std::min(255, g + (200 - level4));
    EXPECT_EQ(ReadAll(out.path()), Concat(expected));
    EXPECT_EQ(index->LevelAt(2), 0);
    EXPECT_EQ(index->LevelAt(3), 90);
    EXPECT_EQ(index->LevelAt(4), 200);
    index->Release(index->RefCount());
}

// Segments B then A of the same file.  The last frame of the first segment
// is followed by a long run of junk: the parser refills its ring again and
// again while it searches for the next frame, and the frame still to be
// written must come through intact.
TEST(StreamExporter, SegmentsInAnyOrderAndThePendingFrameSurvivesLongJunk) {
    std::vector<TestFrame> specs;
    for (int i = 0; i < 60; ++i) {
        TestFrame f;
        f.bitrateIndex = 14;  // 320 kbit/s
        f.samplingIndex = 2;  // 32 kHz: 1440-byte frames
        f.bytes = 1440;
        f.gains[0][0] = 60 + i;
        f.fill = static_cast<uint8_t>(0x10 + i);
        specs.push_back(f);
    }
    std::vector<uint64_t> starts;
    std::vector<uint8_t> data = Concat(std::vector<TestFrame>(specs.begin(), specs.begin() + 40), &starts);
    data.resize(data.size() + 100'000, 0x00);
    const uint64_t base = data.size() * 8;
    std::vector<uint64_t> more;
    Append(data, Concat(std::vector<TestFrame>(specs.begin() + 40, specs.end()), &more));
    for (uint64_t b : more) starts.push_back(base + b);
    TempFile in(data), out;
    std::vector<TestFrame> expected(specs.begin() + 30, specs.begin() + 40);
    expected.insert(expected.end(), specs.begin() + 5, specs.begin() + 10);
    const std::vector<uint8_t> plain = Concat(expected);
    // Frame 5, at the joint, reaches back for main data; at the highest bit
    // rate it cannot grow.
    bitstream::FrameHeader h;
    ASSERT_TRUE(bitstream::ReadLayer3Header(plain.data() + 10 * 1440, h));
    const unsigned reach = bitstream::ReadMainDataBegin(plain.data() + 10 * 1440, h);
    ASSERT_GT(reach, 0u);
    for (const bool repair : {false, true}) {
        SCOPED_TRACE(repair ? "joints repaired" : "joints left as they are");
        ScriptedExporter e;
        e.SetRepairJoints(repair);
        e.later = {{in.path(), starts[5], starts[9]}};
        FrameIndex* index = FrameIndex::Create();
        ASSERT_TRUE(ExportRaw(e, out.path(), in.path(), starts[30], starts[39], index));
        // Repaired, the bytes frame 5 reaches back for, the end of frame 4,
        // are laid into the end of frame 39, the frame in front of it, which
        // is held back across the refills; nothing else changes.
        std::vector<uint8_t> want = plain;
        if (repair) {
            const std::vector<uint8_t> frame4 = Concat({specs[4]});
            std::copy(frame4.end() - reach, frame4.end(), want.begin() + 10 * 1440 - reach);
            EXPECT_EQ(e.Joints().repaired, 1u);
        }
        EXPECT_EQ(ReadAll(out.path()), want);
        ASSERT_EQ(index->Count(), 15u);
        for (uint32_t i = 0; i + 1 < 15; ++i) EXPECT_EQ(index->BitOffsetAt(i + 1) - index->BitOffsetAt(i), 1440u * 8);
        index->Release(index->RefCount());
    }
}

TEST(StreamExporter, LayerIIFramesAreLeftOutAndTheLastFrameEndsTheFile) {
    auto specs = Specs(8);
    specs[3].layer = 2;
    specs[3].bitrateIndex = 14;
    specs[3].samplingIndex = 2;
    specs[3].bytes = 1728;
    std::vector<uint64_t> starts;
    TempFile in(Concat(specs, &starts)), out;
    ScriptedExporter e;
    ASSERT_TRUE(ExportRaw(e, out.path(), in.path(), starts[0], starts.back(), nullptr));
    auto expected = specs;
    expected.erase(expected.begin() + 3);
    EXPECT_EQ(ReadAll(out.path()), Concat(expected));
    EXPECT_EQ(e.FramesWritten(), 7u);
}

TEST(StreamExporter, RiffExportReopensFromItsIndex) {
    auto specs = Specs(40, 0);  // MPEG-2, 64 kbit/s, 22050 Hz
    std::vector<uint64_t> starts;
    TempFile in(Concat(specs, &starts)), out;
    ScriptedExporter e;
    FrameIndex* index = FrameIndex::Create();
    ASSERT_TRUE(e.ExportRiff(in.path(), out.path(), StretchOf(in.path(), starts[0], starts.back()), index, nullptr, 0));
    const auto f = ReadAll(out.path());
    ASSERT_GT(f.size(), 68u);
    // 'fmt ': MPEG-2 block alignment uses the MPEG-1 formula, 144000 x 64 / 22050.
    EXPECT_EQ(f[20 + 12] | (f[20 + 13] << 8), 417);
    EXPECT_EQ(f[20 + 18], 4);       // Layer III
    EXPECT_EQ(f[20 + 30] & 0x10, 0);  // not MPEG-1
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 68, f.begin() + 68 + 40 * 208), Concat(specs));
    EXPECT_EQ(index->BitOffsetAt(0), 68u * 8);

    class Loader : public IndexedFrameSink, public StreamLoader {
    public:
        Loader() : StreamLoader(SilentUi(), this) {}
        std::vector<uint64_t> offsets;
        FrameIndex* kept = nullptr;
        void OnFrameIndexed(FrameIndex* i, uint32_t, uint16_t, uint64_t bit, uint32_t, uint16_t, uint16_t, uint16_t,
                            uint32_t) override {
            kept = i;
            offsets.push_back(bit);
        }
    } loader;
    uint32_t none = 0;
    ASSERT_TRUE(loader.Open(out.path(), nullptr, none));
    EXPECT_TRUE(loader.IndexChunkMode());
    loader.Scan();
    ASSERT_EQ(loader.offsets.size(), 40u);
    for (uint32_t i = 0; i < 40; ++i) EXPECT_EQ(loader.offsets[i], index->BitOffsetAt(i));
    EXPECT_EQ(loader.kept->VersionCode(), 0);
    loader.kept->Release(static_cast<uint32_t>(loader.offsets.size()));
    index->Release(index->RefCount());
}

// Frames that do not start on a byte boundary are written shifted onto one:
// the output holds the whole frames, and the new index points at them.
TEST(StreamExporter, FramesOffTheByteBoundaryAreWrittenAligned) {
    auto specs = Specs(12);
    std::vector<uint64_t> starts;
    const std::vector<uint8_t> aligned = Concat(specs, &starts);
    std::vector<uint8_t> shifted(aligned.size() + 4, 0);
    for (size_t i = 0; i < aligned.size(); ++i) {  // 3 bytes and 5 bits later
        shifted[i + 3] = static_cast<uint8_t>(shifted[i + 3] | (aligned[i] >> 5));
        shifted[i + 4] = static_cast<uint8_t>(aligned[i] << 3);
    }
    TempFile in(shifted), out;
    ScriptedExporter e;
    FrameIndex* index = FrameIndex::Create();
    ASSERT_TRUE(ExportRaw(e, out.path(), in.path(), starts[1] + 29, starts.back() + 29, index));
    EXPECT_EQ(ReadAll(out.path()), Concat(std::vector<TestFrame>(specs.begin() + 1, specs.end())));
    ASSERT_EQ(index->Count(), 11u);
    EXPECT_EQ(index->BitOffsetAt(1), 417u * 8);
    index->Release(index->RefCount());
}

// From bit 0 the exporter takes a raw file's frames the way the loader
// indexes it (the frame after leading junk or Layer II frames is left out
// until a Layer III frame was taken), so that `miravel convert` of a raw
// file needs no scan first: the output is exactly the loader's frames.
struct OnePassCase {
    const char* name;
    std::vector<uint8_t> (*make)();
};

std::vector<uint8_t> Frames(int count, int layer, int gainBase) {
    std::vector<TestFrame> specs = Specs(count);
    for (TestFrame& f : specs) {
        f.layer = layer;
        if (layer == 2) f.bitrateIndex = 8;  // 128 kbit/s: 417 bytes as well
        f.gains[0][0] += gainBase;
        f.protect = false;
    }
    return Concat(specs);
}

const OnePassCase kOnePassCases[] = {
    {"JunkBeforeTheFirstFrame",
     [] {
         std::vector<uint8_t> b(500, 0x40);
         Append(b, Frames(20, 1, 0));
         return b;
     }},
    {"LayerIIBeforeTheFirstLayerIII",
     [] {
         std::vector<uint8_t> b(500, 0x40);
         Append(b, Frames(3, 2, 0));  // the first is unconfirmed, the others continue its run
         b.resize(b.size() + 300, 0x40);
         Append(b, Frames(10, 1, 20));
         return b;
     }},
    {"FrameAtBitZeroThenJunkBetweenRuns",
     [] {
         std::vector<uint8_t> b = Frames(10, 1, 0);
         b.resize(b.size() + 777, 0x00);
         Append(b, Frames(10, 1, 30));
         return b;
     }},
};

void PrintTo(const OnePassCase& c, std::ostream* os) { *os << c.name; }

class OnePassExport : public ::testing::TestWithParam<OnePassCase> {};

TEST_P(OnePassExport, WritesExactlyTheLoadersFrames) {
    const std::vector<uint8_t> bytes = GetParam().make();
    TempFile in(bytes), out;

    class Loader : public IndexedFrameSink, public StreamLoader {
    public:
        Loader() : StreamLoader(SilentUi(), this) {}
        std::vector<uint64_t> offsets;
        void OnFrameIndexed(FrameIndex* i, uint32_t, uint16_t, uint64_t bit, uint32_t, uint16_t, uint16_t, uint16_t,
                            uint32_t) override {
            i->Release(1);
            offsets.push_back(bit);
        }
    } loader;
    uint32_t none = 0;
    ASSERT_TRUE(loader.Open(in.path(), nullptr, none));
    loader.Scan();
    ASSERT_FALSE(loader.offsets.empty());
    std::vector<uint8_t> expected;
    for (uint64_t bit : loader.offsets) {
        ASSERT_EQ(bit % 8, 0u);
        expected.insert(expected.end(), bytes.begin() + static_cast<long>(bit / 8),
                        bytes.begin() + static_cast<long>(bit / 8 + 417));
    }

    ScriptedExporter e;
    FrameIndex* index = FrameIndex::Create();
    ASSERT_TRUE(ExportRaw(e, out.path(), in.path(), 0, UINT64_MAX, index));
    EXPECT_EQ(ReadAll(out.path()), expected);
    EXPECT_EQ(index->Count(), loader.offsets.size());
    index->Release(index->RefCount());
}

INSTANTIATE_TEST_SUITE_P(Raw, OnePassExport, ::testing::ValuesIn(kOnePassCases),
                         [](const ::testing::TestParamInfo<OnePassCase>& p) { return std::string(p.param.name); });

TEST(StreamExporter, FailuresEndTheExportWithFailure) {
    auto specs = Specs(20);
    std::vector<uint64_t> starts;
    TempFile in(Concat(specs, &starts)), out;

    // A source that cannot be opened: the failure names the message that
    // tells it, with the source; the exporter itself tells nobody.
    test::RecordingUserInterface ui;
    ScriptedExporter missingFirst(ui);
    const Status first = ExportRaw(missingFirst, out.path(), "/nonexistent/a.mp3", 0, 100, nullptr);
    ASSERT_FALSE(first);
    EXPECT_EQ(first.failure().message, kStrCannotReadSource);
    EXPECT_EQ(first.failure().argument, "/nonexistent/a.mp3");
    EXPECT_EQ(first.failure().kind, FailureKind::NotFound);
    EXPECT_EQ(first.failure().error, ENOENT);
    EXPECT_EQ(first.failure().reason, "cannot read /nonexistent/a.mp3: No such file or directory");

    ScriptedExporter missingLater(ui);
    missingLater.later = {{"/nonexistent/b.mp3", 0, 100}};
    const Status later = ExportRaw(missingLater, out.path(), in.path(), starts[0], starts[5], nullptr);
    ASSERT_FALSE(later);
    EXPECT_EQ(later.failure().argument, "/nonexistent/b.mp3");
    EXPECT_EQ(later.failure().reason, "cannot read /nonexistent/b.mp3: No such file or directory");
    EXPECT_TRUE(ui.messages.empty());

    ScriptedExporter diskFull;
    const bitstream::FileHandle full = bitstream::CreateForWrite("/dev/full");
    ASSERT_NE(full, bitstream::kNoFile);
    EXPECT_FALSE(diskFull.ExportFrames(full, StretchOf(in.path(), starts[0], starts.back()), nullptr));
    bitstream::CloseFile(full);

    ScriptedExporter riffFull;
    EXPECT_FALSE(riffFull.ExportRiff(in.path(), "/dev/full", StretchOf(in.path(), starts[0], starts.back()), nullptr,
                                     nullptr, 0));
    ScriptedExporter riffUncreatable;
    EXPECT_FALSE(riffUncreatable.ExportRiff(in.path(), "/nonexistent/dir/x.wav",
                                            StretchOf(in.path(), starts[0], starts.back()), nullptr, nullptr, 0));
}

// ---- Why a write failed ------------------------------------------------------------

struct WriteFailureCase {
    const char* name;
    int frames;     // of the source: enough for more than one of the writer's buffers goes through its thread
    bool riff;
    const char* target;  // the output file; "/dev/full" fails every write
    bool byHandle;       // written through a handle opened here, as a save writes its temporary file
    int error;           // the errno the export must keep
};

void PrintTo(const WriteFailureCase& c, std::ostream* os) { *os << c.name; }

class ExportWriteFailure : public ::testing::TestWithParam<WriteFailureCase> {};

// The system's reason of a failed write survives to the caller, also when
// the writer's own thread met it.
TEST_P(ExportWriteFailure, KeepsTheSystemsReason) {
    const WriteFailureCase& c = GetParam();
    std::vector<uint64_t> starts;
    TempFile in(Concat(Specs(c.frames), &starts));
    ScriptedExporter e;
    Status exported;
    if (c.byHandle) {
        const bitstream::FileHandle out = bitstream::CreateForWrite(c.target);
        ASSERT_NE(out, bitstream::kNoFile);
        exported = c.riff ? e.ExportRiff(in.path(), out, StretchOf(in.path(), starts[0], starts.back()), nullptr, nullptr, 0)
                          : e.ExportFrames(out, StretchOf(in.path(), starts[0], starts.back()), nullptr);
        bitstream::CloseFile(out);
    } else {
        exported = e.ExportRiff(in.path(), c.target, StretchOf(in.path(), starts[0], starts.back()), nullptr, nullptr, 0);
    }
    ASSERT_FALSE(exported);
    EXPECT_EQ(exported.failure().kind, FailureKind::Io);
    EXPECT_EQ(exported.failure().error, c.error);
    EXPECT_EQ(exported.failure().reason, std::strerror(c.error));
    EXPECT_EQ(exported.failure().message, StringId{}) << "the caller names the file it was writing";
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, ExportWriteFailure,
    ::testing::Values(WriteFailureCase{"raw_small", 20, false, "/dev/full", true, ENOSPC},
                      WriteFailureCase{"raw_through_the_writers_thread", 2000, false, "/dev/full", true, ENOSPC},
                      WriteFailureCase{"riff_small", 20, true, "/dev/full", true, ENOSPC},
                      WriteFailureCase{"riff_through_the_writers_thread", 2000, true, "/dev/full", true, ENOSPC},
                      WriteFailureCase{"riff_created_at_a_path", 20, true, "/dev/full", false, ENOSPC},
                      WriteFailureCase{"riff_in_a_missing_folder", 20, true, "/nonexistent/dir/x.wav", false, ENOENT}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace miravel
