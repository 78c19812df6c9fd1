// The window in each of its three languages: a menu title, a dialog's
// caption and a core message come in the language chosen, and a picture of
// the main window with a document open is kept as a test artefact
// (main_window_<language>.png in the build folder).  One process per
// language: a second picture in one process may show old pixels.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/menu.h>

#include "mainframe/config_dialog.h"
#include "mainframe/editor_session.h"
#include "mainframe/main_frame.h"
#include "mainframe/translations.h"
#include "mainframe/window_picture.h"
#include "resources/string_table.h"
#include "settings/settings_store.h"
#include "tests/gui/gui_support.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/sound_files.h"
#include "view/vortane_doc.h"
#include "view/wx_user_interface.h"

namespace miravel {
namespace {

using test::MakeSoundFile;
using test::ScratchDir;

struct LanguageCase {
    const char* name;
    Language language;
    const char* fileMenu;
    const char* configCaption;
    const char* cannotOpen;  // words of the core's "cannot open" message
};

class WindowLanguages : public testing::TestWithParam<LanguageCase> {};

TEST_P(WindowLanguages, MenusDialogsAndMessagesComeInTheLanguageChosen) {
    const LanguageCase& c = GetParam();
    test::EnglishAfterwards english;
    ASSERT_TRUE(UseLanguage(c.language));
    const wxString message = WxUserInterface::MessageText(kStrCannotOpen, "x.mp3");
    EXPECT_TRUE(message.StartsWith("x.mp3")) << message;
    EXPECT_TRUE(message.Contains(wxString::FromUTF8(c.cannotOpen))) << message;

    ScratchDir dir;
    const std::string mp3 = dir.File("demo.mp3");
    ASSERT_TRUE(MakeSoundFile(mp3, {"20", "sine", "220-880", "vol", "0.8"}));
    SettingsStore settings{kSettingsInMemory};
    EditorSession session(settings);
    session.MainFrame().SetSize(1100, 650);
    session.MainFrame().Show();
    ASSERT_NE(session.Open(mp3), nullptr);

    wxMenuBar* bar = session.MainFrame().GetMenuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetMenuLabel(0), wxString::FromUTF8(c.fileMenu));
    {
        ConfigDialog dialog(&session.MainFrame(), settings, session.Sound());
        EXPECT_EQ(dialog.GetTitle(), wxString::FromUTF8(c.configCaption));
    }
    const Status saved = SaveWindowPicture(session.MainFrame(), wxString::Format("main_window_%s.png", c.name));
    EXPECT_TRUE(saved) << saved.failure().reason;
    session.Documents().CloseDocuments(true);
}

INSTANTIATE_TEST_SUITE_P(
    All, WindowLanguages,
    testing::Values(LanguageCase{"german", Language::German, "&Datei", "Konfiguration", "konnte nicht geöffnet werden"},
                    LanguageCase{"english", Language::English, "&File", "Configuration", "can't open"},
                    LanguageCase{"french", Language::French, "&Fichier", "Configuration", "impossible d'ouvrir"}),
    [](const testing::TestParamInfo<LanguageCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace miravel
