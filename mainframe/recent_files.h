// The document manager with the recent-file list: wx's file history of the
// five files opened last, kept in the settings store (section "Recent File
// List", values "File1", most recent, to "File5"), so that the next run and
// other running windows of the user see it.  The list is loaded when the
// manager is made and written each time it changes.
#pragma once

#include <wx/docview.h>

namespace miravel {

class SettingsStore;

class RecentFilesManager : public wxDocManager {
public:
    explicit RecentFilesManager(SettingsStore& settings);

    wxFileHistory* OnCreateFileHistory() override;
    void AddFileToHistory(const wxString& file) override;
    void RemoveFileFromHistory(size_t i) override;

    // Lists the files in the File menu `menu`, below its items.
    void ShowInMenu(wxMenu& menu);

private:
    void Store();

    SettingsStore& settings_;
};

}  // namespace miravel
