// Silences, split plans and cue sheets on in-memory documents: the finder
// against threshold and minimum length, part plans that hold every frame
// once, safe part names, cue sheets that round-trip through markers, and
// hostile sheets that change nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "operations/cue_sheet.h"
#include "operations/silence_finder.h"
#include "operations/split_plan.h"
#include "tests/document/document_fixture.h"

namespace miravel {
namespace {

// Frames of 26 ms: frame n starts at 26 n.
int64_t Start26(uint32_t n) { return int64_t{n} * 26; }

// Loudness from a picture: '.' quiet (-80 dB), '#' loud (-10 dB),
// ':' at the threshold itself (-50 dB, not below it).
std::vector<float> Loudness(const std::string& picture) {
    std::vector<float> v;
    for (char c : picture) v.push_back(c == '.' ? -80.0f : c == ':' ? -50.0f : -10.0f);
    return v;
}

struct SilenceCase {
    const char* name;
    const char* picture;
    int64_t minLengthMs;
    std::vector<FrameRange> expected;
};

void PrintTo(const SilenceCase& c, std::ostream* os) { *os << c.name; }

class SilenceFinding : public ::testing::TestWithParam<SilenceCase> {};

TEST_P(SilenceFinding, RunsBelowTheThresholdLongEnough) {
    const SilenceCase& c = GetParam();
    const std::vector<float> loudness = Loudness(c.picture);
    EXPECT_EQ(FindSilences(loudness, Start26, {-50.0f, c.minLengthMs}), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SilenceFinding,
    ::testing::Values(
        // 3 frames last 78 ms: found at a minimum of 78, not of 79.
        SilenceCase{"exactly_long_enough", "##...##", 78, {{2, 4}}},
        SilenceCase{"one_ms_short", "##...##", 79, {}},
        SilenceCase{"at_both_ends", "..##...", 52, {{0, 1}, {4, 6}}},
        SilenceCase{"at_the_threshold_is_not_quiet", "#..:..#", 52, {{1, 2}, {4, 5}}},
        SilenceCase{"all_quiet", "......", 26, {{0, 5}}},
        SilenceCase{"none", "######", 26, {}},
        SilenceCase{"empty", "", 26, {}}),
    [](const auto& p) { return std::string(p.param.name); });

// Lowers frames a..b by `steps` level steps of the default depth.
void LowerBy(AudioDocument& doc, uint32_t a, uint32_t b, int steps) {
    for (int i = 0; i < steps; ++i) doc.GainDown(a, b);
}

TEST(SilenceFinding, FastLoudnessAndNextSilenceSkipsThePresentOne) {
    EXPECT_FLOAT_EQ(FastLoudnessDb(true, 140, 140), 0.0f);  // as encoded: sounding
    EXPECT_FLOAT_EQ(FastLoudnessDb(true, 100, 140), -60.0f);
    EXPECT_FLOAT_EQ(FastLoudnessDb(true, 0x8000 | 100, 140), -60.0f);  // a cut edge's mark is no level
    EXPECT_FLOAT_EQ(FastLoudnessDb(false, 140, 140), kSilentDb);     // codes no sound
    const std::vector<FrameRange> s = {{5, 9}, {20, 30}};
    EXPECT_EQ(NextSilenceAfter(s, 0), &s[0]);
    EXPECT_EQ(NextSilenceAfter(s, 5), &s[1]);
    EXPECT_EQ(NextSilenceAfter(s, 20), nullptr);
}

// On a document, the loudness comes from the levels as they stand against
// the levels as encoded, and the lengths from the document's frame times.
// (The sources here are no files: every frame counts as coding sound.)
TEST(SilenceFinding, OnADocumentFromItsLevels) {
    Source a(30, "a.mp3", 200);
    Source b(30, "b.mp3", 100);
    TestDocument doc;
    doc.Add(a, 0, 9);
    doc.Add(b, 0, 19);  // 20 frames, about 520 ms
    doc.Add(a, 10, 19);
    // A lower level as encoded is no quiet: nothing is silent yet.
    EXPECT_TRUE(FindSilences(doc, LevelLoudness(doc), {-50.0f, 26}).empty());
    LowerBy(doc, 10, 29, 10);  // to 80 % of their levels: 20 steps, -30 dB
    EXPECT_TRUE(FindSilences(doc, LevelLoudness(doc), {-50.0f, 26}).empty());
    LowerBy(doc, 10, 29, 10);  // 60 %: 40 steps, -60 dB
    const std::vector<float> loudness = LevelLoudness(doc);
    ASSERT_EQ(loudness.size(), 40u);
    EXPECT_EQ(FindSilences(doc, loudness, {-50.0f, 500}), (std::vector<FrameRange>{{10, 29}}));
    EXPECT_TRUE(FindSilences(doc, loudness, {-50.0f, 600}).empty());
}

// Parts from any list of starts tile the document exactly.
TEST(SplitPlan, PartsHoldEveryFrameOnce) {
    const std::vector<std::vector<uint32_t>> startLists = {{}, {0}, {50, 10, 10, 99}, {100, 500}, {1, 2, 3}};
    for (const auto& starts : startLists) {
        const std::vector<PartPlan> parts = PartsFromStarts(100, starts);
        ASSERT_FALSE(parts.empty());
        uint32_t next = 0;
        for (const PartPlan& p : parts) {
            EXPECT_EQ(p.frames.first, next);
            EXPECT_LE(p.frames.first, p.frames.last);
            next = p.frames.last + 1;
        }
        EXPECT_EQ(next, 100u);
    }
    EXPECT_TRUE(PartsFromStarts(0, {5}).empty());
}

TEST(SplitPlan, SilencesAreCutInTheMiddleExceptAtTheEnds) {
    const std::vector<PartPlan> parts = PartsAtSilences(100, {{0, 4}, {20, 29}, {95, 99}});
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].frames, (FrameRange{0, 24}));
    EXPECT_EQ(parts[1].frames, (FrameRange{25, 99}));
}

TEST(SplitPlan, EveryMinutesAndAtMarkers) {
    Source src(10'000);  // 26.12 ms frames: about 261 s
    TestDocument doc;
    doc.Add(src, 0, 9'999);
    const std::vector<PartPlan> parts = PartsEvery(doc, 1);
    ASSERT_EQ(parts.size(), 5u);
    for (size_t i = 1; i < parts.size(); ++i) {
        // Each part begins with the frame playing at the full minute.
        const int64_t minute = int64_t(i) * 60'000;
        EXPECT_LE(doc.FrameToMs(parts[i].frames.first), minute);
        EXPECT_GT(doc.FrameToMs(parts[i].frames.first + 1), minute);
    }
    Marker m;
    m.position = 300;
    std::strcpy(m.name, "Second");
    doc.AppendMarker(m);
    const std::vector<PartPlan> marked = PartsAtMarkers(doc);
    ASSERT_EQ(marked.size(), 2u);
    EXPECT_EQ(marked[0].title, "");
    EXPECT_EQ(marked[1].title, "Second");
    EXPECT_EQ(marked[1].frames, (FrameRange{300, 9'999}));
}

TEST(SplitPlan, PartNamesStayInTheFolderAndDiffer) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"../../etc/passwd", "_.._etc_passwd"},
        {".hidden", "hidden"},
        {"a\x01\nb\x7f", "a__b_"},
        {"  ...", "part"},
        {"", "part"},
        {"trailing. ", "trailing"},
        {std::string(300, 'x'), std::string(kMaxPartNameBytes, 'x')},
        // A cut never splits a UTF-8 character.
        {std::string(kMaxPartNameBytes - 1, 'x') + "\xC3\xA9", std::string(kMaxPartNameBytes - 1, 'x')},
    };
    for (const auto& c : cases) EXPECT_EQ(SanitizePartName(c.in), c.out) << c.in;

    std::vector<PartPlan> parts(3);
    parts[0].title = "Intro";
    parts[1].title = "Intro";
    const auto names = PartFileNames(parts, "{title}", "Album", "file", ".mp3");
    EXPECT_EQ(names, (std::vector<std::string>{"Intro.mp3", "Intro (2).mp3", "Album.mp3"}));
    const auto numbered = PartFileNames(parts, "{n} {file}/{title}", "", "file", ".mp3");
    EXPECT_EQ(numbered, (std::vector<std::string>{"01 file_Intro.mp3", "02 file_Intro.mp3", "03 file_file.mp3"}));
}

// Part names are unique also to a file system that does not tell letter
// case apart: a name that an earlier part's name takes in any case gets a
// number, and so does a name that such a number made.
TEST(SplitPlan, PartNamesDifferLetterCaseAside) {
    const struct {
        const char* what;
        std::vector<std::string> titles;
        std::vector<std::string> names;
    } cases[] = {
        {"ASCII", {"Intro", "INTRO", "intro"}, {"Intro.mp3", "INTRO (2).mp3", "intro (3).mp3"}},
        {"Latin accents", {"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89"},
         {"\xC3\x89t\xC3\xA9.mp3", "\xC3\xA9T\xC3\x89 (2).mp3"}},
        {"Greek", {"\xCE\xA9\xCE\xB4\xCE\xAE", "\xCE\xA9\xCE\x94\xCE\x89"},
         {"\xCE\xA9\xCE\xB4\xCE\xAE.mp3", "\xCE\xA9\xCE\x94\xCE\x89 (2).mp3"}},
        {"Cyrillic", {"\xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F", "\xD0\x9F\xD0\x95\xD0\xA1\xD0\x9D\xD0\xAF"},
         {"\xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F.mp3",
          "\xD0\x9F\xD0\x95\xD0\xA1\xD0\x9D\xD0\xAF (2).mp3"}},
        {"a number taken in other case", {"A", "a (2)", "a"}, {"A.mp3", "a (2).mp3", "a (3).mp3"}},
        {"more than case differs", {"Stra\xC3\x9F" "e", "Strasse", "Strase"},
         {"Stra\xC3\x9F" "e.mp3", "Strasse.mp3", "Strase.mp3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<PartPlan> parts(c.titles.size());
        for (size_t i = 0; i < parts.size(); ++i) parts[i].title = c.titles[i];
        EXPECT_EQ(PartFileNames(parts, "{title}", "", "file", ".mp3"), c.names);
    }
}

// Letters with a case fold to their small letter; everything else,
// bytes that are no UTF-8 included, stays as it is.
TEST(SplitPlan, CaseFoldedNames) {
    EXPECT_EQ(CaseFoldedName("Ab1-Z.MP3"), "ab1-z.mp3");
    EXPECT_EQ(CaseFoldedName("\xC3\x80\xC3\x9E\xC3\x97\xC3\x9F"), "\xC3\xA0\xC3\xBE\xC3\x97\xC3\x9F");  // À Þ × ß
    EXPECT_EQ(CaseFoldedName("\xC5\xB8\xC5\x81\xC4\xB2\xC5\xBD"), "\xC3\xBF\xC5\x82\xC4\xB3\xC5\xBE");  // Ÿ Ł Ĳ Ž
    EXPECT_EQ(CaseFoldedName("\xCE\x86\xCE\xA3\xD0\x81\xD0\xAF"), "\xCE\xAC\xCF\x83\xD1\x91\xD1\x8F");  // Ά Σ Ё Я
    EXPECT_EQ(CaseFoldedName("A\xC3\xC3\x28\xFF\xE2\x82\xAC"), "a\xC3\xC3\x28\xFF\xE2\x82\xAC");
}

constexpr const char* kSheet =
    "REM GENRE Test\r\n"
    "PERFORMER \"The Band\"\r\n"
    "TITLE \"Album\"\r\n"
    "FILE \"album.mp3\" MP3\r\n"
    "  TRACK 01 AUDIO\r\n"
    "    TITLE \"Opening\"\r\n"
    "    INDEX 01 00:00:00\r\n"
    "  TRACK 02 AUDIO\r\n"
    "    TITLE \"Second Song\"\r\n"
    "    PERFORMER \"Guest\"\r\n"
    "    INDEX 00 00:09:00\r\n"
    "    INDEX 01 00:10:37\r\n"
    "  TRACK 03 AUDIO\r\n"
    "    TITLE Bare\r\n"
    "    INDEX 01 01:30:74\r\n";

TEST(CueSheet, ReadsTracksAndRoundTripsThroughMarkers) {
    const Result<CueSheet> parsed = ParseCueSheet(kSheet);
    ASSERT_TRUE(parsed.ok()) << parsed.failure().reason;
    const CueSheet& sheet = *parsed;
    EXPECT_EQ(sheet.file, "album.mp3");
    EXPECT_EQ(sheet.performer, "The Band");
    ASSERT_EQ(sheet.tracks.size(), 3u);
    EXPECT_EQ(sheet.tracks[1].startSheetFrames, 10 * 75 + 37);
    EXPECT_EQ(CueStartMs(sheet.tracks[2]), 90'000 + 74 * 1000 / 75);

    Source src(10'000);
    TestDocument doc;
    doc.Add(src, 0, 9'999);
    const Result<std::vector<Marker>> made = CueSheetMarkers(sheet, doc);
    ASSERT_TRUE(made.ok()) << made.failure().reason;
    const std::vector<Marker>& markers = *made;
    ASSERT_EQ(markers.size(), 3u);
    EXPECT_STREQ(markers[0].name, "Opening");
    EXPECT_STREQ(markers[1].name, "Guest / Second Song");
    EXPECT_STREQ(markers[2].name, "Bare");
    for (size_t i = 0; i < 3; ++i) {
        // Each marker is at the frame playing at its track's start.
        const int64_t ms = CueStartMs(sheet.tracks[i]);
        EXPECT_LE(doc.FrameToMs(markers[i].position), ms);
        EXPECT_GT(doc.FrameToMs(markers[i].position + 1), ms);
    }

    // Markers at frames of their own (not on sheet-frame boundaries) come
    // back at the same frames, with the same names.
    doc.ReplaceMarkers(markers);
    Marker odd;
    odd.position = 7'777;
    std::strcpy(odd.name, "Odd \"quoted\" one");
    doc.AppendMarker(odd);
    const Result<CueSheet> written = ParseCueSheet(WriteCueSheet(doc, "out.mp3"));
    ASSERT_TRUE(written.ok()) << written.failure().reason;
    EXPECT_EQ(written->file, "out.mp3");
    const Result<std::vector<Marker>> readBack = CueSheetMarkers(*written, doc);
    ASSERT_TRUE(readBack.ok()) << readBack.failure().reason;
    const std::vector<Marker>& back = *readBack;
    ASSERT_EQ(back.size(), 4u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back[i].position, markers[i].position) << i;
        EXPECT_STREQ(back[i].name, markers[i].name) << i;
    }
    EXPECT_EQ(back[3].position, 7'777u);
    EXPECT_STREQ(back[3].name, "Odd 'quoted' one");
}

// Markers the sheet cannot hold as they are: a name that begins with
// " / " (no performer) comes back whole, and of two markers on one frame
// the sheet holds the first, so the program reads back what it wrote.
TEST(CueSheet, AWrittenSheetReadsBackWithNamesWholeAndOneTrackPerFrame) {
    Source src(1'000);
    TestDocument doc;
    doc.Add(src, 0, 999);
    const struct {
        uint32_t position;
        const char* name;
    } placed[] = {{0, " / Night"}, {0, "Same frame"}, {40, "Band / Day"}, {40, " / also here"}, {41, "Next"}};
    std::vector<Marker> markers;
    for (const auto& p : placed) {
        Marker m;
        m.position = p.position;
        std::strcpy(m.name, p.name);
        markers.push_back(m);
    }
    doc.ReplaceMarkers(markers);
    const Result<CueSheet> written = ParseCueSheet(WriteCueSheet(doc, "out.mp3"));
    ASSERT_TRUE(written.ok()) << written.failure().reason;
    const Result<std::vector<Marker>> readBack = CueSheetMarkers(*written, doc);
    ASSERT_TRUE(readBack.ok()) << readBack.failure().reason;
    const std::vector<Marker>& back = *readBack;
    ASSERT_EQ(back.size(), 3u);
    const struct {
        uint32_t position;
        const char* name;
    } want[] = {{0, " / Night"}, {40, "Band / Day"}, {41, "Next"}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back[i].position, want[i].position) << i;
        EXPECT_STREQ(back[i].name, want[i].name) << i;
    }
}

TEST(CueSheet, LongNamesAreCutToTheMarkerField) {
    CueTrack t;
    t.title = std::string(98, 'a') + "\xC3\xA9" + "tail";
    const std::string name = CueMarkerName(t);
    EXPECT_EQ(name, std::string(98, 'a'));  // 99 bytes would split the é
}

// A hostile sheet gives one line and changes no marker.
TEST(CueSheet, HostileSheetsAreRefusedWhole) {
    std::string tenThousand = "FILE \"x.mp3\" MP3\n";
    for (int i = 1; i <= 10'000; ++i)
        tenThousand += "TRACK " + std::to_string(i) + " AUDIO\nINDEX 01 " + std::to_string(i / 60) + ":" +
                       std::to_string(i % 60 / 10) + std::to_string(i % 10) + ":00\n";
    std::string huge = std::string(kMaxCueSheetBytes + 1, ' ');
    const struct {
        const char* name;
        std::string text;
        const char* says;
    } cases[] = {
        {"missing closing quote", "TRACK 01 AUDIO\nTITLE \"Open\nINDEX 01 00:00:00\n", "quote"},
        {"missing quotes", "TRACK 01 AUDIO\nTITLE two words\nINDEX 01 00:00:00\n", "missing quotes"},
        {"huge minutes", "TRACK 01 AUDIO\nINDEX 01 99999999999999999999:00:00\n", "INDEX needs a time"},
        {"sheet frames of 75", "TRACK 01 AUDIO\nINDEX 01 00:00:75\n", "INDEX needs a time"},
        {"huge track number", "TRACK 4294967297 AUDIO\nINDEX 01 00:00:00\n", "TRACK needs a number"},
        {"ten thousand tracks", tenThousand, "TRACK needs a number"},
        {"binary bytes", std::string("TRACK 01 AUDIO\nTITLE \"a\0b\"\n", sizeof "TRACK 01 AUDIO\nTITLE \"a\0b\"\n" - 1), "binary"},
        {"no start", "TRACK 01 AUDIO\nTITLE \"x\"\n", "no INDEX 01"},
        {"starts out of order", "TRACK 01 AUDIO\nINDEX 01 00:10:00\nTRACK 02 AUDIO\nINDEX 01 00:05:00\n",
         "must increase"},
        {"no tracks", "FILE \"x.mp3\" MP3\n", "no TRACK"},
        {"unknown command", "TRACK 01 AUDIO\nDELETE everything\n", "unknown command"},
        {"too large", huge, "larger than"},
    };
    for (const auto& c : cases) {
        const Result<CueSheet> sheet = ParseCueSheet(c.text);
        EXPECT_FALSE(sheet.ok()) << c.name;
        if (sheet.ok()) continue;
        const std::string& reason = sheet.failure().reason;
        EXPECT_EQ(sheet.failure().kind, FailureKind::BadInput) << c.name;
        EXPECT_NE(reason.find(c.says), std::string::npos) << c.name << ": " << reason;
        EXPECT_EQ(reason.find('\n'), std::string::npos) << c.name;
    }

    // Past the end of the document: no marker changes.
    Source src(100);  // about 2.6 s
    TestDocument doc;
    doc.Add(src, 0, 99);
    doc.Mark(5);
    const Result<CueSheet> sheet =
        ParseCueSheet("TRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:03:00\n");
    ASSERT_TRUE(sheet.ok());
    const Result<std::vector<Marker>> markers = CueSheetMarkers(*sheet, doc);
    ASSERT_FALSE(markers.ok());
    EXPECT_NE(markers.failure().reason.find("past the end"), std::string::npos) << markers.failure().reason;
    EXPECT_EQ(doc.MarkerPositions(), std::vector<uint32_t>{5});
}

}  // namespace
}  // namespace miravel
