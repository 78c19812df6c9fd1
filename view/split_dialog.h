// The dialog of File > Split...: the way to cut (at the markers, at the
// silences, every N minutes, at the tracks of a cue sheet), the minutes,
// the cue sheet, the folder for the parts and the pattern of their names.
// It only asks; operations/split_writer.h plans and writes.
#pragma once

#include <string>

#include <wx/dialog.h>

#include "operations/split_writer.h"

class wxDirPickerCtrl;
class wxFilePickerCtrl;
class wxRadioBox;
class wxSpinCtrl;
class wxTextCtrl;

namespace miravel {

class SplitDialog : public wxDialog {
public:
    // `folder` is where the parts go unless the user picks another.
    SplitDialog(wxWindow* parent, const wxString& folder);

    // What the user chose.
    SplitRequest Request() const;
    std::string Folder() const;
    std::string Pattern() const;

    // The fields, for the window's tests.
    wxRadioBox* WayBox() const { return way_; }
    wxSpinCtrl* MinutesField() const { return minutes_; }
    wxFilePickerCtrl* CueField() const { return cue_; }
    wxDirPickerCtrl* FolderField() const { return folder_; }
    wxTextCtrl* PatternField() const { return pattern_; }

private:
    void EnableFields();

    wxRadioBox* way_ = nullptr;
    wxSpinCtrl* minutes_ = nullptr;
    wxFilePickerCtrl* cue_ = nullptr;
    wxDirPickerCtrl* folder_ = nullptr;
    wxTextCtrl* pattern_ = nullptr;
};

}  // namespace miravel
