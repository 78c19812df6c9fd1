#include "view/split_cue_window.h"

#include <filesystem>

#include <wx/filedlg.h>
#include <wx/filepicker.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "document/audio_document.h"
#include "editor/cue_sheet_file.h"
#include "editor/split_writer.h"
#include "resources/user_interface.h"
#include "view/vortane_doc.h"
#include "view/vortane_view.h"
#include "view/window_services.h"

namespace miravel {

namespace {

// The way, the minutes, the cue sheet, the folder and the name pattern of
// a split.
class SplitDialog : public wxDialog {
public:
    SplitDialog(wxWindow* parent, const wxString& folder)
        : wxDialog(parent, wxID_ANY, _("Split"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
        const wxString ways[] = {_("at the markers"), _("at the silences"), _("every N minutes"),
                                 _("at the tracks of a cue sheet")};
        way_ = new wxRadioBox(this, wxID_ANY, _("Cut"), wxDefaultPosition, wxDefaultSize, 4, ways, 1);
        minutes_ = new wxSpinCtrl(this, wxID_ANY, "10", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1, 100000, 10);
        cue_ = new wxFilePickerCtrl(this, wxID_ANY, wxString(), _("Cue sheet"), _("Cue sheets (*.cue)|*.cue"));
        folder_ = new wxDirPickerCtrl(this, wxID_ANY, folder, _("Folder for the parts"), wxDefaultPosition,
                                      wxDefaultSize, wxDIRP_USE_TEXTCTRL);
        pattern_ = new wxTextCtrl(this, wxID_ANY, kDefaultPartPattern);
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
        SetMinSize(wxSize(480, -1));
        way_->Bind(wxEVT_RADIOBOX, [this](wxCommandEvent&) { EnableFields(); });
        EnableFields();
    }

    SplitRequest Request() const {
        SplitRequest r;
        r.way = static_cast<SplitWay>(way_->GetSelection());
        r.minutes = minutes_->GetValue();
        r.cuePath = cue_->GetPath().utf8_string();
        return r;
    }
    std::string Folder() const { return folder_->GetPath().utf8_string(); }
    std::string Pattern() const { return pattern_->GetValue().utf8_string(); }

    wxRadioBox* way_;
    wxSpinCtrl* minutes_;
    wxFilePickerCtrl* cue_;
    wxDirPickerCtrl* folder_;
    wxTextCtrl* pattern_;

private:
    void EnableFields() {
        minutes_->Enable(way_->GetSelection() == static_cast<int>(SplitWay::Every));
        cue_->Enable(way_->GetSelection() == static_cast<int>(SplitWay::Cue));
    }
};

wxString FolderOf(const std::string& path) {
    return wxString::FromUTF8(std::filesystem::path(path).parent_path().string());
}

void Split(CVortaneView& view) {
    CVortaneDoc& doc = view.Doc();
    AudioDocument& core = doc.Core();
    UserInterface& ui = doc.Ui();
    SplitDialog dialog(view.GetFrame(), FolderOf(core.Path()));
    if (dialog.ShowModal() != wxID_OK) return;
    std::vector<PartPlan> parts;
    std::string error;
    if (!PlanSplit(core, dialog.Request(), parts, error)) {
        ui.ShowMessageWithReason(kStrSplitFailed, core.Path(), error, MessageIcon::Exclamation);
        return;
    }
    SplitOptions options;
    options.folder = dialog.Folder();
    options.pattern = dialog.Pattern().empty() ? std::string(kDefaultPartPattern) : dialog.Pattern();
    wxProgressDialog progress(_("Split"), _("Writing the parts..."), static_cast<int>(parts.size()), view.GetFrame(),
                              wxPD_APP_MODAL | wxPD_CAN_ABORT | wxPD_AUTO_HIDE | wxPD_ELAPSED_TIME);
    const SplitOutcome outcome =
        WriteParts(core, parts, options, ui, &doc.Services().settings, [&](size_t done, size_t total) {
            return progress.Update(static_cast<int>(done),
                                   wxString::Format(_("Part %zu of %zu"), std::min(done + 1, total), total));
        });
    progress.Hide();
    if (!outcome.ok) {
        ui.ShowMessageWithReason(kStrSplitFailed, core.Path(), outcome.error, MessageIcon::Exclamation);
        return;
    }
    wxMessageBox(wxString::Format(_("%zu parts written to\n%s"), outcome.written.size(),
                                  wxString::FromUTF8(options.folder)),
                 _("Split"), wxOK | wxICON_INFORMATION, view.GetFrame());
}

void ImportCueSheet(CVortaneView& view) {
    CVortaneDoc& doc = view.Doc();
    wxFileDialog dialog(view.GetFrame(), _("Import cue sheet"), FolderOf(doc.Core().Path()), wxString(),
                        _("Cue sheets (*.cue)|*.cue"), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return;
    const std::string path = dialog.GetPath().utf8_string();
    CueSheet sheet;
    std::vector<Marker> markers;
    std::string error;
    if (!LoadCueSheet(path, sheet, error) || !CueSheetMarkers(sheet, doc.Core(), markers, error)) {
        doc.Ui().ShowMessageWithReason(kStrCueSheetUnreadable, path, error, MessageIcon::Exclamation);
        return;
    }
    doc.Core().ReplaceMarkers(std::move(markers));
}

void ExportCueSheet(CVortaneView& view) {
    CVortaneDoc& doc = view.Doc();
    const AudioDocument& core = doc.Core();
    if (core.IsModified()) {
        doc.Ui().ShowMessage(kStrSaveBeforeCueSheet, core.Path(), MessageIcon::Information);
        return;
    }
    const std::filesystem::path audio(core.Path());
    wxFileDialog dialog(view.GetFrame(), _("Export cue sheet"), FolderOf(core.Path()),
                        wxString::FromUTF8(audio.stem().string() + ".cue"), _("Cue sheets (*.cue)|*.cue"),
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) return;
    const std::string path = dialog.GetPath().utf8_string();
    std::string error;
    if (!SaveCueSheet(path, WriteCueSheet(core, audio.filename().string()), error))
        doc.Ui().ShowMessageWithReason(kStrCannotWrite, path, error, MessageIcon::Warning);
}

}  // namespace

void BindSplitCueCommands(CVortaneView& view) {
    const struct {
        int id;
        void (*run)(CVortaneView&);
        bool (*enabled)(const AudioDocument&);
    } commands[] = {{kCmdSplit, Split, CanSplit},
                    {kCmdImportCueSheet, ImportCueSheet, CanImportCueSheet},
                    {kCmdExportCueSheet, ExportCueSheet, CanExportCueSheet}};
    for (const auto& c : commands) {
        const auto run = c.run;
        const auto enabled = c.enabled;
        view.Bind(
            wxEVT_MENU, [&view, run, enabled](wxCommandEvent&) {
                if (enabled(view.Doc().Core())) run(view);
            },
            WxIdOfCommand(c.id));
        view.Bind(
            wxEVT_UPDATE_UI, [&view, enabled](wxUpdateUIEvent& e) { e.Enable(enabled(view.Doc().Core())); },
            WxIdOfCommand(c.id));
    }
}

}  // namespace miravel
