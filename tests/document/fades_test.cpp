#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>

#include "settings/settings_store.h"
#include "document/audio_document.h"
#include "tests/document/document_fixture.h"
#include "tests/support/scratch_dir.h"

namespace miravel {
namespace {

// A settings store in a fresh temporary folder.
struct TempSettings {
    test::ScratchDir dir;
    std::unique_ptr<SettingsStore> store = std::make_unique<SettingsStore>(dir.File("settings.ini"));
};

TEST(Fades, CurveValues) {
    for (int curve = 0; curve < 5; ++curve) {
        EXPECT_FLOAT_EQ(FadeCurveValue(curve, 0.0f), 0.0f);
        EXPECT_FLOAT_EQ(FadeCurveValue(curve, 1.0f), 1.0f);
    }
    EXPECT_FLOAT_EQ(FadeCurveValue(0, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(FadeCurveValue(1, 0.5f), 1.0f - 0.03125f);
    EXPECT_FLOAT_EQ(FadeCurveValue(2, 0.5f), 0.875f);
    EXPECT_FLOAT_EQ(FadeCurveValue(3, 0.5f), 0.03125f);
    EXPECT_FLOAT_EQ(FadeCurveValue(7, 0.25f), 0.25f);
}

TEST(Fades, FadeInAndOutAlongTheCurves) {
    Source a(200, "a.mp3", 150);
    TestDocument doc;  // no settings: depth 2 %
    doc.Add(a, 0, 199);
    doc.FadeIn(100, 120);
    EXPECT_FLOAT_EQ(doc.Frame(100)->gain, 0.98f);
    EXPECT_EQ(doc.Frame(100)->level, 147);
    EXPECT_FLOAT_EQ(doc.Frame(110)->gain, 0.99f);
    EXPECT_EQ(doc.Frame(110)->level, 148);
    EXPECT_FLOAT_EQ(doc.Frame(120)->gain, 1.0f);
    EXPECT_EQ(doc.Frame(120)->level, 150);
    EXPECT_EQ(doc.Frame(99)->level, 150);
    EXPECT_EQ(doc.GetFrameGain(100), 147);
    uint16_t unfaded = 0;
    doc.GetFrameGain(100, &unfaded);
    EXPECT_EQ(unfaded, 150);
    EXPECT_TRUE(doc.IsModified());

    doc.SetFadeCurve(3);
    doc.FadeOut(0, 10);
    EXPECT_FLOAT_EQ(doc.Frame(5)->gain, 1.0f - 0.02f * 0.03125f);
    EXPECT_FLOAT_EQ(doc.Frame(10)->gain, 0.98f);
    EXPECT_FLOAT_EQ(doc.Frame(0)->gain, 1.0f);
    EXPECT_EQ(doc.UndoDepth(), 3u);  // the fade in, the curve and the fade out, a step each

    doc.FadeDelete(0, 199);
    for (uint32_t i = 0; i < 200; ++i) ASSERT_EQ(doc.Frame(i)->level, 150);
}

TEST(Fades, DepthAndLeadsComeFromTheSettings) {
    Source a(100, "a.mp3", 150);
    TempSettings settings;
    TestDocument doc(SilentUi(), settings.store.get());
    doc.Add(a, 0, 99);

    settings.store->WriteProfileInt("Settings", "Fade depth", 100);
    doc.FadeIn(0, 9);
    EXPECT_EQ(doc.Frame(0)->gain, 0.0f);
    EXPECT_EQ(doc.Frame(0)->level, 0);
    doc.FadeDelete(0, 99);

    settings.store->WriteProfileInt("settings", "fade DEPTH", 2);
    for (int i = 0; i < 60; ++i) doc.GainDown(20, 29);
    EXPECT_EQ(doc.Frame(25)->gain, 0.0f);
    doc.FadeDelete(0, 99);
    doc.GainDown(30, 30);
    doc.GainUp(30, 30);
    doc.GainUp(30, 30);
    EXPECT_EQ(doc.Frame(30)->gain, 1.0f);

    settings.store->WriteProfileInt("Settings", "Fade depth", 0);
    doc.FadeIn(40, 49);
    doc.GainDown(40, 49);
    EXPECT_EQ(doc.Frame(40)->gain, 1.0f);
}

struct AutoCase {
    const char* name;
    int leadIn, leadOut;
    uint32_t a, b;
    std::vector<uint32_t> lowered;  // frames whose gain drops below 1
};

class AutoFade : public ::testing::TestWithParam<AutoCase> {};

TEST_P(AutoFade, FadesTheLeadsOfTheSelection) {
    const AutoCase& c = GetParam();
    Source a(100, "a.mp3", 150);
    TempSettings settings;
    settings.store->WriteProfileInt("Settings", "Lead in", c.leadIn);
    settings.store->WriteProfileInt("Settings", "Lead out", c.leadOut);
    TestDocument doc(SilentUi(), settings.store.get());
    doc.Add(a, 0, 99);
    doc.FadeAuto(c.a, c.b);
    std::vector<uint32_t> lowered;
    for (uint32_t i = 0; i < 100; ++i)
        if (doc.Frame(i)->gain < 1.0f) lowered.push_back(i);
    EXPECT_EQ(lowered, c.lowered);
}

// Gain, level and display word of every frame, compared bit for bit.
struct FrameLevels {
    std::vector<float> gains;
    std::vector<int16_t> levels;
    std::vector<uint16_t> display;
    bool operator==(const FrameLevels&) const = default;
};

FrameLevels LevelsOf(const AudioDocument& doc) {
    FrameLevels l;
    for (uint32_t i = 0; i < doc.GetFrameCount(); ++i) {
        l.gains.push_back(doc.Frame(i)->gain);
        l.levels.push_back(doc.Frame(i)->level);
        l.display.push_back(doc.GetFrameDisplay(i));
    }
    return l;
}

// Every fade and level step, over frames whose gains differ already (a fade
// on a fade), in a document of two segments: undo puts back every gain and
// level exactly, redo brings back exactly what the step made, as often as
// asked, telling the listeners of a fade and leaving the segment list and
// the frames' order alone.
TEST(FadeUndo, EachStepUndoesAndRedoesExactly) {
    struct Case {
        const char* what;
        std::function<void(AudioDocument&)> step;
    };
    const Case cases[] = {
        {"fade in", [](AudioDocument& d) { d.FadeIn(5, 60); }},
        {"fade out", [](AudioDocument& d) { d.FadeOut(40, 149); }},
        {"auto fade", [](AudioDocument& d) { d.FadeAuto(0, 149); }},
        {"auto fade over a selection shorter than the leads", [](AudioDocument& d) { d.FadeAuto(140, 149); }},
        {"fade delete", [](AudioDocument& d) { d.FadeDelete(20, 80); }},
        {"level down", [](AudioDocument& d) { d.GainDown(0, 149); }},
        {"level up", [](AudioDocument& d) { d.GainUp(30, 500); }},
    };
    Source a(200, "a.mp3");
    TempSettings settings;
    settings.store->WriteProfileInt("Settings", "Fade depth", 37);
    settings.store->WriteProfileInt("Settings", "Lead in", 15);
    settings.store->WriteProfileInt("Settings", "Lead out", 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDocument doc(SilentUi(), settings.store.get());
        doc.Add(a, 0, 99);
        doc.Add(a, 150, 199);
        doc.SetFadeCurve(2);
        doc.FadeOut(0, 70);
        doc.GainDown(60, 120);
        doc.FadeIn(100, 149);
        const std::vector<Segment> segments = doc.Segments();
        const auto table = doc.Table();
        const size_t depth = doc.UndoDepth();
        const FrameLevels before = LevelsOf(doc);
        c.step(doc);
        const FrameLevels after = LevelsOf(doc);
        ASSERT_NE(after, before) << "the step changed nothing to undo";
        EXPECT_EQ(doc.UndoDepth(), depth + 1);
        for (int round = 0; round < 3; ++round) {
            doc.listener.changes.clear();
            doc.Undo();
            EXPECT_EQ(LevelsOf(doc), before);
            EXPECT_EQ(doc.UndoDepth(), depth);
            EXPECT_EQ(doc.RedoDepth(), 1u);
            doc.Redo();
            EXPECT_EQ(LevelsOf(doc), after);
            EXPECT_EQ(doc.UndoDepth(), depth + 1);
            EXPECT_EQ(doc.RedoDepth(), 0u);
            EXPECT_EQ(doc.listener.changes, (std::vector<DocumentChange>{DocumentChange::Faded, DocumentChange::Faded}));
        }
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(doc.Table(), table);
        ASSERT_EQ(doc.Segments().size(), segments.size());
        for (size_t k = 0; k < segments.size(); ++k) {
            EXPECT_EQ(doc.Segments()[k].firstEntry, segments[k].firstEntry);
            EXPECT_EQ(doc.Segments()[k].documentFirst, segments[k].documentFirst);
        }
        // Back through the whole history to the unfaded frames and the
        // first curve, and forward again to where the step left them.
        while (doc.CanUndo()) doc.Undo();
        for (uint32_t i = 0; i < doc.GetFrameCount(); ++i) {
            ASSERT_EQ(doc.Frame(i)->gain, 1.0f) << i;
            ASSERT_EQ(doc.Frame(i)->level, static_cast<int16_t>(doc.Frame(i)->index->LevelAt(doc.Frame(i)->entry)));
        }
        EXPECT_EQ(doc.FadeCurve(), 0);
        while (doc.CanRedo()) doc.Redo();
        EXPECT_EQ(LevelsOf(doc), after);
        EXPECT_EQ(doc.FadeCurve(), 2);
    }
}

// Fades and structural edits share one history: undo goes back through
// both in order, a new step of either kind empties the list to redo, and
// the list holds fifteen steps either way.
TEST(FadeUndo, OneHistoryWithTheEdits) {
    Source a(200, "a.mp3", 150);
    TestDocument doc;
    doc.Add(a, 0, 199);
    doc.EraseFrames(0, 9);
    doc.FadeIn(0, 49);
    doc.EraseFrames(100, 109);
    doc.GainDown(0, 10);
    const FrameLevels last = LevelsOf(doc);
    doc.Undo();  // the level step
    doc.Undo();  // the second erase
    EXPECT_EQ(doc.GetFrameCount(), 190u);
    EXPECT_LT(doc.Frame(0)->gain, 1.0f) << "the fade in stays";
    doc.Undo();  // the fade in
    EXPECT_EQ(doc.Frame(0)->gain, 1.0f);
    EXPECT_EQ(doc.RedoDepth(), 3u);
    doc.Redo();
    doc.Redo();
    doc.Redo();
    EXPECT_EQ(doc.GetFrameCount(), 180u);
    EXPECT_EQ(LevelsOf(doc), last);
    EXPECT_FALSE(doc.CanRedo());
    doc.Redo();  // nothing to redo: nothing happens, nothing is said
    EXPECT_EQ(doc.GetFrameCount(), 180u);

    doc.Undo();
    doc.Undo();
    EXPECT_TRUE(doc.CanRedo());
    doc.GainUp(0, 5);  // a new step
    EXPECT_FALSE(doc.CanRedo());
    doc.Undo();
    doc.Undo();
    EXPECT_EQ(doc.RedoDepth(), 2u);
    doc.CropFrames(10, 20);  // a new structural step
    EXPECT_EQ(doc.RedoDepth(), 0u);

    for (int i = 0; i < 20; ++i) doc.GainDown(0, 10);
    EXPECT_EQ(doc.UndoDepth(), kMaxUndoSteps);
    while (doc.CanUndo()) doc.Undo();
    EXPECT_EQ(doc.RedoDepth(), kMaxUndoSteps);
    EXPECT_NEAR(doc.Frame(0)->gain, 1.0f - 5 * 0.02f, 1e-6) << "the five oldest level steps were given up";
    EXPECT_EQ(doc.GetFrameCount(), 11u);
}

// A curve choice is a step that changes no frame: undoing or redoing it
// leaves the modified flag as it was; choosing the curve in use is no step.
TEST(FadeUndo, CurveChoicesLeaveTheModifiedFlag) {
    Source a(50, "a.mp3", 150);
    TestDocument doc;
    doc.Add(a, 0, 49);
    doc.SetFadeCurve(0);
    EXPECT_FALSE(doc.CanUndo());
    doc.SetFadeCurve(3);
    doc.SetFadeCurve(1);
    EXPECT_EQ(doc.UndoDepth(), 2u);
    doc.listener.changes.clear();
    doc.Undo();
    EXPECT_EQ(doc.FadeCurve(), 3);
    doc.Undo();
    EXPECT_EQ(doc.FadeCurve(), 0);
    doc.Redo();
    EXPECT_EQ(doc.FadeCurve(), 3);
    EXPECT_EQ(doc.listener.changes, std::vector<DocumentChange>(3, DocumentChange::CurveChanged));
    EXPECT_FALSE(doc.IsModified());
    doc.FadeIn(0, 20);  // along curve 3
    EXPECT_FLOAT_EQ(doc.Frame(10)->gain, 1.0f - (1.0f - FadeCurveValue(3, 0.5f)) * 0.02f);
}

std::vector<uint32_t> Frames(uint32_t first, uint32_t last, std::initializer_list<uint32_t> more = {}) {
    std::vector<uint32_t> v;
    for (uint32_t i = first; i <= last; ++i) v.push_back(i);
    v.insert(v.end(), more);
    std::sort(v.begin(), v.end());
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Leads, AutoFade,
    ::testing::Values(
        // A fade in over 20 frames lowers all but its last; likewise the fade out.
        AutoCase{"long_selection", 20, 20, 10, 89, Frames(10, 29, {70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89})},
        AutoCase{"leads_longer_than_the_selection", 20, 20, 40, 49, Frames(40, 49)},
        AutoCase{"no_lead_in", 0, 5, 40, 59, Frames(55, 59)},
        AutoCase{"no_leads", 0, 0, 40, 59, {}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace miravel
