// What a document is after a save, compared with the written file opened
// again: a save makes the document "the written file", so both must show
// the same frames, levels, cut edges and markers.  And a file whose path is
// long (Linux allows 4095 bytes) must be as editable as any other.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ostream>
#include <string>
#include <vector>

#include "document/audio_document.h"
#include "tests/roundtrip/roundtrip_support.h"
#include "tests/support/recording_ui.h"
#include "tests/support/test_frames.h"

namespace miravel {
namespace {

using test::RecordingUserInterface;

std::vector<uint8_t> Frames(int first, int count) {
    return test::BuildFrameRun(first, count, [](int i) {
        test::TestFrame f;
        f.gains[0][1] = 90 + i % 100;
        f.fill = static_cast<uint8_t>(i * 11 % 0xD0);
        return f;
    });
}

struct Row {
    uint32_t entry;
    int16_t level;
    bool cut;
    bool operator==(const Row&) const = default;
};

std::vector<Row> Rows(const AudioDocument& doc) {
    std::vector<Row> rows;
    for (uint32_t i = 0; i < doc.GetFrameCount(); ++i)
        rows.push_back({doc.Frame(i)->entry, doc.Frame(i)->level, doc.Frame(i)->cutEdge != 0});
    return rows;
}

std::vector<uint32_t> MarkerPositions(const AudioDocument& doc) {
    std::vector<uint32_t> p;
    for (const Marker& m : doc.Markers()) p.push_back(m.position);
    return p;
}

std::string Describe(const std::vector<Row>& rows) {
    std::string s;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].cut) s += " " + std::to_string(i);
    return "cut edges at" + (s.empty() ? std::string(" none") : s);
}

struct AfterSaveCase {
    const char* name;
    bool raw;
};

// Test names and messages show the case by its name.
void PrintTo(const AfterSaveCase& c, std::ostream* os) { *os << c.name; }

class AfterSave : public ::testing::TestWithParam<AfterSaveCase> {};

// After a successful save the document holds the frames of the written file
// as a reopening reads them (entries, levels, segments, output form).  Two
// differences are by design: a save clears the cut-edge marks (the edits
// they showed are now part of the file), while opening marks the first and
// the last frame as the ends of the material; and after a raw save the
// document keeps its markers (the user was told the file would not hold
// them; a later RIFF save writes them).
TEST_P(AfterSave, TheDocumentIsTheWrittenFileReopened) {
    const AfterSaveCase& c = GetParam();
    roundtrip::ScratchDir dir;
    const std::string in = dir.File("in.mp3"), out = dir.File(c.raw ? "out.mp3" : "out.wav");
    roundtrip::WriteAll(in, Frames(0, 40));
    RecordingUserInterface ui;
    FrameClipboard clipboard;
    AudioDocument doc(ui, nullptr, &clipboard);
    ASSERT_TRUE(doc.Load(in));
    doc.CopyFrames(clipboard.PutEmptyBlock(), 30, 34);
    doc.PasteFrames(*clipboard.Block(), 5);
    doc.EraseFrames(20, 24);
    doc.GainDown(0, 9);
    Marker m;
    m.position = 12;
    doc.AppendMarker(m);
    ASSERT_TRUE(doc.OnSaveDocument(out, c.raw ? OutputForm::Raw : OutputForm::Riff));

    AudioDocument again(ui);
    ASSERT_TRUE(again.Load(out));
    ASSERT_EQ(doc.GetFrameCount(), again.GetFrameCount());
    EXPECT_EQ(doc.Segments().size(), again.Segments().size());
    EXPECT_EQ(doc.Form(), again.Form());
    std::vector<Row> saved = Rows(doc), reopened = Rows(again);
    for (const Row& r : saved) EXPECT_FALSE(r.cut) << "a cut edge left after the save";
    EXPECT_TRUE(reopened.front().cut && reopened.back().cut);
    for (Row& r : reopened) r.cut = false;
    EXPECT_TRUE(saved == reopened) << "after the save: " << Describe(saved) << "; reopened: " << Describe(reopened);
    if (c.raw) {
        EXPECT_EQ(MarkerPositions(doc), std::vector<uint32_t>{12});
        EXPECT_TRUE(MarkerPositions(again).empty());
    } else {
        EXPECT_EQ(MarkerPositions(doc), MarkerPositions(again));
    }
}

INSTANTIATE_TEST_SUITE_P(Saves, AfterSave, ::testing::Values(AfterSaveCase{"raw", true}, AfterSaveCase{"riff", false}),
                         [](const auto& p) { return std::string(p.param.name); });

// A document whose file has a path longer than 259 characters reads its own
// frames when it is saved (a frame index keeps its source's whole path),
// whether it was opened from such a path or saved to one and saved again.
struct LongPathCase {
    const char* name;
    bool openedFromLongPath;  // else: opened from a short path, saved to a long one, then saved again
};

// Test names and messages show the case by its name.
void PrintTo(const LongPathCase& c, std::ostream* os) { *os << c.name; }

class LongPath : public ::testing::TestWithParam<LongPathCase> {};

TEST_P(LongPath, TheDocumentSavesAgain) {
    roundtrip::ScratchDir dir;
    std::string folder = dir.Path();
    while (folder.size() < 300) {
        folder += "/a-folder-with-a-long-name-" + std::to_string(folder.size());
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    }
    const std::string deep = folder + "/deep.mp3", shallow = dir.File("shallow.mp3"), out = dir.File("out.mp3");
    ASSERT_GT(deep.size(), 259u);
    const std::vector<uint8_t> frames = Frames(0, 20);
    roundtrip::WriteAll(GetParam().openedFromLongPath ? deep : shallow, frames);
    RecordingUserInterface ui;
    AudioDocument doc(ui);
    ASSERT_TRUE(doc.Load(GetParam().openedFromLongPath ? deep : shallow));
    ASSERT_EQ(doc.GetFrameCount(), 20u);
    if (!GetParam().openedFromLongPath) {
        ASSERT_TRUE(doc.OnSaveDocument(deep));
    }
    doc.EraseFrames(0, 4);
    EXPECT_TRUE(doc.OnSaveDocument(out));
    for (const auto& msg : ui.messages) ADD_FAILURE() << "message " << msg.id << ": " << msg.argument;
    EXPECT_TRUE(roundtrip::ReadAll(out) == std::vector<uint8_t>(frames.begin() + 5 * 417, frames.end()));
}

INSTANTIATE_TEST_SUITE_P(Saves, LongPath,
                         ::testing::Values(LongPathCase{"opened_from_it", true}, LongPathCase{"saved_to_it", false}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace miravel
