// The Configuration dialog: a device list, three numbers in groups of their
// own and the check box that keeps tags on save.
#include "mainframe/config_dialog.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valgen.h>
#include <wx/valtext.h>

#include "playback/wave_output.h"
#include "settings/settings_store.h"

namespace miravel {
namespace {

// One group: an edit for digits bound to `text`, and its unit.
wxTextCtrl* AddNumberGroup(wxWindow* parent, wxSizer& column, const wxString& title, const wxString& unit,
                           wxString* text) {
    auto* group = new wxStaticBoxSizer(wxHORIZONTAL, parent, title);
    // The edit and its unit are children of the group's static box, as wxStaticBoxSizer expects.
    // The validator keeps only digits and ties the edit to `text`, the string the dialog's
    // transfers copy into and out of the control.
    auto* edit = new wxTextCtrl(group->GetStaticBox(), wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                wxTextValidator(wxFILTER_DIGITS, text));
    // Proportion 1 lets the edit take the group's spare width, while the unit keeps its natural
    // width.
    group->Add(edit, 1, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    group->Add(new wxStaticText(group->GetStaticBox(), wxID_ANY, unit), 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    column.Add(group, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
    return edit;
}

// Stored values are shown as plain decimal; a negative one keeps its minus sign.
wxString DecimalText(int32_t value) { return wxString::Format("%d", static_cast<int>(value)); }

}  // namespace

std::vector<std::string> DeviceListEntries(WaveOutput& sound, const std::string& firstAvailable) {
    std::vector<std::string> entries;
    const unsigned count = sound.DeviceCount();
    for (unsigned device = 0; device < count; ++device) {
        std::string name;
        if (sound.GetDeviceName(device, name)) entries.push_back(std::move(name));
    }
    // The pick-for-me item always comes last, so with no readable devices it is the only entry.
    entries.push_back(firstAvailable);
    return entries;
}

// Example: "  -42x" skips the spaces, reads the sign and stops at 'x', giving -42. "", "+" and
// "abc" give 0.
int32_t LeadingDecimal(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    // The cap is one past INT32_MAX, so "-2147483648" still reaches INT32_MIN, while a positive
    // number is cut to INT32_MAX at the end.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = std::min(value * 10 + (text[i] - '0'), kLimit);
    // -value lies between -2147483648 and 0, so it always fits in 32 bits.
    if (negative) return static_cast<int32_t>(-value);
    return static_cast<int32_t>(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

ConfigDialog::ConfigDialog(wxWindow* parent, SettingsStore& settings, WaveOutput& sound)
    : wxDialog(parent, wxID_ANY, _("Configuration")), settings_(settings) {
    // The values go into the validators' strings and flag before any control exists;
    // TransferDataToWindow at the end of the constructor puts them into the controls.
    fadeDepth_ = DecimalText(settings_.GetProfileInt(kSettingsSection, kFadeDepthValue, kFadeDepthDefault));
    leadIn_ = DecimalText(settings_.GetProfileInt(kSettingsSection, kLeadInValue, kLeadInDefault));
    leadOut_ = DecimalText(settings_.GetProfileInt(kSettingsSection, kLeadOutValue, kLeadOutDefault));
    // Any nonzero stored value ticks the box.
    keepTags_ = settings_.GetProfileInt(kSettingsSection, kKeepTagsValue, kKeepTagsDefault) != 0;

    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* deviceGroup = new wxStaticBoxSizer(wxVERTICAL, this, _("Audio output device"));
    devices_ = new wxChoice(deviceGroup->GetStaticBox(), wxID_ANY);
    for (const std::string& entry : DeviceListEntries(sound, _("first available device").utf8_string()))
        devices_->Append(wxString::FromUTF8(entry));
    deviceGroup->Add(devices_, 0, wxEXPAND | wxALL, 4);
    column->Add(deviceGroup, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
    leadInEdit_ = AddNumberGroup(this, *column, _("Lead IN duration"), _("frames"), &leadIn_);
    leadOutEdit_ = AddNumberGroup(this, *column, _("Lead OUT duration"), _("frames"), &leadOut_);
    fadeDepthEdit_ = AddNumberGroup(this, *column, _("Fade depth"), "%", &fadeDepth_);
    keepTagsBox_ = new wxCheckBox(this, wxID_ANY, _("Keep tags"), wxDefaultPosition, wxDefaultSize, 0,
                                  wxGenericValidator(&keepTags_));
    column->Add(keepTagsBox_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);

    // A stored position outside the list leaves nothing selected.
    const int32_t device = settings_.GetProfileInt(kSettingsSection, kAudioDeviceValue, 0);
    // The negative test comes first, so the unsigned cast only ever sees a non-negative value.
    if (device >= 0 && static_cast<unsigned>(device) < devices_->GetCount()) devices_->SetSelection(device);

    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, _("OK")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, _("Cancel")));
    buttons->Realize();
    column->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(column);
    // Copies the strings and flag read above into the edits and the check box through their
    // validators.
    TransferDataToWindow();
}

bool ConfigDialog::TransferDataFromWindow() {
    // Nothing is written unless every validator hands its control's value back, so a failed
    // transfer leaves the store untouched.
    if (!wxDialog::TransferDataFromWindow()) return false;
    // With nothing selected GetSelection gives -1, which is stored as is; on the next opening the
    // constructor's range check then selects nothing again.
    settings_.WriteProfileInt(kSettingsSection, kAudioDeviceValue, devices_->GetSelection());
    // A cleared edit gives an empty string, which LeadingDecimal turns into 0.
    settings_.WriteProfileInt(kSettingsSection, kFadeDepthValue, LeadingDecimal(fadeDepth_.utf8_string()));
    settings_.WriteProfileInt(kSettingsSection, kLeadInValue, LeadingDecimal(leadIn_.utf8_string()));
    settings_.WriteProfileInt(kSettingsSection, kLeadOutValue, LeadingDecimal(leadOut_.utf8_string()));
    settings_.WriteProfileInt(kSettingsSection, kKeepTagsValue, keepTags_ ? 1 : 0);
    return true;
}

}  // namespace miravel
