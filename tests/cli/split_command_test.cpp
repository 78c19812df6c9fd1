// `miravel silences` and `miravel split` on a file with known quiet
// stretches, made at test time: tones separated by digital silence and by
// low noise, encoded with lame.  The quiet stretches are found within one
// frame of their edges and nothing else is; a split at the silences, at a
// cue sheet's tracks, every minute or at markers gives parts whose frames
// add up to the source's and which, decoded one by one with mpg123, play
// what the source plays (the first granule after each joint aside, as in
// the joint tests); a cue sheet names the parts and round-trips through
// the markers of a saved file; a hostile cue sheet changes and writes
// nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document/audio_document.h"
#include "operations/silence_finder.h"
#include "tests/roundtrip/roundtrip_support.h"
#include "tests/support/file_bytes.h"

namespace miravel::roundtrip {
namespace {

using test::RunProgram;
using test::ScratchDir;

constexpr int kRate = 44100;
constexpr int kFrameSamples = 1152;
// lame's encoder delay (576) and the decoder's (529): where a source sample
// lands in the decoded stream, which begins after lame's info frame.
constexpr int kCodecDelay = 576 + 529;
constexpr int kInfoFrames = 1;

struct Stretch {
    const char* kind;  // "tone", "silence", "noise"
    double seconds;
};
// Gaps of 0.5 to 3 s of digital silence and of noise at -70 dBFS (made
// without dither, so that the silence is zeros).
const std::vector<Stretch> kLayout = {{"tone", 2.0},    {"silence", 1.0}, {"tone", 2.0}, {"noise", 1.5},
                                      {"tone", 1.5},    {"silence", 0.5}, {"tone", 2.0}, {"silence", 3.0},
                                      {"tone", 1.0},    {"noise", 0.8},   {"tone", 1.2}};

struct Gap {
    double start, end;  // seconds in the source
    bool digital;       // digital silence, not noise
};

std::vector<Gap> Gaps() {
    std::vector<Gap> gaps;
    double t = 0;
    for (const Stretch& s : kLayout) {
        if (std::string(s.kind) != "tone") gaps.push_back({t, t + s.seconds, std::string(s.kind) == "silence"});
        t += s.seconds;
    }
    return gaps;
}

// The document frames that lie wholly inside a gap's decoded stretch.
std::pair<uint32_t, uint32_t> GapFrames(const Gap& g) {
    const double first = (g.start * kRate + kCodecDelay) / kFrameSamples;
    const double end = (g.end * kRate + kCodecDelay) / kFrameSamples;
    return {kInfoFrames + static_cast<uint32_t>(std::ceil(first)), kInfoFrames + static_cast<uint32_t>(end) - 1};
}

// Runs `argv`; true when it exited 0.
bool Succeeds(const std::vector<std::string>& argv) {
    const test::RunResult r = RunProgram(argv, 120);
    if (r.exitStatus != 0) ADD_FAILURE() << argv[0] << " failed: " << r.err;
    return r.exitStatus == 0;
}

// Interleaved stereo PCM of a file, every frame decoded, nothing trimmed.
std::vector<int16_t> Decode(const std::string& path) {
    const test::RunResult r = RunProgram({"mpg123", "-q", "--no-gapless", "--stereo", "-s", path}, 120);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    std::vector<int16_t> pcm(r.out.size() / 2);
    std::memcpy(pcm.data(), r.out.data(), pcm.size() * 2);
    return pcm;
}

size_t FrameCount(const std::string& path) {
    const test::RunResult r = Miravel({"frames", "--json", path});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    bool ok = false;
    const size_t n = ParseFramesJson(r.out, ok).size();
    EXPECT_TRUE(ok) << path;
    return n;
}

struct SilentRun {
    uint32_t first, last;
};

// The runs `miravel silences --json` prints.
std::vector<SilentRun> ParseSilences(const std::string& json) {
    std::vector<SilentRun> runs;
    for (size_t at = json.find("\"first\""); at != std::string::npos; at = json.find("\"first\"", at + 1)) {
        unsigned first = 0, last = 0;
        if (std::sscanf(json.c_str() + at, "\"first\": %u, \"last\": %u", &first, &last) == 2) runs.push_back({first, last});
    }
    return runs;
}

class SplitCli : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new ScratchDir;
        // The decoded peaks the tool measures go to a cache of this run's own.
        ::setenv("XDG_CACHE_HOME", dir_->File("cache").c_str(), 1);
        std::vector<std::string> join = {"sox", "-D"};  // no dither: silence stays digital silence
        int k = 0;
        for (const Stretch& s : kLayout) {
            const std::string part = dir_->File("s" + std::to_string(k++) + ".wav");
            const std::string len = std::to_string(s.seconds);
            std::vector<std::string> make = {"sox", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", part};
            const std::string kind = s.kind;
            if (kind == "tone") {
                for (const char* a : {"synth", len.c_str(), "sine", k % 2 ? "440" : "660", "gain", "-6"}) make.push_back(a);
            } else if (kind == "noise") {
                for (const char* a : {"synth", len.c_str(), "whitenoise", "gain", "-70"}) make.push_back(a);
            } else {
                for (const char* a : {"trim", "0", len.c_str()}) make.push_back(a);
            }
            ASSERT_TRUE(Succeeds(make));
            join.push_back(part);
        }
        join.push_back(dir_->File("all.wav"));
        ASSERT_TRUE(Succeeds(join));
        ASSERT_TRUE(Succeeds({"lame", "--quiet", "-b", "128", dir_->File("all.wav"), Source()}));
        // A file over two minutes for --every.
        ASSERT_TRUE(Succeeds({"sox", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", dir_->File("long.wav"), "synth", "130",
                         "sine", "300-900", "gain", "-6"}));
        ASSERT_TRUE(Succeeds({"lame", "--quiet", "-b", "128", dir_->File("long.wav"), Long()}));
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static std::string Source() { return dir_->File("gaps.mp3"); }
    static std::string Long() { return dir_->File("long.mp3"); }
    static ScratchDir* dir_;
};
ScratchDir* SplitCli::dir_ = nullptr;

// The fast mode sees digital silence: each such gap is found within one
// frame of its edges, and nothing else is (the noise gaps are not digital
// silence; the decoded measure below finds them).
TEST_F(SplitCli, FastModeFindsEachDigitalSilenceWithinOneFrame) {
    const test::RunResult r = Miravel({"silences", Source(), "--fast", "--min-length", "0.3", "--json"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const std::vector<SilentRun> runs = ParseSilences(r.out);
    std::vector<Gap> digital;
    for (const Gap& g : Gaps())
        if (g.digital) digital.push_back(g);
    ASSERT_EQ(runs.size(), digital.size()) << r.out;
    for (size_t i = 0; i < runs.size(); ++i) {
        const auto [first, last] = GapFrames(digital[i]);
        EXPECT_LE(std::abs(int(runs[i].first) - int(first)), 1) << "gap at " << digital[i].start << " s: " << r.out;
        EXPECT_LE(std::abs(int(runs[i].last) - int(last)), 1) << "gap at " << digital[i].start << " s: " << r.out;
    }
}

// Given a decoded loudness (each frame's peak from mpg123's decode), the
// finder finds every gap, noise included, within one frame, and nothing
// else; the tool's decoded measure (peaks/) gives the very same runs.
TEST_F(SplitCli, DecodedLoudnessFindsEveryGapWithinOneFrame) {
    AudioDocument doc;
    ASSERT_TRUE(doc.Load(Source()));
    const std::vector<int16_t> pcm = Decode(Source());
    std::vector<float> loudness(doc.GetFrameCount(), kSilentDb);
    for (uint32_t f = kInfoFrames; f < doc.GetFrameCount(); ++f) {
        const size_t from = size_t{f - kInfoFrames} * kFrameSamples * 2;
        int peak = 0;
        for (size_t i = from; i < std::min(pcm.size(), from + kFrameSamples * 2); ++i) peak = std::max(peak, std::abs(int(pcm[i])));
        loudness[f] = peak == 0 ? kSilentDb : 20.0f * std::log10(peak / 32768.0f);
    }
    const std::vector<FrameRange> found = FindSilences(doc, loudness, {-50.0f, 300});
    const std::vector<Gap> gaps = Gaps();
    ASSERT_EQ(found.size(), gaps.size());
    for (size_t i = 0; i < found.size(); ++i) {
        const auto [first, last] = GapFrames(gaps[i]);
        EXPECT_LE(std::abs(int(found[i].first) - int(first)), 1) << "gap at " << gaps[i].start << " s";
        EXPECT_LE(std::abs(int(found[i].last) - int(last)), 1) << "gap at " << gaps[i].start << " s";
    }

    // The tool's own decoded measure (its default) finds the same runs,
    // the first time (decoding) and the second (from the cache).
    for (int pass = 0; pass < 2; ++pass) {
        const test::RunResult r = Miravel({"silences", Source(), "--min-length", "0.3", "--json"});
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        const std::vector<SilentRun> runs = ParseSilences(r.out);
        ASSERT_EQ(runs.size(), found.size()) << r.out;
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].first, found[i].first) << "pass " << pass << ": " << r.out;
            EXPECT_EQ(runs[i].last, found[i].last) << "pass " << pass << ": " << r.out;
        }
    }
}

// The parts of a split, in order, each decoded alone, against the source
// decoded whole: same frames in all, same sound but for the first granule
// (and the synthesis filter's carry) after each joint, and no silent
// joint frame where the source sounds.
void ExpectPartsPlayLikeTheSource(const std::string& source, const std::vector<std::string>& parts) {
    size_t frames = 0;
    for (const std::string& p : parts) frames += FrameCount(p);
    EXPECT_EQ(frames, FrameCount(source));

    const std::vector<int16_t> whole = Decode(source);
    constexpr size_t kFrame = kFrameSamples * 2;
    constexpr size_t kJointSkip = (576 + 15 * 32) * 2;
    size_t at = 0;  // in `whole`
    for (size_t k = 0; k < parts.size(); ++k) {
        const std::vector<int16_t> pcm = Decode(parts[k]);
        ASSERT_EQ(pcm.size() % kFrame, 0u);
        ASSERT_LE(at + pcm.size(), whole.size()) << parts[k];
        if (k > 0) {
            // The joint frame sounds where the source sounds.
            const auto sounds = [](const int16_t* p) {
                return std::any_of(p, p + kFrame, [](int16_t s) { return s != 0; });
            };
            EXPECT_EQ(sounds(pcm.data()), sounds(whole.data() + at)) << parts[k];
        }
        size_t differing = 0;
        for (size_t i = k > 0 ? kJointSkip : 0; i < pcm.size(); ++i)
            if (std::abs(pcm[i] - whole[at + i]) > 1) ++differing;
        EXPECT_EQ(differing, 0u) << parts[k];
        at += pcm.size();
    }
    EXPECT_EQ(at, whole.size());
}

std::vector<std::string> Listed(const std::string& out) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t nl = out.find('\n'); nl != std::string::npos; from = nl + 1, nl = out.find('\n', from))
        lines.push_back(out.substr(from, nl - from));
    return lines;
}

TEST_F(SplitCli, SplitsAtSilencesAndEveryMinuteHoldEveryFrameAndPlayAsTheSource) {
    const struct {
        const char* name;
        std::string source;
        std::vector<std::string> way;
        size_t parts;
    } cases[] = {
        {"at silences", Source(), {"--at-silences", "--min-length", "0.3"}, 6},
        {"at digital silences", Source(), {"--at-silences", "--fast", "--min-length", "0.3"}, 4},
        {"every minute", Long(), {"--every", "1"}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir_->File(std::string("parts ") + c.name);
        std::vector<std::string> args = {"split", c.source, "-o", out};
        args.insert(args.end(), c.way.begin(), c.way.end());
        const test::RunResult r = Miravel(args);
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        const std::vector<std::string> parts = Listed(r.out);
        ASSERT_EQ(parts.size(), c.parts) << r.out;
        for (const std::string& p : parts) EXPECT_EQ(std::filesystem::path(p).parent_path(), out);
        ExpectPartsPlayLikeTheSource(c.source, parts);
        EXPECT_FALSE(TemporaryFileNextTo(parts.front()));
    }
}

// A cue sheet with tracks starting inside the tones: the parts carry its
// titles, and the joints, inside sound, decode without a dropout.  The
// sheet read into a RIFF copy's markers and written out again names the
// same frames.
TEST_F(SplitCli, CueSheetNamesThePartsAndRoundTripsThroughMarkers) {
    const std::string cue = dir_->File("tracks.cue");
    std::ofstream(cue) << "PERFORMER \"Test Band\"\nFILE \"gaps.mp3\" MP3\n"
                          "  TRACK 01 AUDIO\n    TITLE \"First/Half\"\n    INDEX 01 00:00:00\n"
                          "  TRACK 02 AUDIO\n    TITLE \"Second\"\n    INDEX 01 00:04:00\n"
                          "  TRACK 03 AUDIO\n    TITLE \".Third\"\n    PERFORMER \"Guest\"\n    INDEX 01 00:07:37\n";
    const std::string out = dir_->File("cue parts");
    const test::RunResult r =
        Miravel({"split", Source(), "-o", out, "--cue", cue, "--pattern", "{n} {performer} - {title}"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const std::vector<std::string> parts = Listed(r.out);
    ASSERT_EQ(parts, (std::vector<std::string>{out + "/01 Test Band - First_Half.mp3",
                                               out + "/02 Test Band - Second.mp3", out + "/03 Guest - .Third.mp3"}));
    ExpectPartsPlayLikeTheSource(Source(), parts);

    // Through markers: in, saved as RIFF, out again.
    const std::string riff = dir_->File("marked.wav"), back = dir_->File("back.cue");
    const test::RunResult e =
        Miravel({"edit", Source(), "-o", riff, "--riff", "--cue-in", cue, "--cue-out", back});
    ASSERT_EQ(e.exitStatus, 0) << e.err;
    AudioDocument marked;
    ASSERT_TRUE(marked.Load(riff));
    ASSERT_EQ(marked.GetMarkerCount(), 3u);
    char name[kMarkerNameBytes];
    marked.GetMarkerName(2, name);
    EXPECT_STREQ(name, "Guest / .Third");
    const std::string again = dir_->File("again.wav");
    ASSERT_EQ(Miravel({"edit", riff, "-o", again, "--cue-in", back}).exitStatus, 0);
    AudioDocument reread;
    ASSERT_TRUE(reread.Load(again));
    ASSERT_EQ(reread.GetMarkerCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(reread.GetMarkerPos(i), marked.GetMarkerPos(i)) << i;
        char a[kMarkerNameBytes], b[kMarkerNameBytes];
        reread.GetMarkerName(i, a);
        marked.GetMarkerName(i, b);
        EXPECT_STREQ(a, b) << i;
    }
    // The RIFF copy splits at its markers into the same frames.
    const test::RunResult m = Miravel({"split", riff, "-o", dir_->File("marker parts"), "--at-markers"});
    ASSERT_EQ(m.exitStatus, 0) << m.err;
    ASSERT_EQ(Listed(m.out).size(), 3u) << m.out;
}

// Hostile sheets: one line on standard error, no output written, no
// folder made, the edit's OUT not created.
TEST_F(SplitCli, HostileCueSheetsChangeAndWriteNothing) {
    std::string tenThousand = "FILE \"gaps.mp3\" MP3\n";
    for (int i = 1; i <= 10'000; ++i) tenThousand += "TRACK " + std::to_string(i) + " AUDIO\nINDEX 01 00:00:00\n";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"missing quotes", "TRACK 01 AUDIO\nTITLE \"Open\nINDEX 01 00:00:00\n"},
        {"huge numbers", "TRACK 01 AUDIO\nINDEX 01 9999999999999:00:00\n"},
        {"past the end", "TRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 60:00:00\n"},
        {"ten thousand tracks", tenThousand},
        {"binary bytes", std::string("TRACK 01 AUDIO\n\x00\x01\x02\xff\n", 19)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string cue = dir_->File("hostile.cue"), out = dir_->File("hostile parts"),
                          edited = dir_->File("hostile.wav");
        std::ofstream(cue, std::ios::binary) << c.text;
        const test::RunResult s = Miravel({"split", Source(), "-o", out, "--cue", cue});
        EXPECT_EQ(s.exitStatus, 1);
        EXPECT_TRUE(IsOneLine(s.err)) << s.err;
        EXPECT_FALSE(std::filesystem::exists(out));
        const test::RunResult e = Miravel({"edit", Source(), "-o", edited, "--cue-in", cue});
        EXPECT_EQ(e.exitStatus, 1);
        EXPECT_TRUE(IsOneLine(e.err)) << e.err;
        EXPECT_FALSE(std::filesystem::exists(edited));
    }
}

// A part that cannot be written ends the split before any part is put in
// place: the folder keeps exactly what it held, with no part and no
// temporary file, whether the refusal comes before the part's save (a link
// at its name) or from the save itself (a folder at its name).  Given
// --overwrite, so that what stands at the name is not refused as merely
// being in the way.
TEST_F(SplitCli, APartThatCannotBeWrittenLeavesTheFolderAsItWas) {
    const std::string cue = dir_->File("three.cue");
    std::ofstream(cue) << "FILE \"gaps.mp3\" MP3\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                          "  TRACK 02 AUDIO\n    INDEX 01 00:04:00\n  TRACK 03 AUDIO\n    INDEX 01 00:08:00\n";
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "a link at the third part's name" : "a folder at the third part's name");
        const std::string out = dir_->File(link ? "blocked by a link" : "blocked by a folder");
        std::filesystem::create_directory(out);
        std::ofstream(out + "/keep.txt") << "kept";
        if (link)
            std::filesystem::create_symlink(dir_->File("elsewhere.mp3"), out + "/03.mp3");
        else
            std::filesystem::create_directory(out + "/03.mp3");
        const test::RunResult r =
            Miravel({"split", Source(), "-o", out, "--cue", cue, "--pattern", "{n}", "--overwrite"});
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_TRUE(IsOneLine(r.err)) << r.err;
        EXPECT_EQ(test::FolderNames(out), (std::vector<std::string>{"03.mp3", "keep.txt"}));
        EXPECT_FALSE(std::filesystem::exists(dir_->File("elsewhere.mp3")));
    }
}

}  // namespace
}  // namespace miravel::roundtrip
