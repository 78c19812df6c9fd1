// The texts that the toolkit draws itself come in the language of the
// environment, as the editor starts: the names of keys in the menus, the
// file chooser, the colour dialog, the split dialog's buttons and the help
// viewer.  Each is read through GTK's widgets (wx's controls are GTK widgets
// too), and a picture of each is kept as a test artefact in the build folder
// (<what>_<case>.png).  One process per case: GTK names the keys of its
// menus once, when the first menu is made.
#include <gtk/gtk.h>
#include <locale.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/html/helpfrm.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include "editor/command_ids.h"
#include "mainframe/editor_session.h"
#include "mainframe/main_frame.h"
#include "mainframe/translations.h"
#include "settings/settings_store.h"
#include "tests/gui/gui_support.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/sound_files.h"
#include "view/vortane_doc.h"
#include "view/window_services.h"

namespace miravel {
namespace {

using test::ScratchDir;

// Sets environment variables for the process's one test.
void SetVariable(const char* name, const char* value) {
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

// The texts a widget and everything inside it show on the screen: labels
// (buttons, tabs and list rows hold labels too), window titles, tooltips,
// column headings and the hints of empty fields.  A tab scrolled out of
// its notebook's strip counts: it is a click away.
void CollectTexts(GtkWidget* widget, std::vector<std::string>& texts, bool shownOnly = true) {
    if (shownOnly && !gtk_widget_get_mapped(widget)) return;
    auto add = [&texts](const char* text) {
        if (text && *text) texts.emplace_back(text);
    };
    if (GTK_IS_LABEL(widget)) add(gtk_label_get_text(GTK_LABEL(widget)));
    if (GTK_IS_WINDOW(widget)) add(gtk_window_get_title(GTK_WINDOW(widget)));
    if (GTK_IS_ENTRY(widget)) add(gtk_entry_get_placeholder_text(GTK_ENTRY(widget)));
    if (gchar* tip = gtk_widget_get_tooltip_text(widget)) {
        add(tip);
        g_free(tip);
    }
    if (GTK_IS_TREE_VIEW(widget)) {
        GList* columns = gtk_tree_view_get_columns(GTK_TREE_VIEW(widget));
        for (GList* c = columns; c; c = c->next)
            if (gtk_tree_view_column_get_visible(GTK_TREE_VIEW_COLUMN(c->data)))
                add(gtk_tree_view_column_get_title(GTK_TREE_VIEW_COLUMN(c->data)));
        g_list_free(columns);
    }
    if (GTK_IS_NOTEBOOK(widget)) {
        GtkNotebook* notebook = GTK_NOTEBOOK(widget);
        for (int i = 0; i < gtk_notebook_get_n_pages(notebook); ++i)
            if (GtkWidget* tab = gtk_notebook_get_tab_label(notebook, gtk_notebook_get_nth_page(notebook, i)))
                if (!gtk_widget_get_mapped(tab)) CollectTexts(tab, texts, false);
    }
    if (GTK_IS_CONTAINER(widget)) {
        struct Walk {
            std::vector<std::string>* texts;
            bool shownOnly;
        } walk{&texts, shownOnly};
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget* child, gpointer data) {
                auto* w = static_cast<Walk*>(data);
                CollectTexts(child, *w->texts, w->shownOnly);
            },
            &walk);
    }
}

std::vector<std::string> TextsOf(GtkWidget* widget) {
    std::vector<std::string> texts;
    CollectTexts(widget, texts);
    return texts;
}

std::string Joined(const std::vector<std::string>& texts) {
    std::string all;
    for (const std::string& t : texts) all += "[" + t + "] ";
    return all;
}

// The key a menu item shows beside its label, as its accelerator label
// draws it: the key bound to the label's closure, named by GTK.
std::string KeyShownBy(GtkWidget* menuItem) {
    GtkWidget* label = gtk_bin_get_child(GTK_BIN(menuItem));
    if (!label || !GTK_IS_ACCEL_LABEL(label)) return std::string();
    GClosure* closure = nullptr;
    g_object_get(label, "accel-closure", &closure, nullptr);
    if (!closure) return std::string();
    std::string text;
    if (GtkAccelGroup* group = gtk_accel_group_from_accel_closure(closure)) {
        const auto same = [](GtkAccelKey*, GClosure* c, gpointer data) -> gboolean { return c == data; };
        if (GtkAccelKey* key = gtk_accel_group_find(group, same, closure)) {
            gchar* name = gtk_accelerator_get_label(key->accel_key, key->accel_mods);
            text = name;
            g_free(name);
        }
    }
    g_closure_unref(closure);
    return text;
}

// Saves what the screen shows in `area` as PNG, read from the display
// afresh (wx's screen device has been seen to give back an earlier
// picture).
bool SaveScreenArea(const wxRect& area, const wxString& path) {
    GdkWindow* root = gdk_get_default_root_window();
    const wxRect screen(0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
    const wxRect rect = area.Intersect(screen);
    if (rect.IsEmpty()) return false;
    gdk_display_sync(gdk_display_get_default());
    GdkPixbuf* picture = gdk_pixbuf_get_from_window(root, rect.x, rect.y, rect.width, rect.height);
    if (!picture) return false;
    const gboolean saved = gdk_pixbuf_save(picture, path.utf8_str(), "png", nullptr, nullptr);
    g_object_unref(picture);
    return saved;
}

// Where a GTK window stands on the screen, its frame included.
wxRect ScreenAreaOf(GtkWidget* widget) {
    GdkWindow* window = gtk_widget_get_window(gtk_widget_get_toplevel(widget));
    if (!window) return wxRect();
    GdkRectangle r;
    gdk_window_get_frame_extents(window, &r);
    return wxRect(r.x, r.y, r.width, r.height);
}

// Runs `look` on the next modal dialog once it has been on the screen for
// a moment, then cancels it.
class LookAtModal : public wxModalDialogHook {
public:
    explicit LookAtModal(std::function<void(wxDialog&)> look) : look_(std::move(look)) { Register(); }
    ~LookAtModal() override { Unregister(); }
    LookAtModal(const LookAtModal&) = delete;
    LookAtModal& operator=(const LookAtModal&) = delete;

    bool Looked() const { return looked_; }

protected:
    int Enter(wxDialog* dialog) override {
        if (looked_ || timer_.IsRunning()) return wxID_NONE;
        timer_.Bind(wxEVT_TIMER, [this, dialog](wxTimerEvent&) {
            GtkWidget* widget = static_cast<GtkWidget*>(dialog->GetHandle());
            // A slow machine may take longer to put it on the screen.
            if (!gtk_widget_get_mapped(widget) && ++waits_ < 40) {
                timer_.StartOnce(250);
                return;
            }
            looked_ = true;
            look_(*dialog);
            // The toolkit's own dialogs answer through GTK; wx's through wx.
            if (GTK_IS_DIALOG(widget))
                gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_CANCEL);
            else
                dialog->EndModal(wxID_CANCEL);
        });
        timer_.StartOnce(1000);
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    std::function<void(wxDialog&)> look_;
    wxTimer timer_;
    int waits_ = 0;
    bool looked_ = false;
};

// Texts of GTK and wx in English that these windows show when the process
// stays in the C locale or wx's catalogs are missing.  None may show in
// another language (they are compared whole: "Name" reads the same in
// German and is not among them).
const std::set<std::string> kEnglishTexts = {
    // the file chooser
    "Open", "Cancel", "Recent", "Recent files", "Home", "Open your personal folder", "Desktop",
    "Open the contents of your desktop in a folder", "Other Locations", "Show other locations", "Size", "Modified",
    "Select which types of files are shown",
    // the colour dialog
    "Choose colour", "Color name:", "Blue:", "Green:", "Red:", "Value:", "Saturation:", "Hue:", "Select", "Custom",
    "Amount of blue light in the color.", "Brightness of the color.", "Position on the color wheel.",
    // wx's buttons and pickers
    "Browse", "(None)",
    // the help viewer
    "Help: Miravel Editor", "Contents", "Search", "Show/hide navigation panel", "Go back", "Go forward",
    "Previous page", "Next page", "Print this page", "Display options dialog", "Add current page to bookmarks",
    "Remove current page from bookmarks", "Go one level up in document hierarchy",
    // names of keys
    "Shift", "Delete", "Escape"};

struct ScreenCase {
    const char* name;
    const char* languageList;  // LANGUAGE
    const char* lang;          // LANG
    Language language;
    // keys as the menus name them: Undo (Ctrl+Z), Erase (Del), Unselect
    // (Esc), fade in (Ctrl+Shift+F1)
    const char* undoKey;
    const char* eraseKey;
    const char* unselectKey;
    const char* fadeInKey;
    // texts each window must show
    std::vector<std::string> fileChooser, colourDialog, splitDialog, helpViewer;
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class ToolkitTexts : public testing::TestWithParam<ScreenCase> {};

TEST_P(ToolkitTexts, EveryTextOnTheScreenComesInTheLanguageOfTheEnvironment) {
    const ScreenCase& c = GetParam();
    test::EnglishAfterwards english;
    // No settings daemon here: GTK keeps the file chooser's in memory.
    setenv("GSETTINGS_BACKEND", "memory", 1);
    SetVariable("LANGUAGE", c.languageList);
    SetVariable("LANG", c.lang);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    EXPECT_EQ(UseEnvironmentLocale(), c.language);

    const auto noEnglish = [](const std::vector<std::string>& texts) {
        for (const std::string& text : texts) EXPECT_EQ(kEnglishTexts.count(text), 0u) << "English: " << text;
    };
    const auto shows = [](const std::vector<std::string>& texts, const std::vector<std::string>& expected) {
        for (const std::string& text : expected)
            EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end())
                << "missing \"" << text << "\" among " << Joined(texts);
    };

    ScratchDir dir;
    const std::string mp3 = dir.File("tone.mp3");
    ASSERT_TRUE(test::MakeSoundFile(mp3, {"3", "sine", "440"}));
    SettingsStore settings{kSettingsInMemory};
    auto session = std::make_unique<EditorSession>(settings);
    CMainFrame& frame = session->MainFrame();
    frame.SetSize(900, 560);
    frame.Move(0, 0);
    frame.Show();
    CVortaneDoc* doc = session->Open(mp3);
    ASSERT_NE(doc, nullptr);
    test::LetTheWindowsRun(40);

    // The menus: the names of the keys.
    wxMenuBar* bar = frame.GetMenuBar();
    const auto keyOf = [bar](int command) {
        wxMenuItem* item = bar->FindItem(WxIdOfCommand(command));
        return item ? KeyShownBy(item->GetMenuItem()) : std::string();
    };
    EXPECT_EQ(keyOf(kCmdUndo), c.undoKey);
    EXPECT_EQ(keyOf(kCmdEraseSelection), c.eraseKey);
    EXPECT_EQ(keyOf(kCmdUnselect), c.unselectKey);
    EXPECT_EQ(keyOf(kCmdFadeIn), c.fadeInKey);
    // A picture with the Edit menu open: its title clicked as a user does.
    {
        wxMenu* edit = bar->GetMenu(1);
        GtkWidget* title = edit->m_owner;
        GtkAllocation a;
        gtk_widget_get_allocation(title, &a);
        int x = 0, y = 0;
        gdk_window_get_origin(gtk_widget_get_window(title), &x, &y);
        wxUIActionSimulator simulator;
        simulator.MouseMove(x + a.x + a.width / 2, y + a.y + a.height / 2);
        test::LetTheWindowsRun(10);
        simulator.MouseClick();
        for (int i = 0; i < 500 && !gtk_widget_get_mapped(edit->m_menu); ++i) test::LetTheWindowsRun(1);
        test::LetTheWindowsRun(30);
        ASSERT_TRUE(gtk_widget_get_mapped(edit->m_menu)) << "the Edit menu did not open";
        std::vector<std::string> keys;
        for (wxMenuItem* item : edit->GetMenuItems())
            if (!item->IsSeparator()) keys.push_back(KeyShownBy(item->GetMenuItem()));
        noEnglish(keys);
        noEnglish(TextsOf(edit->m_menu));
        EXPECT_TRUE(SaveScreenArea(frame.GetScreenRect().Union(ScreenAreaOf(edit->m_menu)),
                                   wxString::Format("menu_%s.png", c.name)));
        simulator.Char(WXK_ESCAPE);
        test::LetTheWindowsRun(20);
    }

    // The toolkit's dialogs and wx's, each as the editor opens it.
    const auto look = [&](const char* what, const std::function<void()>& open,
                          const std::vector<std::string>& expected) {
        SCOPED_TRACE(what);
        LookAtModal hook([&](wxDialog& dialog) {
            GtkWidget* widget = static_cast<GtkWidget*>(dialog.GetHandle());
            const std::vector<std::string> texts = TextsOf(widget);
            noEnglish(texts);
            shows(texts, expected);
            EXPECT_TRUE(SaveScreenArea(ScreenAreaOf(widget), wxString::Format("%s_%s.png", what, c.name)));
        });
        open();
        for (int i = 0; i < 500 && !hook.Looked(); ++i) test::LetTheWindowsRun(1);
        test::LetTheWindowsRun(10);
        EXPECT_TRUE(hook.Looked());
    };
    look("file_chooser", [&] { test::SendCommand(frame, wxID_OPEN); }, c.fileChooser);
    look("colour_dialog", [&] { test::SendCommand(frame, kCmdColourPlayhead); }, c.colourDialog);
    wxWindow* documentWindow = doc->GetFirstView()->GetFrame();
    look("split_dialog", [&] { test::SendCommand(*documentWindow, kCmdSplit); }, c.splitDialog);

    // The help viewer, a window of its own.
    test::SendCommand(frame, kCmdHelpContents);
    test::LetTheWindowsRun(60);
    wxHtmlHelpFrame* help = nullptr;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* h = dynamic_cast<wxHtmlHelpFrame*>(window)) help = h;
    ASSERT_NE(help, nullptr);
    {
        SCOPED_TRACE("help viewer");
        help->Raise();
        GtkWidget* widget = static_cast<GtkWidget*>(help->GetHandle());
        for (int i = 0; i < 500 && !gtk_widget_get_mapped(widget); ++i) test::LetTheWindowsRun(1);
        test::LetTheWindowsRun(30);
        const std::vector<std::string> texts = TextsOf(widget);
        noEnglish(texts);
        shows(texts, c.helpViewer);
        EXPECT_TRUE(SaveScreenArea(ScreenAreaOf(widget), wxString::Format("help_viewer_%s.png", c.name)));
    }
    test::EndSession(session);
}

INSTANTIATE_TEST_SUITE_P(
    All, ToolkitTexts,
    testing::Values(
        // As a German desktop session sets it.
        ScreenCase{"german", "de_DE:de", "de_DE.UTF-8", Language::German, "Strg+Z", "Entf", "Esc",
                   "Umschalt+Strg+F1",
                   {"Öffnen", "Abbrechen", "Zuletzt verwendet", "Andere Orte", "Größe"},
                   {"Abbrechen", "Auswählen"},
                   {"Abbrechen", "OK"},
                   {"Inhalte", "Index", "Suchen"}},
        ScreenCase{"german_lang", nullptr, "de_DE.UTF-8", Language::German, "Strg+Z", "Entf", "Esc",
                   "Umschalt+Strg+F1",
                   {"Öffnen", "Abbrechen", "Zuletzt verwendet", "Andere Orte", "Größe"},
                   {"Abbrechen", "Auswählen"},
                   {"Abbrechen", "OK"},
                   {"Inhalte", "Index", "Suchen"}},
        ScreenCase{"french", nullptr, "fr_FR.UTF-8", Language::French, "Ctrl+Z", "Suppr", "Échap", "Maj+Ctrl+F1",
                   {"Ouvrir", "Annuler", "Récents", "Autres emplacements", "Taille"},
                   {"Annuler", "Sélectionner"},
                   {"Annuler", "Valider"},
                   {"Table des matières", "Index", "Chercher"}}),
    [](const testing::TestParamInfo<ScreenCase>& param) { return std::string(param.param.name); });

// Records what wx would show the user: every message logged and every
// modal dialog (answered at once).
class Complaints : public wxLog, public wxModalDialogHook {
public:
    Complaints() : previous_(wxLog::SetActiveTarget(this)) { Register(); }
    ~Complaints() override {
        Unregister();
        wxLog::SetActiveTarget(previous_);
    }
    std::vector<std::string> said;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override {
        if (level <= wxLOG_Message) said.push_back(message.utf8_string());
    }
    int Enter(wxDialog* dialog) override {
        said.push_back("dialog: " + dialog->GetTitle().utf8_string());
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}

private:
    wxLog* previous_;
};

TEST(ToolkitLocale, ALocaleTheMachineLacksLeavesTheToolkitEnglishWithoutAWord) {
    test::EnglishAfterwards english;
    // German by its name, but no such locale exists anywhere.
    unsetenv("LANGUAGE");
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "de_XX.UTF-8", 1);
    Language language = Language::English;
    std::vector<std::string> said;
    {
        Complaints complaints;
        language = UseEnvironmentLocale();
        test::LetTheWindowsRun(5);
        said = complaints.said;
    }
    EXPECT_TRUE(said.empty()) << Joined(said);
    // The toolkit's texts stay English; ours are German all the same.
    EXPECT_STREQ(setlocale(LC_MESSAGES, nullptr), "C");
    EXPECT_EQ(language, Language::German);
}

}  // namespace
}  // namespace miravel
