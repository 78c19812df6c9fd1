/*
 * Connects the split and cue-sheet menu commands to a waveform view. Each command opens a dialog
 * that starts in the document's folder, then passes the choice to SplitDocument,
 * ImportCueSheetFrom or ExportCueSheetTo. Those functions do the work through the editor layer and
 * report any failure, with its reason, through the document's UserInterface. BindSplitCueCommands
 * attaches both a menu handler and an update-UI handler for each command, and the two share one
 * enable test.
 */
#include "view/split_cue_window.h"

#include <filesystem>

#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>

#include "document/audio_document.h"
#include "editor/command_ids.h"
#include "editor/cue_sheet_file.h"
#include "editor/split_writer.h"
#include "resources/user_interface.h"
#include "view/split_dialog.h"
#include "view/vortane_doc.h"
#include "view/vortane_view.h"
#include "view/window_services.h"

namespace miravel {

namespace {

// A bare file name has an empty parent, so "song.mp3" gives an empty folder while "/music/a.mp3"
// gives "/music".
wxString FolderOf(const std::string& path) {
    return wxString::FromUTF8(std::filesystem::path(path).parent_path().string());
}

void Split(CVortaneView& view) {
    SplitDialog dialog(view.GetFrame(), FolderOf(view.Doc().Core().Path()));
    if (dialog.ShowModal() != wxID_OK) return;
    SplitOptions options;
    options.folder = dialog.Folder();
    // An empty pattern from the dialog falls back to kDefaultPartPattern.
    options.pattern = dialog.Pattern().empty() ? std::string(kDefaultPartPattern) : dialog.Pattern();
    SplitDocument(view, dialog.Request(), options);
}

void ImportCueSheet(CVortaneView& view) {
    wxFileDialog dialog(view.GetFrame(), _("Import cue sheet"), FolderOf(view.Doc().Core().Path()), wxString(),
                        _("Cue sheets (*.cue)|*.cue"), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() == wxID_OK) ImportCueSheetFrom(view.Doc(), dialog.GetPath().utf8_string());
}

void ExportCueSheet(CVortaneView& view) {
    const AudioDocument& core = view.Doc().Core();
    // Export is refused while the document has unsaved changes: a message is shown and no file
    // dialog opens.
    if (core.IsModified()) {
        view.Doc().Ui().ShowMessage(kStrSaveBeforeCueSheet, core.Path(), MessageIcon::Information);
        return;
    }
    const std::filesystem::path audio(core.Path());
    // The suggested name is the audio's stem plus ".cue", so "/music/live.mp3" suggests
    // "live.cue".
    wxFileDialog dialog(view.GetFrame(), _("Export cue sheet"), FolderOf(core.Path()),
                        wxString::FromUTF8(audio.stem().string() + ".cue"), _("Cue sheets (*.cue)|*.cue"),
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() == wxID_OK) ExportCueSheetTo(view.Doc(), dialog.GetPath().utf8_string());
}

}  // namespace

bool SplitDocument(CVortaneView& view, const SplitRequest& request, const SplitOptions& options) {
    CVortaneDoc& doc = view.Doc();
    AudioDocument& core = doc.Core();
    UserInterface& ui = doc.Ui();
    std::vector<PartPlan> parts;
    std::string error;
    // When planning fails, nothing is written and the planner's error becomes the message's
    // reason.
    if (!PlanSplit(core, request, parts, error)) {
        ui.ShowMessageWithReason(kStrSplitFailed, core.Path(), error, MessageIcon::Exclamation);
        return false;
    }
    wxProgressDialog progress(_("Split"), _("Writing the parts..."), static_cast<int>(parts.size()), view.GetFrame(),
                              wxPD_APP_MODAL | wxPD_CAN_ABORT | wxPD_AUTO_HIDE | wxPD_ELAPSED_TIME);
    const SplitOutcome outcome =
        WriteParts(core, parts, options, ui, &doc.Services().settings, [&](size_t done, size_t total) {
            return progress.Update(static_cast<int>(done),
                                   wxString::Format(_("Part %zu of %zu"), std::min(done + 1, total), total));
        });
    // wxPD_AUTO_HIDE acts only when the bar reaches its maximum, which a failure or cancel may not
    // do, so the dialog is hidden here.
    progress.Hide();
    if (!outcome.ok) {
        ui.ShowMessageWithReason(kStrSplitFailed, core.Path(), outcome.error, MessageIcon::Exclamation);
        return false;
    }
    wxMessageBox(wxString::Format(_("%zu parts written to\n%s"), outcome.written.size(),
                                  wxString::FromUTF8(options.folder)),
                 _("Split"), wxOK | wxICON_INFORMATION, view.GetFrame());
    return true;
}

bool ImportCueSheetFrom(CVortaneDoc& doc, const std::string& path) {
    CueSheet sheet;
    std::vector<Marker> markers;
    std::string error;
    // Markers are converted only after the sheet loads. One error string serves both steps, and
    // the message names the cue file.
    if (!LoadCueSheet(path, sheet, error) || !CueSheetMarkers(sheet, doc.Core(), markers, error)) {
        doc.Ui().ShowMessageWithReason(kStrCueSheetUnreadable, path, error, MessageIcon::Exclamation);
        return false;
    }
    // The existing markers are replaced only after both steps succeed.
    doc.Core().ReplaceMarkers(std::move(markers));
    return true;
}

bool ExportCueSheetTo(CVortaneDoc& doc, const std::string& path) {
    const AudioDocument& core = doc.Core();
    std::string error;
    // The sheet refers to the audio by file name alone, e.g. "live.mp3", without its folder.
    if (SaveCueSheet(path, WriteCueSheet(core, std::filesystem::path(core.Path()).filename().string()), error))
        return true;
    doc.Ui().ShowMessageWithReason(kStrCannotWrite, path, error, MessageIcon::Warning);
    return false;
}

void BindSplitCueCommands(CVortaneView& view) {
    const struct {
        int id;
        void (*run)(CVortaneView&);
        bool (*enabled)(const AudioDocument&);
    } commands[] = {{kCmdSplit, Split, CanSplit},
                    {kCmdImportCueSheet, ImportCueSheet, CanImportCueSheet},
                    {kCmdExportCueSheet, ExportCueSheet, CanExportCueSheet}};
    for (const auto& c : commands) {
        // The function pointers are copied into locals so each lambda captures values, because the
        // `commands` array ends when this function returns.
        const auto run = c.run;
        const auto enabled = c.enabled;
        view.Bind(
            wxEVT_MENU, [&view, run, enabled](wxCommandEvent&) {
                // The enable test runs again here, so a command that has become unavailable since
                // the last update-UI pass does nothing.
                if (enabled(view.Doc().Core())) run(view);
            },
            WxIdOfCommand(c.id));
        // The same test greys out the menu item whenever the command cannot run.
        view.Bind(
            wxEVT_UPDATE_UI, [&view, enabled](wxUpdateUIEvent& e) { e.Enable(enabled(view.Doc().Core())); },
            WxIdOfCommand(c.id));
    }
}

}  // namespace miravel
