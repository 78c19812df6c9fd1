// The waveform colours in the settings store: their names and defaults,
// loading with a fallback per value, and storing as 0x00BBGGRR integers
// that a later run reads back.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "settings/colour_set.h"
#include "settings/settings_store.h"
#include "tests/support/scratch_dir.h"

namespace miravel {
namespace {

struct RoleCase {
    ColourRole role;
    const char* key;
    int32_t stored;  // the default as the integer in the store
    uint8_t r, g, b;
};

const RoleCase kRoles[] = {
    {ColourRole::StreamBackground, "ColorStreamBackground", 0xACA59D, 157, 165, 172},
    {ColourRole::StreamAmplitude, "ColorStreamAmplitude", 0x808000, 0, 128, 128},
    {ColourRole::MarkerBackground, "ColorMarkerBackground", 0xC0C0C0, 192, 192, 192},
    {ColourRole::MarkerAmplitude, "ColorMarkerAmplitude", 0xFFFF00, 0, 255, 255},
    {ColourRole::Tonkopf, "ColorTonkopf", 0x0000FF, 255, 0, 0},
    {ColourRole::Cutedge, "ColorCutedge", 0xFFFFFF, 255, 255, 255},
};

TEST(ColourSet, DefaultsAndKeysPerRole) {
    const ColourSet fresh;
    SettingsStore empty{kSettingsInMemory};
    ColourSet loaded;
    loaded.Load(empty);
    for (const RoleCase& c : kRoles) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ColourKey(c.role), c.key);
        EXPECT_EQ(DefaultColour(c.role), static_cast<ColourRef>(c.stored));
        EXPECT_EQ(fresh.Get(c.role), static_cast<ColourRef>(c.stored));
        EXPECT_EQ(loaded.Get(c.role), static_cast<ColourRef>(c.stored));
        EXPECT_EQ(RedOf(loaded.Get(c.role)), c.r);
        EXPECT_EQ(GreenOf(loaded.Get(c.role)), c.g);
        EXPECT_EQ(BlueOf(loaded.Get(c.role)), c.b);
    }
}

TEST(ColourSet, LoadTakesEachStoredValueAndFallsBackPerValue) {
    SettingsStore settings{kSettingsInMemory};
    // Only two values present, one of them written by hand in another
    // spelling; a value that is no integer reads as the default.
    ASSERT_TRUE(settings.WriteProfileInt("settings", "colortonkopf", 0x00FF00));
    ASSERT_TRUE(settings.WriteProfileInt("Settings", "ColorMarkerAmplitude", 0x123456));
    ASSERT_TRUE(settings.WriteProfileString("Settings", "ColorCutedge", "white"));
    ColourSet colours;
    colours.Load(settings);
    for (const RoleCase& c : kRoles) {
        SCOPED_TRACE(c.key);
        ColourRef expected = static_cast<ColourRef>(c.stored);
        if (c.role == ColourRole::Tonkopf) expected = MakeColourRef(0, 255, 0);
        if (c.role == ColourRole::MarkerAmplitude) expected = 0x123456;
        EXPECT_EQ(colours.Get(c.role), expected);
    }
}

TEST(ColourSet, StoredColoursAreWrittenAsBgrIntegersAndReadBackByTheNextRun) {
    test::ScratchDir dir;
    const std::string path = dir.File("settings.ini");
    // One distinct colour per role, so a role written under another's name
    // shows.
    const auto colourOf = [](const RoleCase& c) {
        return MakeColourRef(static_cast<uint8_t>(0x10 + c.r / 2), static_cast<uint8_t>(0x20 + c.g / 3),
                             static_cast<uint8_t>(0x30 + static_cast<int>(c.role)));
    };
    {
        SettingsStore settings(path);
        ColourSet colours;
        for (const RoleCase& c : kRoles) {
            SCOPED_TRACE(c.key);
            const ColourRef colour = colourOf(c);
            ASSERT_TRUE(colours.Store(settings, c.role, colour));
            EXPECT_EQ(colours.Get(c.role), colour);
            // Red in the low byte, blue in the third.
            const int32_t expected = RedOf(colour) | GreenOf(colour) << 8 | BlueOf(colour) << 16;
            EXPECT_EQ(settings.GetProfileInt("Settings", c.key, -1), expected);
        }
    }
    SettingsStore nextRun(path);
    ColourSet colours;
    colours.Load(nextRun);
    for (const RoleCase& c : kRoles) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(colours.Get(c.role), colourOf(c));
    }
}

TEST(ColourSet, OnlyTheLowTwentyFourBitsAreColour) {
    SettingsStore settings{kSettingsInMemory};
    ColourSet colours;
    ASSERT_TRUE(colours.Store(settings, ColourRole::StreamAmplitude, 0xFF0A0B0C));
    EXPECT_EQ(colours.Get(ColourRole::StreamAmplitude), 0x0A0B0Cu);
    EXPECT_EQ(settings.GetProfileInt("Settings", "ColorStreamAmplitude", -1), 0x0A0B0C);
    // A negative value written by hand is no colour with a high byte either.
    ASSERT_TRUE(settings.WriteProfileInt("Settings", "ColorStreamAmplitude", -1));
    colours.Load(settings);
    EXPECT_EQ(colours.Get(ColourRole::StreamAmplitude), 0xFFFFFFu);
}

TEST(ColourSet, AFailedWriteKeepsTheColourForThisRun) {
    SettingsStore nowhere{std::string()};
    ColourSet colours;
    EXPECT_FALSE(colours.Store(nowhere, ColourRole::Cutedge, 0x0000FF));
    EXPECT_EQ(colours.Get(ColourRole::Cutedge), 0x0000FFu);
}

}  // namespace
}  // namespace miravel
