// The main window's menus and keys: the menus come in the language chosen
// (German and French from our catalogs, each label in its own menu's
// sense), the second keys of a command reach it, New Window gives a second
// view on the document, a view command shows disabled while no document
// window is open, and the main window's own commands run with or without
// one.
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/menu.h>
#include <wx/testing.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "editor/commands.h"
#include "editor/play_modes.h"
#include "mainframe/about_dialog.h"
#include "mainframe/config_dialog.h"
#include "mainframe/editor_session.h"
#include "mainframe/main_frame.h"
#include "mainframe/menu_bar.h"
#include "mainframe/translations.h"
#include "settings/settings_store.h"
#include "tests/gui/gui_support.h"
#include "tests/support/recording_ui.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/sound_files.h"
#include "view/vortane_doc.h"
#include "view/window_services.h"

namespace miravel {
namespace {

using test::ScratchDir;
using test::SendCommand;

// Every item's label (without mnemonic and shortcut) by command id.
std::map<int, wxString> ItemLabels(const wxMenu& menu) {
    std::map<int, wxString> labels;
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSubMenu())
            labels.merge(ItemLabels(*item->GetSubMenu()));
        else if (!item->IsSeparator())
            labels[item->GetId()] = item->GetItemLabelText();
    }
    return labels;
}

std::map<int, wxString> ItemLabels(const wxMenuBar& bar) {
    std::map<int, wxString> labels;
    for (size_t i = 0; i < bar.GetMenuCount(); ++i) labels.merge(ItemLabels(*bar.GetMenu(i)));
    return labels;
}

TEST(GuiWindowMenus, MenusPromptsAndTooltipsComeInTheChosenLanguage) {
    struct Case {
        Language language;
        const char* fileMenu;
        const char* undo;
        const char* undoPrompt;
        const char* undoTooltip;
        const char* zoomIn;  // the same English label as fade in
        const char* fadeIn;
        const char* openItem;
        std::set<wxString> sameAsEnglish;  // labels that read the same in English
    };
    const Case cases[] = {
        {Language::English, "File", "Undo", "Undo the last action", "Undo", "in", "in", "Open...", {}},
        {Language::German, "Datei", "Rückgängig", "Letzte Aktion rückgängig machen", "Rückgängig", "Vergrößern",
         "einblenden", "Öffnen...", {"Amplitude", "auto", "Index"}},
        {Language::French, "Fichier", "Annuler", "Annule la dernière action", "Annuler", "Agrandir", "entrée",
         "Ouvrir...", {"Amplitude", "auto", "Cascade", "pause", "Configuration...", "Index"}},
    };
    test::EnglishAfterwards restore;
    const std::map<int, wxString> english = ItemLabels(*BuildMenuBar());
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.language));
        ASSERT_TRUE(UseLanguage(c.language));
        SettingsStore settings{kSettingsInMemory};
        EditorSession session(settings);
        const wxMenuBar& bar = *session.MainFrame().GetMenuBar();
        EXPECT_EQ(bar.GetMenuLabelText(0), wxString::FromUTF8(c.fileMenu));
        const wxMenuItem* undo = bar.FindItem(WxIdOfCommand(kCmdUndo));
        ASSERT_NE(undo, nullptr);
        EXPECT_EQ(undo->GetItemLabelText(), wxString::FromUTF8(c.undo));
        EXPECT_EQ(undo->GetHelp(), wxString::FromUTF8(c.undoPrompt));
        EXPECT_EQ(CommandTooltip(kCmdUndo), wxString::FromUTF8(c.undoTooltip));
        EXPECT_EQ(bar.FindItem(WxIdOfCommand(kCmdZoomIn))->GetItemLabelText(), wxString::FromUTF8(c.zoomIn));
        EXPECT_EQ(bar.FindItem(WxIdOfCommand(kCmdFadeIn))->GetItemLabelText(), wxString::FromUTF8(c.fadeIn));
        EXPECT_EQ(bar.FindItem(wxID_OPEN)->GetItemLabelText(), wxString::FromUTF8(c.openItem));
        // Every item is translated: a label left as its English source
        // text is a text the catalog misses.
        const std::map<int, wxString> labels = ItemLabels(bar);
        EXPECT_EQ(labels.size(), english.size());
        if (c.language == Language::English) continue;
        for (const auto& [id, label] : labels)
            if (!c.sameAsEnglish.count(label)) {
                EXPECT_NE(label, english.at(id)) << "item " << id;
            }
    }
}

// Starts the tone's document in a shown session and waits for its window.
struct OpenWindow {
    ScratchDir dir;
    SettingsStore settings{kSettingsInMemory};
    test::RecordingUserInterface ui;
    EditorSession session{settings, &ui};
    CVortaneDoc* doc = nullptr;
    OpenWindow() {
        const std::string mp3 = dir.File("tone.mp3");
        test::MakeSoundFile(mp3, {"1", "sine", "440"});
        session.MainFrame().Show();
        doc = session.Open(mp3);
        wxTheApp->Yield();
    }
};

TEST(GuiWindowMenus, NewWindowGivesASecondViewOnTheDocument) {
    OpenWindow w;
    ASSERT_NE(w.doc, nullptr);
    SendCommand(w.session.MainFrame(), kCmdNewWindow);
    ASSERT_EQ(w.doc->GetViewsVector().size(), 2u);
    wxView* second = w.doc->GetViewsVector().back();
    EXPECT_NE(second->GetFrame(), nullptr);
    EXPECT_NE(second->GetFrame(), w.doc->GetFirstView()->GetFrame());
}

bool EnabledInFrame(wxFrame& frame, int id) {
    wxUpdateUIEvent event(WxIdOfCommand(id));
    event.SetEventObject(&frame);
    frame.ProcessWindowEvent(event);
    return !event.GetSetEnabled() || event.GetEnabled();
}

TEST(GuiWindowMenus, ViewCommandsAreDisabledWithoutADocumentWindow) {
    SettingsStore settings{kSettingsInMemory};
    EditorSession session(settings);
    for (int id : {int(kCmdCut), int(kCmdZoomIn), int(kCmdPlayComplete), int(kCmdFadeIn), int(kCmdNewWindow)}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(EnabledInFrame(session.MainFrame(), id));
    }
    EXPECT_TRUE(EnabledInFrame(session.MainFrame(), wxID_OPEN));
    OpenWindow w;
    ASSERT_NE(w.doc, nullptr);
    EXPECT_TRUE(EnabledInFrame(w.session.MainFrame(), kCmdCut));
    EXPECT_TRUE(EnabledInFrame(w.session.MainFrame(), kCmdNewWindow));
}

// About and Configuration open their dialogs from the main window's menu
// whether a document window is open or not; without one, Split, the cue
// sheet items and the display choice are not greyed either.
TEST(GuiWindowMenus, TheMainWindowsCommandsRunWithAndWithoutADocumentWindow) {
    const int mainWindows[] = {kCmdAbout, kCmdConfiguration, kCmdHelpContents, kCmdHelpTopics, kCmdHelpIndex};
    {
        SettingsStore settings{kSettingsInMemory};
        EditorSession session(settings);
        session.MainFrame().Show();
        for (int id : mainWindows) EXPECT_TRUE(EnabledInFrame(session.MainFrame(), id)) << id;
        for (int id : {kCmdSplit, kCmdImportCueSheet, kCmdExportCueSheet, kCmdShowLevelBars, kCmdShowWaveform})
            EXPECT_TRUE(EnabledInFrame(session.MainFrame(), id)) << id;
        wxTEST_DIALOG(SendCommand(session.MainFrame(), kCmdAbout),
                      wxExpectDismissableModal<AboutDialog>(wxID_CANCEL));
        wxTEST_DIALOG(SendCommand(session.MainFrame(), kCmdConfiguration),
                      wxExpectDismissableModal<ConfigDialog>(wxID_CANCEL));
    }
    OpenWindow w;
    ASSERT_NE(w.doc, nullptr);
    for (int id : mainWindows) EXPECT_TRUE(EnabledInFrame(w.session.MainFrame(), id)) << id;
    wxTEST_DIALOG(SendCommand(w.session.MainFrame(), kCmdAbout),
                  wxExpectDismissableModal<AboutDialog>(wxID_CANCEL));
    wxTEST_DIALOG(SendCommand(w.session.MainFrame(), kCmdConfiguration),
                  wxExpectDismissableModal<ConfigDialog>(wxID_CANCEL));
}

// The keys that are a command's second key, or the key of a command
// without a menu item, reach the command from the keyboard.  An event
// filter sees each menu event before the view runs the command.
class MenuEventRecorder : public wxEventFilter {
public:
    MenuEventRecorder() { wxEvtHandler::AddFilter(this); }
    ~MenuEventRecorder() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override {
        if (event.GetEventType() == wxEVT_MENU) reached.push_back(CommandOfWxId(event.GetId()));
        return Event_Skip;
    }
    std::vector<int> reached;
};

TEST(GuiWindowMenus, SecondKeysReachTheirCommands) {
    struct Case {
        int key;
        int modifiers;
        int command;
    };
    const Case cases[] = {
        {WXK_INSERT, wxMOD_CONTROL, kCmdCopy}, {WXK_INSERT, wxMOD_SHIFT, kCmdPaste},
        {WXK_DELETE, wxMOD_SHIFT, kCmdCut},    {WXK_BACK, wxMOD_ALT, kCmdUndo},
        {WXK_UP, wxMOD_CONTROL, kCmdNoEffect},
    };
    OpenWindow w;
    ASSERT_NE(w.doc, nullptr);
    // The cut leaves the document changed: closing it at the end must not
    // wait for an answer.
    w.session.Template().SetSaveChangesQuestion([](const wxString&) { return wxNO; });
    wxFrame& frame = w.session.MainFrame();
    frame.Raise();
    wxWindow* target = w.doc->GetFirstView()->GetFrame();
    target->SetFocus();
    wxTheApp->Yield();
    MenuEventRecorder recorder;
    wxUIActionSimulator keys;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        recorder.reached.clear();
        keys.Char(c.key, c.modifiers);
        for (int i = 0; i < 50 && recorder.reached.empty(); ++i) {
            wxMilliSleep(10);
            wxTheApp->Yield();
        }
        EXPECT_EQ(recorder.reached, std::vector<int>{c.command});
    }
}

}  // namespace
}  // namespace miravel
