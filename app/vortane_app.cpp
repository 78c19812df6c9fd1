// The editor's application object: the window's language from the locale,
// the per-user settings store and one editor session (clipboard,
// user-interface services, document manager, main window); each file named
// on the command line opens in a window of its own.
#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/uilocale.h>

#include "mainframe/editor_session.h"
#include "mainframe/main_frame.h"
#include "mainframe/translations.h"
#include "settings/settings_store.h"
#include "view/wx_user_interface.h"

namespace miravel {

class CVortaneApp : public wxApp {
public:
    bool OnInit() override {
        wxUILocale::UseDefault();
        UseLanguage(LanguageOfLocale());
        SetAppDisplayName("Miravel Editor");
        if (!wxApp::OnInit()) return false;  // parses the command line
        session_ = std::make_unique<EditorSession>(settings_);
        session_->MainFrame().Show();
        for (const wxString& file : files_) session_->Open(file);
        return true;
    }
    int OnExit() override {
        session_.reset();
        return wxApp::OnExit();
    }
    void OnInitCmdLine(wxCmdLineParser& parser) override {
        wxApp::OnInitCmdLine(parser);
        parser.AddParam("FILE", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL | wxCMD_LINE_PARAM_MULTIPLE);
    }
    bool OnCmdLineParsed(wxCmdLineParser& parser) override {
        for (size_t i = 0; i < parser.GetParamCount(); ++i) files_.push_back(parser.GetParam(i));
        return wxApp::OnCmdLineParsed(parser);
    }

private:
    SettingsStore settings_;
    std::vector<wxString> files_;
    std::unique_ptr<EditorSession> session_;
};

}  // namespace miravel

wxIMPLEMENT_APP(miravel::CVortaneApp);
