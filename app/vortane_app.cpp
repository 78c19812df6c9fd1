// The editor's application object: the settings store and one editor
// session (clipboard, user-interface services, document manager, main
// window); each file named on the command line opens in a window.
#include <memory>

#include <wx/app.h>

#include "mainframe/editor_session.h"
#include "mainframe/main_frame.h"
#include "settings/settings_store.h"

namespace miravel {

class CVortaneApp : public wxApp {
public:
    bool OnInit() override {
        if (!wxApp::OnInit()) return false;
        session_ = std::make_unique<EditorSession>(settings_);
        session_->MainFrame().Show();
        for (int i = 1; i < argc; ++i) session_->Open(argv[i]);
        return true;
    }
    int OnExit() override {
        session_.reset();
        return wxApp::OnExit();
    }

private:
    SettingsStore settings_;
    std::unique_ptr<EditorSession> session_;
};

}  // namespace miravel

wxIMPLEMENT_APP(miravel::CVortaneApp);
