// File Open: the open dialog with the MPEG Layer 3 filter, starting in the
// folder of the last file opened this way (setting "DefaultDir" of section
// "Settings"), and the chosen file opened as a document.  The command is
// bound on the document manager, ahead of its own File Open; the dialog is
// a parameter so that a test can answer it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <wx/string.h>

class wxWindow;

namespace miravel {

class EditorSession;

// Shows an open dialog over `owner` with `filter` (wx's "name|patterns"),
// starting in `folder` (empty: the system's choice); the chosen path, or
// nothing when cancelled.
using OpenFileChooser =
    std::function<std::optional<wxString>(wxWindow& owner, const wxString& filter, const wxString& folder)>;

std::optional<wxString> ChooseFileInDialog(wxWindow& owner, const wxString& filter, const wxString& folder);

// The dialog's filter, in the window's language.
wxString OpenFileFilter();

// What "DefaultDir" keeps of a chosen path: its folder with the trailing
// separator; empty when the path has no folder part.
std::string FolderOfChosenPath(const std::string& path);

void BindFileOpen(EditorSession& session, OpenFileChooser choose = ChooseFileInDialog);

}  // namespace miravel
