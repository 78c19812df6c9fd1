// The editor's application object: the window's language from the locale,
// the per-user settings store and one editor session (clipboard,
// user-interface services, document manager, main window); each file named
// on the command line opens in a window of its own.  The hidden option
// --screenshot FILE saves a picture of the main window once the files are
// open and painted, then ends the program (the run command's picture on a
// display nobody looks at, and the start-up benchmark's finish line).
#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/crt.h>
#include <wx/uilocale.h>

#include "mainframe/editor_session.h"
#include "mainframe/main_frame.h"
#include "mainframe/translations.h"
#include "mainframe/window_picture.h"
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
        if (!screenshot_.empty()) CallAfter([this] { SaveScreenshotAndExit(); });
        return true;
    }
    int OnExit() override {
        session_.reset();
        return wxApp::OnExit();
    }
    void OnInitCmdLine(wxCmdLineParser& parser) override {
        wxApp::OnInitCmdLine(parser);
        parser.AddOption("", "screenshot", "save a picture of the main window to FILE and exit",
                         wxCMD_LINE_VAL_STRING, wxCMD_LINE_HIDDEN);
        parser.AddParam("FILE", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL | wxCMD_LINE_PARAM_MULTIPLE);
    }
    bool OnCmdLineParsed(wxCmdLineParser& parser) override {
        for (size_t i = 0; i < parser.GetParamCount(); ++i) files_.push_back(parser.GetParam(i));
        parser.Found("screenshot", &screenshot_);
        return wxApp::OnCmdLineParsed(parser);
    }

private:
    // Runs once the main loop has started: saves the main window as soon
    // as it is on the screen and painted, and quits.
    void SaveScreenshotAndExit() {
        CMainFrame& frame = session_->MainFrame();
        if (!SaveWindowPicture(frame, screenshot_)) {
            wxFprintf(stderr, "miravel-editor: could not save %s\n", screenshot_);
            exitCode_ = 1;
        }
        frame.Close(true);
        ExitMainLoop();
    }
    int OnRun() override {
        const int code = wxApp::OnRun();
        return exitCode_ ? exitCode_ : code;
    }

    SettingsStore settings_;
    wxString screenshot_;
    int exitCode_ = 0;
    std::vector<wxString> files_;
    std::unique_ptr<EditorSession> session_;
};

}  // namespace miravel

wxIMPLEMENT_APP(miravel::CVortaneApp);
