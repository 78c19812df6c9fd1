// The Configuration dialog, driven without its modal loop: made on a
// settings store in memory and a virtual sound output, its controls set,
// then wx's OK path (TransferDataFromWindow) run, or its OK and Cancel
// buttons clicked.  What it stores must read back into a new dialog; a
// cleared field stores 0; Cancel stores nothing.
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include "mainframe/config_dialog.h"
#include "playback/virtual_wave_output.h"
#include "settings/settings_store.h"

namespace miravel {
namespace {

// The text given to DeviceListEntries as the list's last entry, after the answering devices.
const std::string kFixed = "first available device";

// Devices whose capabilities are hidden are left out while the rest keep their order; the fixed
// item always ends the list, and with no devices it is the only entry.
TEST(ConfigDialog, DeviceListNamesTheAnsweringDevicesInOrderThenTheFixedItem) {
    struct Case {
        unsigned devices;
        std::vector<unsigned> hidden;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {3, {}, {"Virtual device 0", "Virtual device 1", "Virtual device 2", kFixed}},
        {3, {1}, {"Virtual device 0", "Virtual device 2", kFixed}},
        {0, {}, {kFixed}},
    };
    for (const Case& c : cases) {
        VirtualWaveOutput sound(c.devices);
        for (unsigned d : c.hidden) sound.HideCaps(d, true);
        EXPECT_EQ(DeviceListEntries(sound, kFixed), c.expected) << c.devices << " devices";
    }
}

// Leading spaces are skipped and digits are read up to the first other character; no digits give
// 0, and a number beyond int32 is clamped to INT32_MAX.
TEST(ConfigDialog, LeadingDecimalReadsTheNumberAtTheStart) {
    const std::pair<const char*, int32_t> cases[] = {
        {"", 0}, {"0", 0}, {"20", 20}, {"  42", 42}, {"12abc", 12}, {"abc", 0}, {"99999999999", INT32_MAX},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(LeadingDecimal(text), value) << '"' << text << '"';
}

// Two virtual devices plus the fixed item make three entries, with the first device selected by
// default.
TEST(ConfigDialog, AnEmptyStoreShowsTheDefaultsAndTheFirstDevice) {
    SettingsStore settings{kSettingsInMemory};
    VirtualWaveOutput sound(2);
    ConfigDialog dialog(nullptr, settings, sound);
    EXPECT_EQ(dialog.LeadInEdit().GetValue(), "20");
    EXPECT_EQ(dialog.LeadOutEdit().GetValue(), "20");
    EXPECT_EQ(dialog.FadeDepthEdit().GetValue(), "2");
    EXPECT_TRUE(dialog.KeepTagsBox().GetValue());
    EXPECT_EQ(dialog.KeepTagsBox().GetLabel(), "Keep tags");
    ASSERT_EQ(dialog.DeviceList().GetCount(), 3u);
    EXPECT_EQ(dialog.DeviceList().GetSelection(), 0);
    EXPECT_EQ(dialog.DeviceList().GetString(2), kFixed);
}

// The device is stored as the list index, so with three devices index 3 is the fixed item; "007"
// is stored as 7 and reads back as "7".
TEST(ConfigDialog, OkStoresTheFourValuesAndANewDialogReadsThemBack) {
    struct Case {
        int device;
        const char* leadIn;
        const char* leadOut;
        const char* depth;
        int32_t storedLeadIn, storedLeadOut, storedDepth;
    };
    const Case cases[] = {
        {3, "35", "", "7", 35, 0, 7},     // the fixed item; a cleared lead-out
        {0, "", "", "", 0, 0, 0},         // every field cleared
        {1, "007", "120", "0", 7, 120, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        SettingsStore settings{kSettingsInMemory};
        VirtualWaveOutput sound(3);
        {
            ConfigDialog dialog(nullptr, settings, sound);
            dialog.DeviceList().SetSelection(c.device);
            // ChangeValue sets the text without sending a text-changed event, as the dialog would
            // have it after typing.
            dialog.LeadInEdit().ChangeValue(c.leadIn);
            dialog.LeadOutEdit().ChangeValue(c.leadOut);
            dialog.FadeDepthEdit().ChangeValue(c.depth);
            // TransferDataFromWindow is wx's OK path without ShowModal; the values are stored
            // here, before the dialog goes out of scope.
            ASSERT_TRUE(dialog.TransferDataFromWindow());
        }
        EXPECT_EQ(settings.GetProfileInt(kSettingsSection, kAudioDeviceValue, -99), c.device);
        EXPECT_EQ(settings.GetProfileInt(kSettingsSection, kLeadInValue, -99), c.storedLeadIn);
        EXPECT_EQ(settings.GetProfileInt(kSettingsSection, kLeadOutValue, -99), c.storedLeadOut);
        EXPECT_EQ(settings.GetProfileInt(kSettingsSection, kFadeDepthValue, -99), c.storedDepth);

        ConfigDialog again(nullptr, settings, sound);
        EXPECT_EQ(again.DeviceList().GetSelection(), c.device);
        EXPECT_EQ(again.LeadInEdit().GetValue(), std::to_string(c.storedLeadIn));
        EXPECT_EQ(again.LeadOutEdit().GetValue(), std::to_string(c.storedLeadOut));
        EXPECT_EQ(again.FadeDepthEdit().GetValue(), std::to_string(c.storedDepth));
    }
}

// Clicks the dialog's button `id` as a user would: the button's event goes
// up to the dialog, whose OK runs the validators and stores, Cancel not.
void Click(ConfigDialog& dialog, int id) {
    // wxDynamicCast gives null if the id is missing or not a button. ProcessWindowEvent starts at
    // the button, and the command event propagates up to the dialog.
    auto* button = wxDynamicCast(dialog.FindWindow(id), wxButton);
    ASSERT_NE(button, nullptr) << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

TEST(ConfigDialog, KeepTagsShowsTheStoredValueOkStoresTheBoxAndCancelStoresNothing) {
    constexpr int32_t kNone = -99;  // read back when nothing is stored
    struct Case {
        const char* name;
        int32_t stored;  // kNone: an empty store
        bool shown;
        bool ticked;  // what the user leaves in the box
        int button;
        int32_t after;
    };
    // Cancel leaves the store as it was: an empty store stays empty, and a stored 0 or 1 stays.
    const Case cases[] = {
        {"default, ticked off, OK", kNone, true, false, wxID_OK, 0},
        {"default, left, OK", kNone, true, true, wxID_OK, 1},
        {"default, ticked off, Cancel", kNone, true, false, wxID_CANCEL, kNone},
        {"off, ticked on, OK", 0, false, true, wxID_OK, 1},
        {"off, ticked on, Cancel", 0, false, true, wxID_CANCEL, 0},
        {"on, ticked off, Cancel", 1, true, false, wxID_CANCEL, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsStore settings{kSettingsInMemory};
        if (c.stored != kNone) settings.WriteProfileInt(kSettingsSection, kKeepTagsValue, c.stored);
        VirtualWaveOutput sound(1);
        {
            ConfigDialog dialog(nullptr, settings, sound);
            EXPECT_EQ(dialog.KeepTagsBox().GetValue(), c.shown);
            dialog.KeepTagsBox().SetValue(c.ticked);
            Click(dialog, c.button);
        }
        EXPECT_EQ(settings.GetProfileInt(kSettingsSection, kKeepTagsValue, kNone), c.after);
        // Cancel leaves the other values unstored too.
        if (c.button == wxID_CANCEL) {
            EXPECT_EQ(settings.GetProfileInt(kSettingsSection, kLeadInValue, kNone), kNone);
        }

        ConfigDialog again(nullptr, settings, sound);
        // Nothing stored shows the box ticked; any stored non-zero value also shows it ticked.
        EXPECT_EQ(again.KeepTagsBox().GetValue(), c.after == kNone ? true : c.after != 0);
    }
}

// Stored index 9 with two devices (three entries) selects nothing; OK then stores -1, the value of
// wxNOT_FOUND.
TEST(ConfigDialog, AStoredDeviceOutsideTheListSelectsNothingAndOkStoresMinusOne) {
    SettingsStore settings{kSettingsInMemory};
    settings.WriteProfileInt(kSettingsSection, kAudioDeviceValue, 9);
    VirtualWaveOutput sound(2);
    ConfigDialog dialog(nullptr, settings, sound);
    EXPECT_EQ(dialog.DeviceList().GetSelection(), wxNOT_FOUND);
    ASSERT_TRUE(dialog.TransferDataFromWindow());
    EXPECT_EQ(settings.GetProfileInt(kSettingsSection, kAudioDeviceValue, 0), -1);
}

}  // namespace
}  // namespace miravel
