// One run of the editor's window: the document manager with the recent-file
// list, the template and the main window, set up in the order the template
// needs them, with File Open and dropped files bound on them.
#include "mainframe/editor_session.h"

#include <wx/menu.h>

#include "mainframe/child_frame.h"
#include "mainframe/main_frame.h"
#include "mainframe/translations.h"
#include "mainframe/colour_commands.h"
#include "mainframe/drop_target.h"
#include "mainframe/file_open.h"
#include "mainframe/recent_files.h"
#include "mainframe/help_commands.h"

namespace miravel {

EditorSession::EditorSession(SettingsStore& settings, UserInterface* ui)
    : settings_(settings), wxUi_(WindowLanguage()), ui_(ui), manager_(std::make_unique<RecentFilesManager>(settings)) {
    colours_.Load(settings_);
    CMainFrame* parent = new CMainFrame(manager_.get(), "Miravel Editor");
    frame_ = parent;
    wxUi_.SetParentWindow(parent);
    template_ = new VortaneDocTemplate(manager_.get(),
                                       WindowServices{settings_, clipboard_, Ui(), colours_, sound_, &parent->Readout()},
                                       [parent](wxDocument& doc, wxView& view) {
                                           return new CChildFrame(&doc, &view, parent);
                                       });
    BindColourCommands(*parent, *this);
    BindFileOpen(*this);
    AcceptDroppedFiles(*this);
    if (wxMenuBar* bar = parent->GetMenuBar(); bar && bar->GetMenuCount() > 0)
        static_cast<RecentFilesManager&>(*manager_).ShowInMenu(*bar->GetMenu(0));
    BindHelpCommands(*parent, *this);
    // F1 asks the help book for the page of the command or window it names.
    parent->helpRequest = [parent](int context) { ShowHelpContext(*parent, context); };
}

EditorSession::~EditorSession() {
    // Documents first (their views and frames), then the main frame, then
    // the manager it routes events through.
    manager_->CloseDocuments(true);
    wxUi_.SetParentWindow(nullptr);
    delete frame_.get();
}

CVortaneDoc* EditorSession::Open(const wxString& path) {
    return dynamic_cast<CVortaneDoc*>(manager_->CreateDocument(path, wxDOC_SILENT));
}

}  // namespace miravel
