// The editor's application object.  Start-up: the window's language from
// the locale; a start while the user's editor already runs hands its files
// to that one and ends without a window once it took them all (a file it
// did not take opens here, in a window of its own); otherwise the splash, the
// per-user settings store and one editor session (clipboard, user-interface
// services, document manager, main window), the server that later starts
// hand their files to, and each file named on the command line opened in a
// window of its own.  The hidden option --screenshot FILE saves a picture
// of the main window once the files are open and painted, then ends the
// program (the run command's picture on a display nobody looks at, and the
// start-up benchmark's finish line); such a run stands alone: it neither
// hands over nor listens.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/crt.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/snglinst.h>
#include <wx/splash.h>

#include "mainframe/editor_session.h"
#include "mainframe/instance_dir.h"
#include "mainframe/instance_link.h"
#include "mainframe/main_frame.h"
#include "mainframe/translations.h"
#include "mainframe/window_picture.h"
#include "settings/settings_store.h"
#include "splash_window.h"
#include "view/wx_user_interface.h"

namespace miravel {

class VortaneApp : public wxApp {
public:
    bool Initialize(int& count, wxChar** values) override {
        {
            // wx's own complaint names a toolkit; ours says what to do.
            wxLogNull quiet;
            if (wxApp::Initialize(count, values)) return true;
        }
        UseLocaleLanguage();
        std::fprintf(stderr, "%s\n",
                     _("Miravel Editor cannot start: no display is available.\nSet DISPLAY (or WAYLAND_DISPLAY) to "
                       "a running display and start it again.")
                         .utf8_str()
                         .data());
        return false;
    }

    bool OnInit() override {
        UseEnvironmentLocale();
        SetAppDisplayName("Miravel Editor");
        if (!wxApp::OnInit()) return false;  // parses the command line
        if (screenshot_.empty()) folder_ = InstanceDirectory();
        if (folder_ && HandedOver()) {
            handedOver_ = true;
            return true;  // OnRun ends the process at once
        }
        wxSplashScreen* splash = ShowSplashWindow();
        session_ = std::make_unique<EditorSession>(settings_);
        CMainFrame& frame = session_->MainFrame();
        frame.Show();
        const wxString listenProblem = screenshot_.empty() ? Listen() : wxString();
        for (const wxString& file : files_) session_->Open(file);
        splash->Destroy();
        if (!listenProblem.empty()) wxMessageBox(listenProblem, GetAppDisplayName(), wxOK | wxICON_WARNING, &frame);
        if (!screenshot_.empty()) CallAfter([this] { SaveScreenshotAndExit(); });
        return true;
    }

    int OnRun() override {
        if (handedOver_) return 0;
        const int code = wxApp::OnRun();
        return exitCode_ ? exitCode_ : code;
    }

    int OnExit() override {
        server_.reset();
        session_.reset();
        checker_.reset();
        return wxApp::OnExit();
    }

    void OnInitCmdLine(wxCmdLineParser& parser) override {
        wxApp::OnInitCmdLine(parser);
        parser.AddOption("", "screenshot", "save a picture of the main window to FILE and exit",
                         wxCMD_LINE_VAL_STRING, wxCMD_LINE_HIDDEN);
        parser.AddParam("FILE", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL | wxCMD_LINE_PARAM_MULTIPLE);
    }
    bool OnCmdLineParsed(wxCmdLineParser& parser) override {
        for (size_t i = 0; i < parser.GetParamCount(); ++i) {
            wxFileName file(parser.GetParam(i));
            file.MakeAbsolute();
            files_.push_back(file.GetFullPath());
        }
        parser.Found("screenshot", &screenshot_);
        return wxApp::OnCmdLineParsed(parser);
    }

private:
    // True when the user's editor already runs and answered that it took
    // every file of this start (or, without any, that it came to the
    // front).  Otherwise this start runs on its own with the files that
    // were not taken: an instance that holds the lock but never answers is
    // left alone, and a file that the one that answered did not take is
    // named on standard error before it opens here.
    bool HandedOver() {
        checker_ = std::make_unique<wxSingleInstanceChecker>();
        if (!checker_->Create(kInstanceLockName, wxString::FromUTF8(*folder_)) || !checker_->IsAnotherRunning())
            return false;
        checker_.reset();
        std::vector<std::string> paths;
        for (const wxString& file : files_) paths.push_back(file.utf8_string());
        const HandOverResult result = HandOverToRunningInstance(*folder_, paths);
        if (paths.empty()) return result.reached;
        if (result.left.empty()) return true;
        files_.clear();
        for (const std::string& path : result.left) {
            files_.push_back(wxString::FromUTF8(path));
            if (result.reached)
                wxFprintf(stderr, "%s\n",
                          wxString::Format(_("The running Miravel Editor did not take %s: it opens in a window of "
                                             "its own."),
                                           files_.back()));
        }
        return false;
    }

    // Starts the server for later starts; the message to show when there
    // is none.
    wxString Listen() {
        if (!folder_)
            return _("No private folder for the instance socket can be made.\nThis window runs on its own: files "
                     "opened later open in windows of their own.");
        if (!checker_) return wxString();  // another instance holds the lock
        server_ = std::make_unique<InstanceServer>(
            [this](const wxString& path) { session_->Open(path); },
            [this] {
                CMainFrame& frame = session_->MainFrame();
                if (frame.IsIconized()) frame.Iconize(false);
                frame.Raise();
            });
        if (server_->Listen(*folder_)) return wxString();
        server_.reset();
        return wxString::Format(_("The instance socket cannot be made in %s.\nThis window runs on its own: files "
                                  "opened later open in windows of their own."),
                                wxString::FromUTF8(*folder_));
    }

    // Runs once the main loop has started: saves the main window as soon
    // as it is on the screen and painted, and quits; a picture that cannot
    // be saved ends the run with status 1 and the reason on standard error.
    void SaveScreenshotAndExit() {
        CMainFrame& frame = session_->MainFrame();
        if (Status saved = SaveWindowPicture(frame, screenshot_); !saved) {
            std::fprintf(stderr, "miravel-editor: --screenshot: %s\n", saved.failure().reason.c_str());
            exitCode_ = 1;
        }
        frame.Close(true);
        ExitMainLoop();
    }

    SettingsStore settings_;
    wxString screenshot_;
    int exitCode_ = 0;
    std::vector<wxString> files_;
    std::optional<std::string> folder_;
    std::unique_ptr<wxSingleInstanceChecker> checker_;
    bool handedOver_ = false;
    std::unique_ptr<EditorSession> session_;
    std::unique_ptr<InstanceServer> server_;
};

}  // namespace miravel

wxIMPLEMENT_APP(miravel::VortaneApp);
