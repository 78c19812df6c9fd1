// File Open with the remembered folder.
#include "mainframe/file_open.h"

#include <wx/filedlg.h>
#include <wx/intl.h>

#include "mainframe/editor_session.h"
#include "mainframe/main_frame.h"
#include "settings/settings_store.h"

namespace miravel {

// wxFD_FILE_MUST_EXIST keeps the dialog from accepting a name that does not exist, and any result
// other than wxID_OK, Cancel included, gives nothing.
std::optional<wxString> ChooseFileInDialog(wxWindow& owner, const wxString& filter, const wxString& folder) {
    wxFileDialog dialog(&owner, wxGetTranslation("Open"), folder, "", filter, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return dialog.GetPath();
}

// Only the description goes through translation. The patterns after the bar stay as they are, so
// one entry lists all four extensions.
wxString OpenFileFilter() { return _("MPEG Layer 3 audio files (MP3)") + "|*.mp3;*.l3;*.wav;*.rif"; }

std::string FolderOfChosenPath(const std::string& path) {
    // Only '/' counts as a separator: "/music/a.mp3" gives "/music/", and a bare "a.mp3" gives the
    // empty string.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void BindFileOpen(EditorSession& session, OpenFileChooser choose) {
    session.Documents().Bind(
        wxEVT_MENU,
        [&session, choose = std::move(choose)](wxCommandEvent&) {
            SettingsStore& settings = session.Settings();
            const std::string folder = settings.GetProfileString(kSettingsSection, kDefaultDirValue, kDefaultDirDefault);
            const std::optional<wxString> chosen =
                choose(session.MainFrame(), OpenFileFilter(), wxString::FromUTF8(folder));
            if (!chosen) return;
            // The folder is remembered before the open, so it is kept even when the open then
            // fails.
            settings.WriteProfileString(kSettingsSection, kDefaultDirValue, FolderOfChosenPath(chosen->utf8_string()));
            session.Open(*chosen);
        },
        wxID_OPEN);
}

}  // namespace miravel
