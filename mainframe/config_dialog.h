// The Configuration dialog: the sound output device playback tries first,
// the lengths of the automatic fade's lead-in and lead-out in frames, the
// step of the fade operations in percent, and whether a save keeps the
// file's tags.  It reads the five values from the settings store when it is
// made and writes them back on OK (TransferDataFromWindow, which wx's OK
// button runs); Cancel writes nothing.  The three numbers are typed as
// digits only and stored as typed, a cleared field as 0; nothing checks a
// range.  The check box stores 1 or 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <wx/dialog.h>

class wxCheckBox;
class wxChoice;
class wxTextCtrl;

namespace miravel {

class SettingsStore;
class WaveOutput;

// The device list's entries: the name of every output device whose
// capabilities can be read, in ascending device number, then
// `firstAvailable`, the item that lets playback pick the device.
std::vector<std::string> DeviceListEntries(WaveOutput& sound, const std::string& firstAvailable);

// The decimal number at the start of `text` (leading spaces skipped, an
// optional sign); 0 when there is none.  Numbers beyond 32 bits are cut to
// the nearest 32-bit value.
int32_t LeadingDecimal(std::string_view text);

class ConfigDialog : public wxDialog {
public:
    ConfigDialog(wxWindow* parent, SettingsStore& settings, WaveOutput& sound);

    // The validators' values back from the controls, then the five values
    // into the store.  False when an edit holds something other than digits.
    bool TransferDataFromWindow() override;

    wxChoice& DeviceList() { return *devices_; }
    wxTextCtrl& LeadInEdit() { return *leadInEdit_; }
    wxTextCtrl& LeadOutEdit() { return *leadOutEdit_; }
    wxTextCtrl& FadeDepthEdit() { return *fadeDepthEdit_; }
    wxCheckBox& KeepTagsBox() { return *keepTagsBox_; }

private:
    SettingsStore& settings_;
    wxChoice* devices_ = nullptr;
    wxTextCtrl* leadInEdit_ = nullptr;
    wxTextCtrl* leadOutEdit_ = nullptr;
    wxTextCtrl* fadeDepthEdit_ = nullptr;
    wxCheckBox* keepTagsBox_ = nullptr;
    // The edits' texts and the check box's state, exchanged by their
    // validators.
    wxString fadeDepth_;
    wxString leadIn_;
    wxString leadOut_;
    bool keepTags_ = true;
};

}  // namespace miravel
