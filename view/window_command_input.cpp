/*
 * Answers the editor commands' questions with this window's own dialogs, each parented to the
 * view's frame. It offers file dialogs for cue sheets, the split dialog, a yes/no about replacing
 * files, and a progress dialog during a split. A split calls SplitBegins, then SplitProgress
 * repeatedly, then SplitWritten. progress_ exists only between the first and last of these, and
 * SplitProgress answers true without it. A cancelled dialog answers std::nullopt (or false), so
 * the command does nothing further.
 */
#include "view/window_command_input.h"

#include <algorithm>
#include <filesystem>

#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>

#include "document/audio_document.h"
#include "settings/settings_store.h"
#include "view/split_dialog.h"
#include "view/vortane_doc.h"
#include "view/vortane_view.h"

namespace miravel {

namespace {

// The dialogs open in the document's folder; a bare file name has an empty parent path, so the
// folder string is empty.
wxString FolderOf(const std::string& path) {
    return wxString::FromUTF8(std::filesystem::path(path).parent_path().string());
}

}  // namespace

WindowCommandInput::WindowCommandInput(CVortaneView& view) : view_(view) {}

WindowCommandInput::~WindowCommandInput() = default;

std::optional<std::string> WindowCommandInput::CueSheetToRead(const AudioDocument& document) {
    wxFileDialog dialog(view_.GetFrame(), _("Import cue sheet"), FolderOf(document.Path()), wxString(),
                        _("Cue sheets (*.cue)|*.cue"), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return dialog.GetPath().utf8_string();
}

// The suggested name is the audio file's stem with ".cue": "/music/album.flac" gives "album.cue";
// overwriting asks first.
std::optional<std::string> WindowCommandInput::CueSheetToWrite(const AudioDocument& document) {
    const std::filesystem::path audio(document.Path());
    wxFileDialog dialog(view_.GetFrame(), _("Export cue sheet"), FolderOf(document.Path()),
                        wxString::FromUTF8(audio.stem().string() + ".cue"), _("Cue sheets (*.cue)|*.cue"),
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return dialog.GetPath().utf8_string();
}

std::optional<SplitChoice> WindowCommandInput::SplitToWrite(const AudioDocument& document) {
    SplitDialog dialog(view_.GetFrame(), FolderOf(document.Path()));
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    SplitChoice choice;
    choice.request = dialog.Request();
    choice.options.folder = dialog.Folder();
    // An empty pattern from the dialog falls back to kDefaultPartPattern, so the split always has
    // a pattern.
    choice.options.pattern = dialog.Pattern().empty() ? std::string(kDefaultPartPattern) : dialog.Pattern();
    choice.settings = &view_.Doc().Services().settings;
    return choice;
}

bool WindowCommandInput::ReplaceFilesInTheWay(const std::string& folder, const std::vector<std::string>& names) {
    // At most ten names are listed: with 13 names, ten lines follow and then "and 3 more".
    constexpr size_t kListed = 10;
    wxString list;
    for (size_t i = 0; i < names.size() && i < kListed; ++i) list += wxString::FromUTF8(names[i]) + "\n";
    if (names.size() > kListed) list += wxString::Format(_("and %zu more"), names.size() - kListed) + "\n";
    wxMessageDialog dialog(view_.GetFrame(),
                           wxString::Format(_("These files in %s have the names of parts and would be replaced:"),
                                            wxString::FromUTF8(folder)) +
                               "\n\n" + list + "\n" + _("Replace them?"),
                           _("Split"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
    return dialog.ShowModal() == wxID_YES;
}

void WindowCommandInput::SplitBegins(size_t parts) {
    // The dialog's range is the part count cast to int. It is app-modal and can be aborted.
    progress_ = std::make_unique<wxProgressDialog>(
        _("Split"), _("Writing the parts..."), static_cast<int>(parts), view_.GetFrame(),
        wxPD_APP_MODAL | wxPD_CAN_ABORT | wxPD_AUTO_HIDE | wxPD_ELAPSED_TIME);
}

// Update returns false once the user cancels, and that answer goes back to the split. The message
// names the part being written, capped at the total: done 3 of 5 shows "Part 4 of 5", done 5 shows
// "Part 5 of 5".
bool WindowCommandInput::SplitProgress(size_t done, size_t total) {
    if (!progress_) return true;
    return progress_->Update(static_cast<int>(done),
                             wxString::Format(_("Part %zu of %zu"), std::min(done + 1, total), total));
}

void WindowCommandInput::SplitWritten(const SplitOutcome& outcome, const SplitOptions& options) {
    // The progress dialog is hidden before the summary box so it does not stay on screen under it;
    // the summary appears only when outcome.status holds.
    if (progress_) progress_->Hide();
    if (outcome.status)
        wxMessageBox(wxString::Format(_("%zu parts written to\n%s"), outcome.written.size(),
                                      wxString::FromUTF8(options.folder)),
                     _("Split"), wxOK | wxICON_INFORMATION, view_.GetFrame());
    progress_.reset();
}

// The choice is saved to the settings first and then applied, so the setting is written before the
// view measures or drops its peaks.
void WindowCommandInput::ShowDisplay(WaveformDisplay display) {
    view_.Doc().Services().settings.WriteProfileInt(kSettingsSection, kWaveformDisplayValue,
                                                    static_cast<int32_t>(display));
    view_.SetDisplay(display);
}

}  // namespace miravel
