// The main window's own commands: help, About and Configuration.
#include "mainframe/help_commands.h"

#include <memory>

#include <wx/html/helpctrl.h>

#include "editor/commands.h"
#include "mainframe/about_dialog.h"
#include "mainframe/config_dialog.h"
#include "mainframe/editor_session.h"
#include "mainframe/help_book.h"
#include "mainframe/translations.h"
#include "view/window_services.h"

namespace miravel {
namespace {

// The frame's help book, made when help is first asked for.
struct FrameHelp {
    wxFrame* frame;
    std::unique_ptr<HelpBook> book;

    HelpBook& Book() {
        if (!book) book = std::make_unique<HelpBook>(frame, HelpBookFile(HelpDir(), WindowLanguage()));
        return *book;
    }
};

// What the main window shows for its commands.
class MainWindowInput final : public CommandInput {
public:
    MainWindowInput(wxFrame& frame, EditorSession& session, std::shared_ptr<FrameHelp> help)
        : frame_(frame), session_(session), help_(std::move(help)) {}

    bool ShowHelp(HelpRequest request) override {
        switch (request) {
            case HelpRequest::StartPage: help_->Book().ShowHelpContext(0); break;
            case HelpRequest::Contents: help_->Book().ShowContents(); break;
            case HelpRequest::Index: help_->Book().Controller().DisplayIndex(); break;
        }
        return true;
    }
    bool ShowAbout() override {
        AboutDialog about(&frame_);
        about.ShowModal();
        return true;
    }
    bool ShowConfiguration() override {
        ConfigDialog config(&frame_, session_.Settings(), session_.Template().Services().sound);
        config.ShowModal();
        return true;
    }

private:
    wxFrame& frame_;
    EditorSession& session_;
    std::shared_ptr<FrameHelp> help_;
};

}  // namespace

void BindHelpCommands(wxFrame& frame, EditorSession& session) {
    auto help = std::make_shared<FrameHelp>(FrameHelp{&frame, nullptr});
    auto input = std::make_shared<MainWindowInput>(frame, session, help);
    // The document windows leave these commands to the main window.
    for (const EditorCommand* command : AllCommands()) {
        if (command->NeedsDocumentWindow()) continue;
        const int id = command->Id();
        frame.Bind(wxEVT_MENU, [input, &session, id](wxCommandEvent&) { RunCommand(id, {session.Ui(), *input}); },
                   WxIdOfCommand(id));
        frame.Bind(wxEVT_UPDATE_UI, [input, &session, command](wxUpdateUIEvent& event) {
            const CommandContext context(session.Ui(), *input);
            event.Enable(command->IsEnabled(context));
            if (event.IsCheckable()) event.Check(command->IsChecked(context));
        }, WxIdOfCommand(id));
    }
    frame.Bind(wxEVT_MENU, [help](wxCommandEvent& event) { help->Book().ShowHelpContext(event.GetInt()); },
               wxID_HELP_CONTEXT);
    // The help frame is the main window's child: it goes first, while the
    // controller that knows it is still there.
    frame.Bind(wxEVT_DESTROY, [help, &frame](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == &frame) help->book.reset();
        event.Skip();
    });
}

void ShowHelpContext(wxWindow& frame, int context) {
    wxCommandEvent event(wxEVT_MENU, wxID_HELP_CONTEXT);
    event.SetInt(context);
    event.SetEventObject(&frame);
    frame.GetEventHandler()->ProcessEvent(event);
}

}  // namespace miravel
