// The window in each of its three languages: a menu title, a dialog's
// caption and a core message come in the language chosen, and a picture of
// the main window with a document open is kept as a test artefact
// (main_window_<language>.png in the build folder).  One process per
// language: a second picture in one process may show old pixels.
#include <map>
#include <memory>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/menu.h>

#include "mainframe/config_dialog.h"
#include "mainframe/editor_session.h"
#include "mainframe/main_frame.h"
#include "mainframe/menu_bar.h"
#include "mainframe/toolbar_pictures.h"
#include "mainframe/translations.h"
#include "mainframe/window_picture.h"
#include "resources/string_table.h"
#include "settings/settings_store.h"
#include "tests/gui/gui_support.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/sound_files.h"
#include "editor/command_ids.h"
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

// Every item of `menu` and its submenus by id: its label as the menu shows
// it, without mnemonic or trailing dots.
void CollectLabels(const wxMenu& menu, std::map<int, wxString>& labels) {
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator()) continue;
        if (item->IsSubMenu()) {
            CollectLabels(*item->GetSubMenu(), labels);
            continue;
        }
        wxString label = item->GetItemLabelText();
        label.Replace(wxString::FromUTF8("…"), "");
        while (label.EndsWith(".")) label.RemoveLast();
        labels[item->GetId()] = label;
    }
}

std::map<int, wxString> MenuLabels() {
    std::unique_ptr<wxMenuBar> bar(BuildMenuBar());
    std::map<int, wxString> labels;
    for (size_t i = 0; i < bar->GetMenuCount(); ++i) CollectLabels(*bar->GetMenu(i), labels);
    return labels;
}

// Two commands whose English labels differ never read the same in another
// language, in whichever menus they stand.
TEST(MenuLabels, CommandsThatDifferInEnglishDifferInEveryLanguage) {
    test::EnglishAfterwards english;
    ASSERT_TRUE(UseLanguage(Language::English));
    const std::map<int, wxString> source = MenuLabels();
    for (Language language : {Language::German, Language::French}) {
        SCOPED_TRACE(static_cast<int>(language));
        ASSERT_TRUE(UseLanguage(language));
        const std::map<int, wxString> translated = MenuLabels();
        ASSERT_EQ(translated.size(), source.size());
        for (const auto& [id, label] : translated)
            for (const auto& [otherId, otherLabel] : translated)
                if (id < otherId && label == otherLabel && source.at(id) != source.at(otherId)) {
                    ADD_FAILURE() << "\"" << label << "\" stands for both \"" << source.at(id) << "\" and \""
                                  << source.at(otherId) << "\"";
                }
    }
}

// The fade bar's pictures show their words in the language chosen, each
// word within its picture.
TEST(FadeBarPictures, WordsComeInTheLanguageChosenAndStayWithinThePicture) {
    const int commands[] = {kCmdFadeIn, kCmdFadeOut, kCmdFadeAuto, kCmdFadeDelete, kCmdLevelDown, kCmdLevelUp};
    struct Case {
        Language language;
        const char* words[6];
    };
    const Case cases[] = {
        {Language::English, {"in", "out", "auto", "del", "down", "up"}},
        {Language::German, {"ein", "aus", "auto", "entf", "ab", "auf"}},
        {Language::French, {"entr.", "sort.", "auto", "suppr", "moins", "plus"}},
    };
    const wxSize size(63, 27);
    test::EnglishAfterwards english;
    std::map<int, wxImage> englishPictures;
    for (const Case& c : cases) {
        ASSERT_TRUE(UseLanguage(c.language));
        for (size_t i = 0; i < std::size(commands); ++i) {
            SCOPED_TRACE(std::string(cases[0].words[i]) + " in language " +
                         std::to_string(static_cast<int>(c.language)));
            EXPECT_EQ(PictureWord(commands[i]).utf8_string(), c.words[i]);
            const wxImage picture = PicturesOf(commands[i], size).normal.ConvertToImage();
            ASSERT_TRUE(picture.HasAlpha());
            // Nothing is cut off at the right edge.
            for (int y = 0; y < size.y; ++y) EXPECT_EQ(picture.GetAlpha(size.x - 1, y), 0) << "row " << y;
            if (c.language == Language::English) {
                englishPictures[commands[i]] = picture;
                continue;
            }
            // The glyph stays; the word is drawn anew where it differs.
            const wxImage& other = englishPictures[commands[i]];
            bool glyphSame = true, wordSame = true;
            for (int y = 0; y < size.y; ++y)
                for (int x = 0; x < size.x; ++x) {
                    const bool same = picture.GetAlpha(x, y) == other.GetAlpha(x, y);
                    (x < 22 ? glyphSame : wordSame) &= same;
                }
            EXPECT_TRUE(glyphSame);
            EXPECT_EQ(wordSame, std::string(c.words[i]) == cases[0].words[i]);
        }
    }
}

}  // namespace
}  // namespace miravel
