// Bad input through the miravel tool: a one-line error on standard error and
// exit status 1, or the documented behaviour, never a crash or a hang (every
// run has a time limit).  A failing conversion leaves OUT as it was.
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/roundtrip/roundtrip_support.h"
#include "tests/support/riff_builder.h"
#include "tests/support/test_frames.h"

namespace miravel::roundtrip {
namespace {

using test::PutBytes;
using test::RawChunk;

// What a case hands to the tool, and what the tool should find in it.
struct Input {
    std::string path;
    std::vector<uint64_t> offsets;  // bit offsets of the frames it should list
    std::vector<uint8_t> frames;    // the bytes `convert --raw` should write
};

// `count` 417-byte frames whose bytes all differ, as if starting at byte `base`.
std::vector<uint8_t> Frames(int count, uint64_t base, Input* in, int layer = 1) {
    const std::vector<uint8_t> out = test::BuildFrameRun(
        0, count,
        [layer](int i) {
            test::TestFrame f;
            f.layer = layer;
            f.gains[1][0] = 100 + i;
            f.fill = static_cast<uint8_t>(0x11 + i * 7 % 0xC0);
            return f;
        },
        in ? &in->offsets : nullptr, base);
    if (in) test::Append(in->frames, out);
    return out;
}

std::vector<uint8_t> Records(const std::vector<uint64_t>& bits) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < bits.size(); ++i) test::Append(out, test::IndexRecord(bits[i], static_cast<uint16_t>(i)));
    return out;
}

// A RIFF WAVE file with an index: 'fmt ' (tag 0x0050), `count` frames in
// 'data' from byte 68, 'syn1' with records for them (plus `extra` records
// after the second), then `after`.
std::vector<uint8_t> IndexedWave(int count, Input& in, const std::vector<uint64_t>& extra = {},
                                 std::vector<RawChunk> after = {}, int64_t syn1Declared = -1) {
    const std::vector<uint8_t> audio = Frames(count, 68, &in);
    std::vector<uint64_t> bits = in.offsets;
    bits.insert(bits.begin() + 2, extra.begin(), extra.end());
    std::vector<RawChunk> chunks{{"fmt ", test::FormatChunk(0x0050, 4, 0x10)}, {"data", audio},
                                 {"syn1", Records(bits), syn1Declared}};
    for (RawChunk& c : after) chunks.push_back(std::move(c));
    return test::BuildRiff("WAVE", chunks);
}

std::vector<uint8_t> Garbage(size_t n) {
    std::vector<uint8_t> out(n);
    uint32_t x = 0x2545F491;
    for (uint8_t& b : out) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(x >> 24);
    }
    return out;
}

struct BadInput {
    const char* name;
    std::function<Input(const ScratchDir&)> make;
    // Refused files: part of the error line (info, frames, convert) and of
    // what `scan` says (nullptr: scan finds frames the loader does not take).
    const char* refusal;
    const char* scanMessage;
    unsigned markers = 0;  // accepted files: markers `info` reports
};

Input Write(const ScratchDir& dir, const char* name, const std::vector<uint8_t>& bytes, Input in = {}) {
    in.path = dir.File(name);
    WriteAll(in.path, bytes);
    return in;
}

const BadInput kBadInputs[] = {
    {"EmptyFile", [](const ScratchDir& d) { return Write(d, "empty.mp3", {}); }, "bad format",
     "no MPEG audio Layer III frames found"},
    {"Directory",
     [](const ScratchDir& d) {
         Input in;
         in.path = d.File("folder.mp3");
         mkdir(in.path.c_str(), 0755);
         return in;
     },
     "Is a directory", "Is a directory"},
    {"MissingFile", [](const ScratchDir& d) { return Input{d.File("missing.mp3"), {}, {}}; },
     "No such file or directory", "No such file or directory"},
    {"GarbageOnly", [](const ScratchDir& d) { return Write(d, "garbage.mp3", Garbage(200'000)); }, "bad format",
     "no MPEG audio Layer III frames found"},
    {"LayerIIOnly", [](const ScratchDir& d) { return Write(d, "layer2.mp2", Frames(30, 0, nullptr, 2)); },
     "bad format", "(Layer II only)"},
    {"PcmWave",
     [](const ScratchDir& d) {
         return Write(d, "pcm.wav",
                      test::BuildRiff("WAVE", {{"fmt ", test::FormatChunk(0x0001, 16, 0, 16)},
                                                  {"data", std::vector<uint8_t>(4000, 0)}}));
     },
     "not an MPEG audio file this program reads", "no MPEG audio Layer III frames found"},
    {"IndexRecordsAllOutsideTheFile",
     [](const ScratchDir& d) {
         std::vector<uint8_t> bytes = test::BuildRiff(
             "WAVE", {{"fmt ", test::FormatChunk(0x0050, 4, 0x10)},
                      {"data", Frames(3, 68, nullptr)},
                      {"syn1", Records({uint64_t{1} << 40, uint64_t{7} << 50})}});
         return Write(d, "outside.wav", bytes);
     },
     "bad format", nullptr},
    // Documented behaviour.
    {"FrameTruncatedAtTheEnd",
     [](const ScratchDir& d) {
         Input in;
         std::vector<uint8_t> bytes = Frames(12, 0, &in);
         const std::vector<uint8_t> more = Frames(1, 0, nullptr);
         PutBytes(bytes, more.data(), 200);
         return Write(d, "truncated.mp3", bytes, in);
     },
     nullptr, nullptr},
    {"DataChunkPastTheEnd",
     [](const ScratchDir& d) {
         Input in;
         const size_t dataAt = 12 + 8 + 30 + 8;
         const std::vector<uint8_t> bytes = test::BuildRiff(
             "WAVE", {{"fmt ", test::FormatChunk(0x0055, 1, 0, 30)}, {"data", Frames(6, dataAt, &in), 0x00100000}});
         return Write(d, "data-past-end.wav", bytes, in);
     },
     nullptr, nullptr},
    {"FmtChunkPastTheEnd",
     [](const ScratchDir& d) {
         Input in;
         const size_t dataAt = 12 + 8 + 40 + 8;
         const std::vector<uint8_t> bytes = test::BuildRiff(
             "WAVE", {{"fmt ", test::FormatChunk(0x0050, 4, 0x10), 0x40000000}, {"data", Frames(6, dataAt, &in)}});
         return Write(d, "fmt-past-end.wav", bytes, in);
     },
     nullptr, nullptr},
    {"RiffSizePastTheEnd",
     [](const ScratchDir& d) {
         Input in;
         std::vector<uint8_t> bytes = IndexedWave(5, in);
         bytes[4] = bytes[5] = bytes[6] = 0xF0;
         bytes[7] = 0x7F;
         return Write(d, "riff-past-end.wav", bytes, in);
     },
     nullptr, nullptr},
    {"IndexChunkPastTheEnd",
     [](const ScratchDir& d) {
         Input in;
         const std::vector<uint8_t> bytes = IndexedWave(5, in, {}, {}, 24 * 1000);
         return Write(d, "syn1-past-end.wav", bytes, in);
     },
     nullptr, nullptr},
    {"IndexRecordsOutsideTheFileAreSkipped",
     [](const ScratchDir& d) {
         Input in;
         // Records f0 f1 X Y f2 f3: X lies far past the end, Y's header would
         // cross it ('syn1' is the last chunk, so Y is patched in place).
         std::vector<uint8_t> bytes = IndexedWave(4, in, {uint64_t{5} << 40, 0});
         const uint64_t crossing = (bytes.size() - 2) * 8;
         for (int i = 0; i < 8; ++i) bytes[bytes.size() - 3 * 24 + i] = static_cast<uint8_t>(crossing >> (8 * i));
         return Write(d, "some-outside.wav", bytes, in);
     },
     nullptr, nullptr},
    {"MarkChunkLargerThanTheMarkerBuffer",
     [](const ScratchDir& d) {
         Input in;
         std::vector<uint8_t> marks;
         for (int m = 0; m < 150; ++m) test::Append(marks, test::MarkerRecord(m % 5, 2, static_cast<uint16_t>(m), "m"));
         const std::vector<uint8_t> bytes = IndexedWave(5, in, {}, {{"mark", marks}});
         return Write(d, "many-marks.wav", bytes, in);
     },
     nullptr, nullptr, 100},
    {"MarkChunkPastTheEnd",
     [](const ScratchDir& d) {
         Input in;
         std::vector<uint8_t> marks = test::MarkerRecord(1, 0, 1, "a");
         test::Append(marks, test::MarkerRecord(3, 1, 2, "b"));
         const std::vector<uint8_t> bytes = IndexedWave(5, in, {}, {{"mark", marks, 0x7FFFFF00}});
         return Write(d, "mark-past-end.wav", bytes, in);
     },
     nullptr, nullptr, 2},
};

void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

class BadInputs : public ::testing::TestWithParam<BadInput> {};

void ExpectRefused(const RunResult& r, const std::string& command, const std::string& path, const char* reason) {
    EXPECT_EQ(r.exitStatus, 1) << Describe(r);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.out, "") << command;
    EXPECT_TRUE(IsOneLine(r.err)) << Describe(r);
    EXPECT_EQ(r.err.rfind("miravel " + command + ": ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(path), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(reason), std::string::npos) << r.err;
}

TEST_P(BadInputs, OneLineErrorOrDocumentedBehaviour) {
    const BadInput& c = GetParam();
    ScratchDir dir;
    const Input in = c.make(dir);
    const std::string out = dir.File("out.mp3");
    const std::vector<uint8_t> before{'k', 'e', 'e', 'p', '\n'};
    WriteAll(out, before);

    const RunResult info = Miravel({"info", in.path});
    const RunResult frames = Miravel({"frames", in.path, "--json"});
    const RunResult convert = Miravel({"convert", in.path, out, "--raw"});
    if (c.refusal) {
        ExpectRefused(info, "info", in.path, c.refusal);
        ExpectRefused(frames, "frames", in.path, c.refusal);
        ExpectRefused(convert, "convert", in.path, c.refusal);
        EXPECT_EQ(ReadAll(out), before) << "a failed conversion changed OUT";
        EXPECT_FALSE(TemporaryFileNextTo(out));
        if (c.scanMessage) ExpectRefused(Miravel({"scan", in.path}), "scan", in.path, c.scanMessage);
        return;
    }

    ASSERT_EQ(info.exitStatus, 0) << Describe(info);
    EXPECT_EQ(info.err, "");
    EXPECT_EQ(InfoField(info.out, "frames"), std::to_string(in.offsets.size()));
    EXPECT_EQ(InfoField(info.out, "markers"), std::to_string(c.markers));
    ASSERT_EQ(frames.exitStatus, 0) << Describe(frames);
    bool ok = false;
    const std::vector<ListedFrame> listed = ParseFramesJson(frames.out, ok);
    ASSERT_TRUE(ok) << frames.out;
    std::vector<uint64_t> offsets;
    for (const ListedFrame& f : listed) offsets.push_back(f.bitOffset);
    EXPECT_EQ(offsets, in.offsets);
    ASSERT_EQ(convert.exitStatus, 0) << Describe(convert);
    EXPECT_TRUE(ReadAll(out) == in.frames) << "convert --raw did not write exactly the frames";

    if (c.markers > 0) {
        // The markers the tool holds are what a RIFF save writes.
        const std::string riff = dir.File("out.wav");
        const RunResult save = Miravel({"convert", in.path, riff, "--riff"});
        ASSERT_EQ(save.exitStatus, 0) << Describe(save);
        const std::vector<uint8_t> w = ReadAll(riff);
        const std::vector<ChunkSpan> chunks = WalkChunks(w);
        const ChunkSpan* mark = FindChunk(chunks, "mark");
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->size, c.markers * 108);
    }
}

INSTANTIATE_TEST_SUITE_P(Cli, BadInputs, ::testing::ValuesIn(kBadInputs),
                         [](const ::testing::TestParamInfo<BadInput>& p) { return std::string(p.param.name); });

// Conversions that cannot write OUT: OUT is left as it was
// and no temporary file stays behind.
TEST(ConvertFailures, OutIsLeftUntouched) {
    ScratchDir dir;
    Input in;
    const std::string source = dir.File("in.mp3");
    WriteAll(source, Frames(8, 0, &in));
    const std::string folder = dir.File("folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    WriteAll(folder + "/inside", {1, 2, 3});
    struct Case {
        std::string out;
        const char* form;
        std::string reason;
    };
    const Case cases[] = {
        {folder, "--raw", "cannot write " + folder + ": it is a folder"},
        {folder, "--riff", "cannot write " + folder + ": it is a folder"},
        {dir.File("no/such/dir/out.mp3"), "--raw", "cannot create"},
        {dir.File("no/such/dir/out.wav"), "--riff", "cannot create"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out + " " + c.form);
        const RunResult r = Miravel({"convert", source, c.out, c.form});
        EXPECT_EQ(r.exitStatus, 1) << Describe(r);
        EXPECT_TRUE(IsOneLine(r.err)) << Describe(r);
        EXPECT_EQ(r.err.rfind("miravel convert: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_FALSE(TemporaryFileNextTo(c.out));
    }
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(ReadAll(folder + "/inside"), (std::vector<uint8_t>{1, 2, 3}));
}

// A raw IN is converted without being indexed first; when OUT cannot be
// written either, what is wrong with IN is still what the tool reports.
TEST(ConvertFailures, ABadRawInputIsToldBeforeAnUncreatableOutput) {
    ScratchDir dir;
    const std::string source = dir.File("garbage.mp3");
    WriteAll(source, Garbage(20'000));
    for (const char* form : {"--raw", "--riff"}) {
        SCOPED_TRACE(form);
        const RunResult r = Miravel({"convert", source, dir.File("no/such/dir/out"), form});
        ExpectRefused(r, "convert", source, "bad format");
    }
}

// An index whose records lie inside the file but on no frame.  The tool
// lists the four records as frames; a conversion that writes fewer frames
// than it listed has failed and must leave OUT alone.
TEST(ConvertFailures, IndexPointingAtNoFrameDoesNotReplaceOut) {
    ScratchDir dir;
    std::vector<uint64_t> bits;
    for (int i = 0; i < 4; ++i) bits.push_back((68 + uint64_t(i) * 400) * 8);
    const std::string source = dir.File("nowhere.wav");
    WriteAll(source, test::BuildRiff("WAVE", {{"fmt ", test::FormatChunk(0x0050, 4, 0x10)},
                                                 {"data", std::vector<uint8_t>(2000, 0x11)},
                                                 {"syn1", Records(bits)}}));
    const std::string out = dir.File("out.mp3");
    const std::vector<uint8_t> before{'k', 'e', 'e', 'p'};
    WriteAll(out, before);
    const RunResult r = Miravel({"convert", source, out, "--raw"});
    EXPECT_NE(r.exitStatus, 0) << Describe(r);
    EXPECT_TRUE(IsOneLine(r.err)) << Describe(r);
    EXPECT_EQ(ReadAll(out), before) << "OUT was replaced";
    EXPECT_FALSE(TemporaryFileNextTo(out));
}

// A FIFO nobody writes to: opening it for reading must not wait for a
// writer; the tool refuses a file that is not a regular file.
TEST(Hangs, FifoWithoutWriterIsRefused) {
    ScratchDir dir;
    const std::string fifo = dir.File("pipe.mp3");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const RunResult r = Miravel({"info", fifo}, 10);
    EXPECT_FALSE(r.timedOut) << "miravel info did not return within 10 s";
    EXPECT_EQ(r.exitStatus, 1) << Describe(r);
    EXPECT_TRUE(IsOneLine(r.err)) << Describe(r);
}

TEST(Usage, HelpOfEveryCommandExitsZero) {
    const std::vector<std::vector<std::string>> calls{
        {"--help"}, {"-h"}, {"info", "--help"}, {"frames", "--help"}, {"convert", "--help"}, {"scan", "--help"},
        {"info", "-h"}, {"frames", "-h"}, {"convert", "-h"}, {"scan", "-h"}};
    for (const auto& args : calls) {
        SCOPED_TRACE(args[0] + " " + args.back());
        const RunResult r = Miravel(args);
        EXPECT_EQ(r.exitStatus, 0) << Describe(r);
        EXPECT_EQ(r.err, "");
        const std::string usage = args.size() == 1 ? "usage: miravel COMMAND" : "usage: miravel " + args[0] + " ";
        EXPECT_EQ(r.out.rfind(usage, 0), 0u) << r.out;
    }
}

TEST(Usage, WrongArgumentsExitTwoWithOneLine) {
    const std::vector<std::vector<std::string>> calls{
        {"nonsense"}, {"info"}, {"info", "a", "b"}, {"frames"}, {"frames", "a", "--xml"},
        {"convert", "a"}, {"convert", "a", "b", "c"}, {"convert", "a", "b", "--mp4"}, {"scan"}, {"scan", "a", "b"}};
    for (const auto& args : calls) {
        std::string line;
        for (const std::string& a : args) line += a + " ";
        SCOPED_TRACE(line);
        const RunResult r = Miravel(args);
        EXPECT_EQ(r.exitStatus, 2) << Describe(r);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(IsOneLine(r.err)) << Describe(r);
    }
    // Without a command the tool prints its usage on standard error.
    const RunResult bare = Miravel({});
    EXPECT_EQ(bare.exitStatus, 2) << Describe(bare);
    EXPECT_EQ(bare.err.rfind("usage: miravel", 0), 0u) << bare.err;
}

}  // namespace
}  // namespace miravel::roundtrip
