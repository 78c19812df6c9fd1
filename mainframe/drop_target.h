// Files dropped onto the main window open, each as a document of its own.
#pragma once

#include <wx/dnd.h>

namespace miravel {

class EditorSession;

class FileDropTarget : public wxFileDropTarget {
public:
    explicit FileDropTarget(EditorSession& session) : session_(session) {}
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files) override;

private:
    EditorSession& session_;
};

// Makes the session's main window (and the area behind its document
// windows) accept dropped files.
void AcceptDroppedFiles(EditorSession& session);

}  // namespace miravel
