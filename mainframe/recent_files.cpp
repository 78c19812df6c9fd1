// The recent-file list in the settings store.
#include "mainframe/recent_files.h"

#include <wx/filehistory.h>

#include "settings/settings_store.h"

namespace miravel {

// Flags 0, and false so that the base constructor does not call Initialize itself.
RecentFilesManager::RecentFilesManager(SettingsStore& settings) : wxDocManager(0, false), settings_(settings) {
    // Made here rather than by the base's constructor, which cannot reach
    // our OnCreateFileHistory.
    Initialize();
    // Files are added from the last value to the first. Each AddFileToHistory puts its file at the
    // top, so "File1", added last, ends up most recent. Empty values are skipped, which leaves no
    // gaps.
    wxFileHistory* history = GetFileHistory();
    for (int i = kRecentFileCount - 1; i >= 0; --i) {
        const std::string file = settings_.GetProfileString(kRecentFileSection, kRecentFileValues[i], "");
        if (!file.empty()) history->AddFileToHistory(wxString::FromUTF8(file));
    }
}

// Holds kRecentFileCount files; adding one more drops the oldest.
wxFileHistory* RecentFilesManager::OnCreateFileHistory() { return new wxFileHistory(kRecentFileCount); }

// The base updates the list first, so Store writes the list as it is after the change.
void RecentFilesManager::AddFileToHistory(const wxString& file) {
    wxDocManager::AddFileToHistory(file);
    Store();
}

void RecentFilesManager::RemoveFileFromHistory(size_t i) {
    wxDocManager::RemoveFileFromHistory(i);
    Store();
}

// Registers `menu` so that later history changes update it, then lists the files the history holds
// now.
void RecentFilesManager::ShowInMenu(wxMenu& menu) {
    FileHistoryUseMenu(&menu);
    FileHistoryAddFilesToMenu(&menu);
}

// Every slot is checked. Slots past the current count are written empty, so a removed file
// disappears from the store. A value is written only when it differs from what the store holds.
void RecentFilesManager::Store() {
    wxFileHistory* history = GetFileHistory();
    for (int i = 0; i < kRecentFileCount; ++i) {
        const size_t n = static_cast<size_t>(i);
        const std::string file = n < history->GetCount() ? history->GetHistoryFile(n).utf8_string() : std::string();
        if (settings_.GetProfileString(kRecentFileSection, kRecentFileValues[i], "") != file)
            settings_.WriteProfileString(kRecentFileSection, kRecentFileValues[i], file);
    }
}

}  // namespace miravel
