// Tags and the encoder's info frame through `miravel convert` and `miravel
// edit`: a raw file's ID3v2, APEv2 and ID3v1 tags come back byte for byte
// (in RIFF output the ID3v2 tag as an "id3 " chunk, which a raw file saved
// from the RIFF file opens with again); --no-tags leaves the tags out and
// keeps the info frame true all the same; the frame right after an ID3v2 tag is a frame of the file,
// while a tag whose size points elsewhere leaves the first frame to the
// rule for junk; `miravel scan` counts that frame too; after an erase,
// ffprobe and mpg123 find the duration of the frames left, the seek table
// points at the right frames (mpg123 seeking by it lands within a frame of
// the middle), the LAME tag's CRCs hold, and its delay and padding are
// kept for an end the edit keeps and 0 for one it changes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/roundtrip/roundtrip_support.h"

namespace miravel::roundtrip {
namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// An ID3v2.3 tag of `body` bytes (a text frame, then padding).
std::vector<uint8_t> Id3v2Tag(size_t body) {
    std::vector<uint8_t> t = Bytes("ID3");
    t.insert(t.end(), {3, 0, 0});
    for (int shift = 21; shift >= 0; shift -= 7) t.push_back(static_cast<uint8_t>((body >> shift) & 0x7F));
    std::vector<uint8_t> frame = Bytes("TIT2");
    frame.insert(frame.end(), {0, 0, 0, 6, 0, 0, 0});
    for (char c : std::string("Title")) frame.push_back(static_cast<uint8_t>(c));
    frame.resize(body, 0);
    t.insert(t.end(), frame.begin(), frame.end());
    return t;
}

// An APEv2 tag with a header and one item.
std::vector<uint8_t> ApeTag() {
    std::vector<uint8_t> item = {5, 0, 0, 0, 0, 0, 0, 0};
    for (char c : std::string("Album")) item.push_back(static_cast<uint8_t>(c));
    item.push_back(0);
    for (char c : std::string("Light")) item.push_back(static_cast<uint8_t>(c));
    auto block = [&](uint32_t flags) {
        std::vector<uint8_t> b = Bytes("APETAGEX");
        for (uint32_t v : {2000u, static_cast<uint32_t>(item.size() + 32), 1u, flags})
            for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        b.resize(32, 0);
        return b;
    };
    std::vector<uint8_t> t = block(0xA0000000u);  // header: a header exists, this is it
    t.insert(t.end(), item.begin(), item.end());
    const std::vector<uint8_t> footer = block(0x80000000u);
    t.insert(t.end(), footer.begin(), footer.end());
    return t;
}

std::vector<uint8_t> Id3v1Tag() {
    std::vector<uint8_t> t = Bytes("TAGA title");
    t.resize(128, 0);
    return t;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The frames of a corpus file, back to back, without its tags.
std::vector<uint8_t> CorpusFrames(const std::string& name) {
    const std::vector<uint8_t> in = ReadAll(CorpusFilePath(name));
    const StreamBounds b = FindStream(in);
    bool tiled = false;
    const std::vector<FrameSpan> frames = TileFrames(in, b.first, b.end, tiled);
    EXPECT_TRUE(tiled) << name;
    return Concat(in, frames);
}

size_t ListedCount(const std::string& path) {
    const RunResult r = Miravel({"frames", path, "--json"});
    EXPECT_EQ(r.exitStatus, 0) << Describe(r);
    bool ok = false;
    const size_t n = ParseFramesJson(r.out, ok).size();
    EXPECT_TRUE(ok);
    return n;
}

size_t FrameCountOf(const std::vector<uint8_t>& frames) {
    bool tiled = false;
    const size_t n = TileFrames(frames, 0, frames.size(), tiled).size();
    EXPECT_TRUE(tiled);
    return n;
}

// Each file wrapped in every tag: every way out keeps them byte for byte,
// --no-tags gives the frames alone, and every frame is listed, the one
// after the ID3v2 tag included.  Info frame, no info frame, CBR, VBR.
TEST(Tags, KeptByteForByteAndLeftOutOnRequest) {
    for (const char* name : {"m1-44k-joint-cbr128.mp3", "m1-44k-joint-vbr.mp3", "m2-16k-mono-crc.mp3",
                             "m1-48k-joint-cbr64-notag.mp3"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> frames = CorpusFrames(name);
        const std::vector<uint8_t> id3v2 = Id3v2Tag(300);
        const std::vector<uint8_t> tagged = Join({id3v2, frames, ApeTag(), Id3v1Tag()});
        ScratchDir dir;
        const std::string in = dir.File("in.mp3");
        WriteAll(in, tagged);
        EXPECT_EQ(ListedCount(in), FrameCountOf(frames)) << "the frame after the ID3v2 tag is not indexed";

        const struct {
            std::vector<std::string> args;
            std::vector<uint8_t> expected;
        } ways[] = {
            {{"convert", in, dir.File("c.mp3")}, tagged},
            {{"edit", in, "-o", dir.File("e.mp3")}, tagged},
            {{"convert", in, dir.File("cn.mp3"), "--no-tags"}, frames},
            {{"edit", in, "-o", dir.File("en.mp3"), "--no-tags"}, frames},
        };
        for (const auto& way : ways) {
            const RunResult r = Miravel(way.args);
            ASSERT_EQ(r.exitStatus, 0) << Describe(r);
            const std::string& out = way.args[0] == "convert" ? way.args[2] : way.args[3];
            EXPECT_TRUE(ReadAll(out) == way.expected) << "output of " << way.args[0] << " " << way.args.back();
        }

        // RIFF: the ID3v2 tag as an "id3 " chunk.
        const std::string riff = dir.File("out.wav");
        const RunResult r = Miravel({"convert", in, riff, "--riff"});
        ASSERT_EQ(r.exitStatus, 0) << Describe(r);
        const std::vector<uint8_t> file = ReadAll(riff);
        const std::vector<ChunkSpan> chunks = WalkChunks(file);
        const ChunkSpan* chunk = FindChunk(chunks, "id3 ");
        ASSERT_NE(chunk, nullptr) << "no id3 chunk";
        EXPECT_TRUE(std::vector<uint8_t>(file.begin() + static_cast<long>((chunk->headerOffset + 8)),
                                         file.begin() + static_cast<long>((chunk->headerOffset + 8) + chunk->size)) == id3v2);

        // And from RIFF: raw output opens with the chunk's tag again (a RIFF
        // file has no place for the end tags); RIFF output holds the chunk
        // once.
        const struct {
            std::vector<std::string> args;
            std::vector<uint8_t> expected;
        } fromRiff[] = {
            {{"convert", riff, dir.File("back.mp3"), "--raw"}, Join({id3v2, frames})},
            {{"convert", riff, dir.File("backn.mp3"), "--raw", "--no-tags"}, frames},
        };
        for (const auto& way : fromRiff) {
            const RunResult back = Miravel(way.args);
            ASSERT_EQ(back.exitStatus, 0) << Describe(back);
            EXPECT_TRUE(ReadAll(way.args[2]) == way.expected) << "output of " << way.args.back();
        }
        // A chunk whose tag claims more bytes than the chunk holds opens no
        // raw file: the frames come alone.
        std::vector<uint8_t> claims = file;
        claims[chunk->headerOffset + 8 + 9] = static_cast<uint8_t>(claims[chunk->headerOffset + 8 + 9] + 1);
        const std::string bad = dir.File("bad.wav");
        WriteAll(bad, claims);
        const RunResult fromBad = Miravel({"convert", bad, dir.File("bad.mp3"), "--raw"});
        ASSERT_EQ(fromBad.exitStatus, 0) << Describe(fromBad);
        EXPECT_TRUE(ReadAll(dir.File("bad.mp3")) == frames) << "a tag longer than its chunk was written";

        const std::string again = dir.File("again.wav");
        const RunResult r2 = Miravel({"convert", riff, again});
        ASSERT_EQ(r2.exitStatus, 0) << Describe(r2);
        const std::vector<uint8_t> againBytes = ReadAll(again);
        const std::vector<ChunkSpan> againChunks = WalkChunks(againBytes);
        EXPECT_EQ(std::count_if(againChunks.begin(), againChunks.end(),
                                [](const ChunkSpan& c) { return c.id == "id3 "; }),
                  1);
    }
}

// A tag whose size does not point at the first frame: the first frame is
// judged as after junk (not taken), every later frame is.
TEST(Tags, TagSizeNotAtTheFirstFrameLeavesTheJunkRule) {
    const std::vector<uint8_t> frames = CorpusFrames("m1-44k-joint-cbr128.mp3");
    const size_t n = FrameCountOf(frames);
    const std::vector<uint8_t> tag = Id3v2Tag(300);
    const struct {
        const char* what;
        long shift;  // the stated size minus the real one
    } cases[] = {{"into the first frame", 200}, {"past the first frame's start", 1}, {"short of the first frame", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> lying = Id3v2Tag(static_cast<size_t>(300 + c.shift));
        lying.resize(tag.size());
        std::copy(tag.begin() + 10, tag.end(), lying.begin() + 10);
        ScratchDir dir;
        const std::string in = dir.File("in.mp3");
        WriteAll(in, Join({lying, frames}));
        EXPECT_EQ(ListedCount(in), n - 1);
    }
}

// An encoder's file with an ID3v2 tag in front and no info frame (lame -t
// --id3v2-only): `miravel scan` and `miravel joints` take the frame right
// after the tag as the editor indexes it, so they, info and the frame list
// all give the frames the file holds.
TEST(Tags, ScanCountsTheFrameAfterTheTagAsTheEditorDoes) {
    const struct {
        const char* what;
        std::vector<std::string> lameOptions;
    } cases[] = {{"MPEG-1 CBR", {"-b", "128"}},
                 {"MPEG-2 VBR with CRC", {"-V", "4", "-p", "--resample", "22.05"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const std::string wav = dir.File("in.wav"), in = dir.File("in.mp3");
        const RunResult made = RunProgram({"sox", "-R", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "0.5",
                                           "sine", "300-2000", "sine", "440", "vol", "0.6"});
        ASSERT_EQ(made.exitStatus, 0) << Describe(made);
        std::vector<std::string> lame = {"lame", "--quiet", "-t", "--id3v2-only", "--tt", "A title"};
        lame.insert(lame.end(), c.lameOptions.begin(), c.lameOptions.end());
        lame.insert(lame.end(), {wav, in});
        const RunResult encoded = RunProgram(lame);
        ASSERT_EQ(encoded.exitStatus, 0) << Describe(encoded);

        const std::vector<uint8_t> bytes = ReadAll(in);
        ASSERT_GE(bytes.size(), 10u);
        ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 3), "ID3") << "lame wrote no ID3v2 tag in front";
        const StreamBounds b = FindStream(bytes);
        const std::vector<uint8_t> frames(bytes.begin() + static_cast<long>(b.first), bytes.begin() + static_cast<long>(b.end));
        const size_t n = FrameCountOf(frames);
        ASSERT_GT(n, 10u);

        const RunResult scan = Miravel({"scan", in});
        ASSERT_EQ(scan.exitStatus, 0) << Describe(scan);
        const RunResult info = Miravel({"info", in});
        ASSERT_EQ(info.exitStatus, 0) << Describe(info);
        EXPECT_EQ(InfoField(scan.out, "frames"), std::to_string(n)) << scan.out;
        EXPECT_EQ(InfoField(info.out, "frames"), std::to_string(n)) << info.out;
        EXPECT_EQ(ListedCount(in), n);
        const RunResult joints = Miravel({"joints", "--summary", in});
        ASSERT_EQ(joints.exitStatus, 0) << Describe(joints);
        EXPECT_EQ(InfoField(joints.out, "frames"), std::to_string(n)) << joints.out;
    }
}

// CRC-16 of polynomial 0x8005, reflected, one bit at a time.
uint16_t Crc16(const uint8_t* d, size_t n) {
    uint16_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        crc ^= d[i];
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001u) : crc >> 1;
    }
    return crc;
}

// ffprobe's duration in seconds.
double FfprobeSeconds(const std::string& path) {
    const RunResult r = test::RunProgram(
        {"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path});
    EXPECT_EQ(r.exitStatus, 0) << Describe(r);
    return std::atof(r.out.c_str());
}

// The frames mpg123 announces before decoding (done + left, after two).
long Mpg123Frames(const std::string& path) {
    const RunResult r = test::RunProgram({"mpg123", "-t", "-v", "-n", "2", path});
    long done = -1, left = -1;
    for (size_t at = r.err.find("> "); at != std::string::npos; at = r.err.find("> ", at + 1))
        std::sscanf(r.err.c_str() + at, "> %ld+%ld", &done, &left);
    EXPECT_GE(done, 0) << r.err;
    return done + left;
}

// Where mpg123 lands when asked to start at audio frame `frame`: the
// sample, in its decode of the whole file, at which the fifth frame it
// plays begins (the first ones after a jump may differ while the decoder
// fills its reservoir), less four frames.  `fuzzy` makes it take the
// place from the info frame's seek table, as players do, rather than
// walk the frames.  -1 when the decode is not found in the whole one.
long Mpg123Lands(const std::string& path, long frame, bool fuzzy, const std::string& whole) {
    std::vector<std::string> argv = {"mpg123", "-q", "-s", "-k", std::to_string(frame), "-n", "12"};
    if (fuzzy) argv.insert(argv.begin() + 1, "--fuzzy");
    argv.push_back(path);
    const RunResult r = test::RunProgram(argv);
    EXPECT_EQ(r.exitStatus, 0) << Describe(r);
    const size_t frameBytes = 1152 * 4;  // 16-bit stereo
    if (r.out.size() < 6 * frameBytes) return -1;
    const std::string fifth = r.out.substr(4 * frameBytes, frameBytes);
    for (size_t at = whole.find(fifth); at != std::string::npos; at = whole.find(fifth, at + 1))
        if (at % 4 == 0) return static_cast<long>(at / 4) - 4 * 1152;
    return -1;
}

// Erasing frames of a VBR file: the players count the frames that are
// left, and the seek table's middle entry points within one frame of the
// middle frame.
TEST(InfoFrame, DurationAndSeekTableFitAfterAnErase) {
    const std::string path = CorpusFilePath("m1-44k-joint-vbr.mp3");
    const std::vector<uint8_t> source = ReadAll(path);
    ScratchDir dir;
    const std::string out = dir.File("out.mp3");
    const size_t total = ListedCount(path);  // the info frame and the audio frames
    ASSERT_GT(total, 100u);
    const RunResult r = Miravel({"edit", path, "-o", out, "--erase", "30-59"});
    ASSERT_EQ(r.exitStatus, 0) << Describe(r);
    const std::vector<uint8_t> written = ReadAll(out);
    const size_t audio = total - 1 - 30;
    const double frameSeconds = 1152.0 / 44100;
    EXPECT_NEAR(FfprobeSeconds(out), static_cast<double>(audio) * frameSeconds, frameSeconds);
    EXPECT_NEAR(static_cast<double>(Mpg123Frames(out)), static_cast<double>(audio), 1.0);

    bool tiled = false;
    const std::vector<FrameSpan> frames = TileFrames(written, 0, written.size(), tiled);
    ASSERT_TRUE(tiled);
    ASSERT_EQ(frames.size(), audio + 1);
    const size_t info = 36;  // MPEG-1 stereo: header and side information
    const std::string tag(written.begin() + info, written.begin() + info + 4);
    ASSERT_TRUE(tag == "Xing" || tag == "Info") << "no info frame";
    const double bytes = static_cast<double>(written.size());
    const double middle = written[info + 16 + 50] * bytes / 256;
    const FrameSpan& half = frames[1 + audio / 2];
    EXPECT_LT(std::fabs(middle - static_cast<double>(half.offset)), static_cast<double>(half.size) * 2)
        << "the seek table's middle entry is off";

    // The LAME tag after the Xing fields: its CRC of the audio frames and
    // its own CRC (over the frame's first 190 bytes) hold for the file as
    // written.
    const uint32_t flags = uint32_t{written[info + 4]} << 24 | uint32_t{written[info + 5]} << 16 |
                           uint32_t{written[info + 6]} << 8 | written[info + 7];
    const size_t lame = info + 8 + (flags & 1 ? 4 : 0) + (flags & 2 ? 4 : 0) + (flags & 4 ? 100 : 0) +
                        (flags & 8 ? 4 : 0);
    ASSERT_EQ(std::string(written.begin() + lame, written.begin() + lame + 4), "LAME");
    auto be16 = [&](size_t at) { return static_cast<uint16_t>(written[at] << 8 | written[at + 1]); };
    const size_t audioStart = frames[1].offset, audioEnd = frames.back().offset + frames.back().size;
    EXPECT_EQ(be16(lame + 32), Crc16(written.data() + audioStart, audioEnd - audioStart)) << "audio CRC";
    EXPECT_EQ(be16(lame + 34), Crc16(written.data(), lame + 34)) << "tag CRC";

    // mpg123 seeking to the middle by the seek table lands within one frame
    // of where walking the frames lands, also with the tags left out
    // (--no-tags), which keeps the info frame true all the same.
    const std::string noTags = dir.File("no-tags.mp3");
    ASSERT_EQ(Miravel({"edit", path, "-o", noTags, "--erase", "30-59", "--no-tags"}).exitStatus, 0);
    const long middleFrame = static_cast<long>(audio / 2);
    for (const std::string& file : {out, noTags}) {
        SCOPED_TRACE(file);
        const RunResult decoded = test::RunProgram({"mpg123", "-q", "-s", file});
        ASSERT_EQ(decoded.exitStatus, 0) << Describe(decoded);
        const long walked = Mpg123Lands(file, middleFrame, false, decoded.out);
        const long jumped = Mpg123Lands(file, middleFrame, true, decoded.out);
        ASSERT_GE(walked, 0);
        ASSERT_GE(jumped, 0);
        EXPECT_LE(std::labs(jumped - walked), 1152) << "a seek by the table lands " << jumped - walked << " samples off";
    }
}

// The LAME tag's encoder delay and padding: the samples a player skips at
// the start and at the end.  An edit that keeps an end keeps its figure;
// one that takes the encoder's first or last frames away sets it to 0, so
// that a gapless player plays every sample of the frames that now end the
// file: mpg123 decodes exactly audio frames x 1152 less the delay and the
// padding, or less the 529 samples its synthesis filter still holds after
// the last frame where the padding is shorter than that.
TEST(InfoFrame, DelayAndPaddingDescribeTheEndsThatAreLeft) {
    const std::string path = CorpusFilePath("m1-44k-joint-vbr.mp3");
    const size_t total = ListedCount(path);  // the info frame and the audio frames
    ASSERT_GT(total, 100u);
    const std::string last10 = std::to_string(total - 10) + "-" + std::to_string(total - 1);
    const struct {
        const char* name;
        std::vector<std::string> ops;
        size_t erased;
        bool keepsStart, keepsEnd;
    } cases[] = {
        {"no edit", {}, 0, true, true},
        {"middle erased", {"--erase", "30-59"}, 30, true, true},
        {"start erased", {"--erase", "1-10"}, 10, false, true},
        {"end erased", {"--erase", last10}, 10, true, false},
        {"both ends erased", {"--erase", last10, "--erase", "1-10"}, 20, false, false},
    };
    ScratchDir dir;
    auto delayAndPadding = [](const std::vector<uint8_t>& file) {
        const size_t info = 36;  // MPEG-1 stereo: header and side information
        const uint32_t flags = uint32_t{file[info + 4]} << 24 | uint32_t{file[info + 5]} << 16 |
                               uint32_t{file[info + 6]} << 8 | file[info + 7];
        const size_t lame = info + 8 + (flags & 1 ? 4 : 0) + (flags & 2 ? 4 : 0) + (flags & 4 ? 100 : 0) +
                            (flags & 8 ? 4 : 0);
        EXPECT_EQ(std::string(file.begin() + lame, file.begin() + lame + 4), "LAME");
        EXPECT_EQ(static_cast<uint16_t>(file[lame + 34] << 8 | file[lame + 35]), Crc16(file.data(), lame + 34))
            << "tag CRC";
        return std::pair<int, int>{file[lame + 21] << 4 | file[lame + 22] >> 4, (file[lame + 22] & 0x0F) << 8 | file[lame + 23]};
    };
    const auto [sourceDelay, sourcePadding] = delayAndPadding(ReadAll(path));
    ASSERT_GT(sourceDelay, 0);
    ASSERT_GT(sourcePadding, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir.File("out.mp3");
        std::vector<std::string> argv = {"edit", path, "-o", out};
        argv.insert(argv.end(), c.ops.begin(), c.ops.end());
        const RunResult r = Miravel(argv);
        ASSERT_EQ(r.exitStatus, 0) << Describe(r);
        const auto [delay, padding] = delayAndPadding(ReadAll(out));
        EXPECT_EQ(delay, c.keepsStart ? sourceDelay : 0);
        EXPECT_EQ(padding, c.keepsEnd ? sourcePadding : 0);
        const RunResult decoded = test::RunProgram({"mpg123", "-q", "-s", "--stereo", out});
        ASSERT_EQ(decoded.exitStatus, 0) << Describe(decoded);
        const long audio = static_cast<long>(total - 1 - c.erased);
        EXPECT_EQ(static_cast<long>(decoded.out.size() / 4), audio * 1152 - delay - std::max(padding, 529));
    }
}

// With tags off (--no-tags, or the "Keep tags" setting 0) the info frame
// is kept true all the same: in an edited file, a file converted from one
// whose info frame is stale, a part of a split and RIFF output, it counts
// the audio frames written after it, as players then show.
TEST(InfoFrame, StaysTrueWithTagsOff) {
    const std::string path = CorpusFilePath("m1-44k-joint-vbr.mp3");
    ScratchDir dir;
    // The settings: none, or "Keep tags" off.
    const std::string noSettings = dir.File("none"), tagsOff = dir.File("off");
    std::filesystem::create_directories(noSettings);
    std::filesystem::create_directories(tagsOff + "/KORVANTE/Miravel Editor");
    WriteAll(tagsOff + "/KORVANTE/Miravel Editor/settings.ini", Bytes("[Settings]\nKeep tags=0\n"));
    // A file whose info frame claims 40 frames more than it holds.
    const std::vector<uint8_t> source = ReadAll(path);
    const StreamBounds b = FindStream(source);
    bool tiled = false;
    const std::vector<FrameSpan> sourceFrames = TileFrames(source, b.first, b.end, tiled);
    ASSERT_TRUE(tiled);
    ASSERT_GT(sourceFrames.size(), 100u);
    const std::string cut = dir.File("cut.mp3");
    WriteAll(cut, std::vector<uint8_t>(source.begin(), source.begin() + static_cast<long>(sourceFrames[sourceFrames.size() - 40].offset)));
    const std::string cue = dir.File("two.cue");
    WriteAll(cue, Bytes("FILE \"x.mp3\" MP3\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 00:01:00\n"));
    const std::string out = dir.File("out.mp3"), riff = dir.File("out.wav"), parts = dir.File("parts");

    const struct {
        const char* name;
        const std::string& settings;
        std::vector<std::string> args;
        std::string written;
    } cases[] = {
        {"edit --no-tags", noSettings, {"edit", path, "-o", out, "--erase", "30-59", "--no-tags"}, out},
        {"edit, Keep tags off", tagsOff, {"edit", path, "-o", out, "--erase", "30-59"}, out},
        {"edit --no-tags --riff", noSettings, {"edit", path, "-o", riff, "--erase", "30-59", "--no-tags", "--riff"}, riff},
        {"convert --no-tags of a stale file", noSettings, {"convert", cut, out, "--no-tags"}, out},
        {"split --no-tags", noSettings, {"split", path, "-o", parts, "--cue", cue, "--pattern", "{n}", "--no-tags"},
         parts + "/01.mp3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv = {"env", "XDG_CONFIG_HOME=" + c.settings, MIRAVEL_CLI_PATH};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const RunResult r = RunProgram(argv);
        ASSERT_EQ(r.exitStatus, 0) << Describe(r);
        const std::vector<uint8_t> file = ReadAll(c.written);
        // The frames: the whole file, or a RIFF file's 'data' chunk.
        size_t first = 0, end = file.size();
        if (c.written == riff) {
            const std::vector<ChunkSpan> chunks = WalkChunks(file);
            const ChunkSpan* data = FindChunk(chunks, "data");
            ASSERT_NE(data, nullptr);
            first = data->headerOffset + 8;
            end = first + data->size;
        }
        const std::vector<FrameSpan> frames = TileFrames(file, first, end, tiled);
        ASSERT_TRUE(tiled);
        ASSERT_GT(frames.size(), 2u);
        const size_t info = first + 36;  // MPEG-1 stereo: header and side information
        const std::string tag(file.begin() + static_cast<long>(info), file.begin() + static_cast<long>(info + 4));
        ASSERT_TRUE(tag == "Xing" || tag == "Info") << "no info frame";
        ASSERT_TRUE(file[info + 7] & 1) << "no frame count";
        const uint32_t counted = uint32_t{file[info + 8]} << 24 | uint32_t{file[info + 9]} << 16 |
                                 uint32_t{file[info + 10]} << 8 | file[info + 11];
        EXPECT_EQ(counted, frames.size() - 1);
        std::filesystem::remove(c.written);
    }
}

}  // namespace
}  // namespace miravel::roundtrip
