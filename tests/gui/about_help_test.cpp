// The About box's text, the help books of the three languages and the
// Help and File menu items in each language.
#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpdata.h>
#include <wx/html/helpfrm.h>
#include <wx/html/helpwnd.h>
#include <wx/menu.h>
#include <wx/toplevel.h>

#include "editor/commands.h"
#include "mainframe/about_dialog.h"
#include "mainframe/config_dialog.h"
#include "mainframe/editor_session.h"
#include "mainframe/help_book.h"
#include "mainframe/help_commands.h"
#include "mainframe/main_frame.h"
#include "mainframe/menu_bar.h"
#include "mainframe/translations.h"
#include "settings/settings_store.h"
#include "tests/gui/gui_support.h"
#include "tests/support/scratch_dir.h"

namespace miravel {
namespace {

// AboutText joins the name and the dotted version with a tab, then puts the same release mark
// after " / ". With no version the mark follows the name directly, with no tab.
TEST(About, TextHasTheNameTheVersionWhenKnownAndTheReleaseMark) {
    EXPECT_EQ(AboutText("Miravel Editor", VersionParts{0, 1, 0, 0}), "Miravel Editor\t0.1.0.0 / 3\tOct 10 2001");
    // Large parts print in full, with no padding or clipping: 2.10.3.65535.
    EXPECT_EQ(AboutText("Miravel Editor", VersionParts{2, 10, 3, 65535}),
              "Miravel Editor\t2.10.3.65535 / 3\tOct 10 2001");
    EXPECT_EQ(AboutText("Miravel Editor", std::nullopt), "Miravel Editor / 3\tOct 10 2001");
}

TEST(About, TheBoxShowsTheBuildsVersion) {
    wxTheApp->SetAppDisplayName("Miravel Editor");
    AboutDialog about(nullptr);
    // The box's title is the fixed word "Info", not the display name set just above.
    EXPECT_EQ(about.GetTitle(), "Info");
    // The project's version, with the fourth part 0 when the project names three.
    std::string version = MIRAVEL_PROJECT_VERSION;
    if (std::count(version.begin(), version.end(), '.') == 2) version += ".0";
    EXPECT_EQ(about.Text(), "Miravel Editor\t" + version + " / 3\tOct 10 2001");
}

// The page the help window shows, if one is open.  A help frame that was
// destroyed may wait for its deletion until the next idle time.
wxString OpenedHelpPage() {
    // The first help frame not queued for deletion wins. An empty string means none is open, which
    // makes the callers' EndsWith checks fail.
    for (wxWindow* window : wxTopLevelWindows) {
        auto* help = dynamic_cast<wxHtmlHelpFrame*>(window);
        if (help && !wxPendingDelete.Member(help))
            return help->GetHelpWindow()->GetHtmlWindow()->GetOpenedPage();
    }
    return wxString();
}

TEST(Help, EachLanguageHasItsBookWithEveryPageAndItsCommandPages) {
    struct Case {
        Language language;
        const char* book;
        const char* folder;
    };
    // Each language has its own .hhp name and page folder, and the contents entries carry that
    // folder as a prefix.
    const Case cases[] = {
        {Language::English, "miravel-editor.hhp", "en"},
        {Language::German, "miravel-editor(german).hhp", "de"},
        {Language::French, "miravel-editor(french).hhp", "fr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.book);
        const wxString file = HelpBookFile(HelpDir(), c.language);
        EXPECT_EQ(wxFileName(file).GetFullName(), c.book);
        HelpBook book(nullptr, file);
        // ASSERT returns from the whole test, so a book that fails to load also skips the
        // languages after it.
        ASSERT_TRUE(book.Loaded());
        const wxString dir = wxFileName(file).GetPath();
        // Every page is in the contents, in the language's folder.
        const wxHtmlHelpDataItems& contents = book.Controller().GetHelpData()->GetContentsArray();
        std::set<wxString> pages;
        for (size_t i = 0; i < contents.GetCount(); ++i) {
            const wxHtmlHelpDataItem& item = contents[i];
            // Contents pages are relative to the .hhp's folder, so each one is looked up there.
            EXPECT_TRUE(wxFileName::FileExists(dir + "/" + item.page)) << item.page;
            pages.insert(item.page);
        }
        std::set<wxString> expected;
        for (const char* page : {"index", "file", "edit", "view", "play", "fade", "colors", "config", "keys"})
            expected.insert(wxString::Format("%s/%s.html", c.folder, page));
        // Comparing sets fails on a missing page and on an extra one alike, while duplicate
        // contents entries collapse into one.
        EXPECT_EQ(pages, expected);
        // A known command id opens its own page, here the fade page of this language's folder.
        book.ShowHelpContext(kCmdFadeIn);
        EXPECT_TRUE(OpenedHelpPage().EndsWith(wxString(c.folder) + "/fade.html")) << OpenedHelpPage();
        // An id that maps to no page falls back to the index page.
        book.ShowHelpContext(-12345);
        EXPECT_TRUE(OpenedHelpPage().EndsWith(wxString(c.folder) + "/index.html")) << OpenedHelpPage();
    }
}

// Only the English book is in the scratch folder, so German and French both resolve to its full
// path.
TEST(Help, ALanguageWithoutItsBookGetsTheEnglishOne) {
    test::ScratchDir dir;
    const wxString english = wxString(dir.Path()) + "/miravel-editor.hhp";
    ASSERT_TRUE(wxCopyFile(HelpDir() + "/miravel-editor.hhp", english));
    EXPECT_EQ(HelpBookFile(dir.Path(), Language::German), english);
    EXPECT_EQ(HelpBookFile(dir.Path(), Language::French), english);
}

TEST(Help, TheMainWindowsHelpContextOpensThePageOfTheCommand) {
    // Settings kept in memory keep the test away from stored settings.
    SettingsStore settings{kSettingsInMemory};
    EditorSession session(settings);
    session.MainFrame().Show();
    // The main frame is handed in rather than a HelpBook, and with English in use the
    // configuration command opens the English config page.
    ShowHelpContext(session.MainFrame(), kCmdConfiguration);
    EXPECT_TRUE(OpenedHelpPage().EndsWith("en/config.html")) << OpenedHelpPage();
}

TEST(Help, MenuItemsInEachLanguage) {
    struct Case {
        Language language;
        const char* configuration;
        const char* about;
        const char* topics;
        const char* help;
    };
    const Case cases[] = {
        {Language::English, "Configuration...", "&About...", "&Topics", "&Help"},
        {Language::German, "Konfiguration...", "&Info...", "In&halt", "&Hilfe"},
        {Language::French, "&Configuration...", "À propos &de...", "&Sommaire", "&Aide"},
    };
    // The guard is held across the whole loop, so its destructor runs on every way out, ASSERT
    // failures included.
    test::EnglishAfterwards english;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.configuration);
        ASSERT_TRUE(UseLanguage(c.language));
        // The bar is owned here and freed at the end of each pass, since no frame takes it.
        std::unique_ptr<wxMenuBar> bar(BuildMenuBar());
        // The configuration item is found by the command itself, while About and Topics go through
        // WxIdOfCommand.
        wxMenuItem* config = bar->FindItem(kCmdConfiguration);
        wxMenuItem* about = bar->FindItem(WxIdOfCommand(kCmdAbout));
        wxMenuItem* topics = bar->FindItem(WxIdOfCommand(kCmdHelpTopics));
        ASSERT_TRUE(config && about && topics);
        // Labels keep their & mnemonics and are built from UTF-8, so the French accents must match
        // exactly.
        EXPECT_EQ(config->GetItemLabel(), wxString::FromUTF8(c.configuration));
        EXPECT_EQ(about->GetItemLabel(), wxString::FromUTF8(c.about));
        EXPECT_EQ(topics->GetItemLabel(), wxString::FromUTF8(c.topics));
        // The Help menu is expected to be the last one on the bar.
        EXPECT_EQ(bar->GetMenuLabel(bar->GetMenuCount() - 1), wxString::FromUTF8(c.help));
    }
}

}  // namespace
}  // namespace miravel
