// One run of the editor's window: the document manager, the template and the
// main window, set up in the order the template needs them.
#include "mainframe/editor_session.h"

#include "mainframe/child_frame.h"
#include "mainframe/main_frame.h"
#include "view/vortane_doc.h"

namespace miravel {

EditorSession::EditorSession(SettingsStore& settings)
    : settings_(settings), manager_(std::make_unique<wxDocManager>()) {
    colours_.Load(settings_);
    frame_ = new CMainFrame(manager_.get(), "Miravel Editor");
    CMainFrame* parent = frame_;
    new VortaneDocTemplate(manager_.get(), WindowServices{settings_, clipboard_, ui_, colours_},
                           [parent](wxDocument& doc, wxView& view) { return new CChildFrame(&doc, &view, parent); });
}

EditorSession::~EditorSession() {
    // Documents first (their views and frames), then the manager; the main
    // frame goes with the application's top-level windows.
    manager_->CloseDocuments(true);
}

CVortaneDoc* EditorSession::Open(const wxString& path) {
    return dynamic_cast<CVortaneDoc*>(manager_->CreateDocument(path, wxDOC_SILENT));
}

}  // namespace miravel
