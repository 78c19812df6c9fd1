#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "settings/settings_store.h"
#include "document/audio_document.h"
#include "tests/document/document_fixture.h"

namespace miravel {
namespace {

// A settings store in a fresh temporary folder.
class TempSettings {
public:
    TempSettings() {
        char dir[] = "/tmp/miravel-settings-XXXXXX";
        if (!mkdtemp(dir)) std::abort();
        dir_ = dir;
        store = std::make_unique<SettingsStore>(dir_ + "/settings.ini");
    }
    ~TempSettings() {
        store.reset();
        std::filesystem::remove_all(dir_);
    }
    std::unique_ptr<SettingsStore> store;

private:
    std::string dir_;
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
    EXPECT_EQ(doc.UndoDepth(), 0u);  // fades are not undone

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
