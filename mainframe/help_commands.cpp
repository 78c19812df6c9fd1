// The Help and Configuration commands of the main window.
#include "mainframe/help_commands.h"

#include <memory>

#include <wx/html/helpctrl.h>

#include "editor/command_ids.h"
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

}  // namespace

void BindHelpCommands(wxFrame& frame, EditorSession& session) {
    auto help = std::make_shared<FrameHelp>(FrameHelp{&frame, nullptr});
    frame.Bind(wxEVT_MENU, [help](wxCommandEvent&) { help->Book().ShowContents(); }, WxIdOfCommand(kCmdHelpTopics));
    frame.Bind(wxEVT_MENU, [help](wxCommandEvent&) { help->Book().ShowHelpContext(0); },
               WxIdOfCommand(kCmdHelpContents));
    frame.Bind(wxEVT_MENU, [help](wxCommandEvent&) { help->Book().Controller().DisplayIndex(); },
               WxIdOfCommand(kCmdHelpIndex));
    frame.Bind(wxEVT_MENU, [help](wxCommandEvent& event) { help->Book().ShowHelpContext(event.GetInt()); },
               wxID_HELP_CONTEXT);
    // The help frame is the main window's child: it goes first, while the
    // controller that knows it is still there.
    frame.Bind(wxEVT_DESTROY, [help, &frame](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == &frame) help->book.reset();
        event.Skip();
    });

    frame.Bind(wxEVT_MENU, [&frame](wxCommandEvent&) {
        CAboutDialog about(&frame);
        about.ShowModal();
    }, WxIdOfCommand(kCmdAbout));
    frame.Bind(wxEVT_MENU, [&frame, &session](wxCommandEvent&) {
        CConfigDialog config(&frame, session.Settings(), session.Template().Services().sound);
        config.ShowModal();
    }, WxIdOfCommand(kCmdConfiguration));
}

void ShowHelpContext(wxWindow& frame, int context) {
    wxCommandEvent event(wxEVT_MENU, wxID_HELP_CONTEXT);
    event.SetInt(context);
    event.SetEventObject(&frame);
    frame.GetEventHandler()->ProcessEvent(event);
}

}  // namespace miravel
