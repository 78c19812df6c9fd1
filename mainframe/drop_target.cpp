// Dropped files open as documents.
#include "mainframe/drop_target.h"

#include "mainframe/editor_session.h"
#include "mainframe/main_frame.h"

namespace miravel {

bool FileDropTarget::OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) {
    bool opened = false;
    for (const wxString& file : files) opened = session_.Open(file) != nullptr || opened;
    return opened;
}

void AcceptDroppedFiles(EditorSession& session) {
    CMainFrame& frame = session.MainFrame();
    frame.SetDropTarget(new FileDropTarget(session));
    // On GTK the grey area behind the document windows is a window of its
    // own and takes the drop first.
    if (wxWindow* client = frame.GetClientWindow()) client->SetDropTarget(new FileDropTarget(session));
}

}  // namespace miravel
