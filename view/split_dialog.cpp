/*
 * Builds the modal dialog that asks how to cut a document. It shows a radio box of four ways, a
 * minutes spinner, a cue-sheet picker, a folder picker and a name-pattern field in a two-column
 * grid, with OK and Cancel below. After the dialog closes, Request packs the way, minutes and cue
 * path into a SplitRequest, and Folder and Pattern return the other two fields as UTF-8.
 * EnableFields keeps the minutes and cue fields enabled only for the ways that use them; it runs
 * once at construction and again on each radio change.
 */
#include "view/split_dialog.h"

#include <wx/filepicker.h>
#include <wx/intl.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace miravel {

SplitDialog::SplitDialog(wxWindow* parent, const wxString& folder)
    : wxDialog(parent, wxID_ANY, _("Split"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
    // In the order of SplitWay.
    const wxString ways[] = {_("at the markers"), _("at the silences"), _("every N minutes"),
                             _("at the tracks of a cue sheet")};
    way_ = new wxRadioBox(this, wxID_ANY, _("Cut"), wxDefaultPosition, wxDefaultSize, 4, ways, 1);
    // Range 1 to 100000 with 10 as the start, so the dialog never hands a zero or negative minute
    // count to the request.
    minutes_ = new wxSpinCtrl(this, wxID_ANY, "10", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1, 100000, 10);
    cue_ = new wxFilePickerCtrl(this, wxID_ANY, wxString(), _("Cue sheet"), _("Cue sheets (*.cue)|*.cue"));
    folder_ = new wxDirPickerCtrl(this, wxID_ANY, folder, _("Folder for the parts"), wxDefaultPosition, wxDefaultSize,
                                  wxDIRP_USE_TEXTCTRL);
    pattern_ = new wxTextCtrl(this, wxID_ANY, kDefaultPartPattern);
    // Two columns with 5-pixel gaps; only the control column grows, so the pickers and the pattern
    // field stretch when the dialog widens while labels keep their width.
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    grid->AddGrowableCol(1);
    auto row = [&](const wxString& label, wxWindow* control) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(control, 1, wxEXPAND);
    };
    row(_("Minutes"), minutes_);
    row(_("Cue sheet"), cue_);
    row(_("Folder"), folder_);
    row(_("Names"), pattern_);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(way_, 0, wxEXPAND | wxALL, 8);
    top->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);
    // Set after fitting, so only the width gets a floor of 480 pixels; -1 leaves the fitted height
    // unbounded below.
    SetMinSize(wxSize(480, -1));
    way_->Bind(wxEVT_RADIOBOX, [this](wxCommandEvent&) { EnableFields(); });
    // With the first way selected at start, neither Every nor Cue matches, so both the minutes and
    // the cue fields start disabled.
    EnableFields();
}

SplitRequest SplitDialog::Request() const {
    SplitRequest r;
    // The radio index is cast straight to SplitWay, which is why the labels above must stay in the
    // enum's order.
    r.way = static_cast<SplitWay>(way_->GetSelection());
    r.minutes = minutes_->GetValue();
    // Read whatever the way; it is empty when the user picked no sheet.
    r.cuePath = cue_->GetPath().utf8_string();
    return r;
}

std::string SplitDialog::Folder() const { return folder_->GetPath().utf8_string(); }
std::string SplitDialog::Pattern() const { return pattern_->GetValue().utf8_string(); }

void SplitDialog::EnableFields() {
    minutes_->Enable(way_->GetSelection() == static_cast<int>(SplitWay::Every));
    cue_->Enable(way_->GetSelection() == static_cast<int>(SplitWay::Cue));
}

}  // namespace miravel
