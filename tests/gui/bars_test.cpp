// The main window's bars on the tests' display: the View menu hides and
// shows each bar in its place, the active window's selection and playhead
// reach the time bar and the playhead frame's facts the information bar,
// the time bar's remaining-time toggle, and F1's help context.  A picture
// of the main window with a document is left in the build folder
// (main_window.png).
#include <set>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/aui/framemanager.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/tglbtn.h>

#include "document/audio_document.h"
#include "document/format_time.h"
#include "mainframe/bar_rows.h"
#include "mainframe/editor_session.h"
#include "mainframe/info_bar.h"
#include "mainframe/logo_bar.h"
#include "mainframe/main_frame.h"
#include "mainframe/menu_bar.h"
#include "mainframe/time_bar.h"
#include "mainframe/translations.h"
#include "settings/settings_store.h"
#include "tests/gui/gui_support.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/sound_files.h"
#include "view/vortane_doc.h"
#include "view/vortane_view.h"
#include "view/window_services.h"

namespace miravel {
namespace {

using test::CloseDocumentsUnsaved;
using test::EnglishAfterwards;
using test::LetTheWindowsRun;
using test::MakeSoundFile;
using test::PixelAt;
using test::ScratchDir;
using test::SendCommand;

// Finds the bar's child window by id and returns its label. A missing child gives "<no field>",
// which no expected text equals, so a wrong id fails the comparison instead of dereferencing null.
wxString Field(wxWindow& bar, int id) {
    wxWindow* field = bar.FindWindow(id);
    return field ? field->GetLabel() : wxString("<no field>");
}

// Builds the expected text with the same FormatTime the bars are checked against, so these tests
// compare values rather than spelling; TimeBarFormatsAndWritesOnlyChanges pins the spelling
// itself.
wxString Time(int64_t ms) { return wxString::FromUTF8(FormatTime(ms)); }

// Every test gets a new session whose main frame is 1280x560 and shown, with the suite's sound
// file open in one view; the file is made once for the whole suite and only read by the tests.
class Bars : public testing::Test {
protected:
    // The PNG handler lets MainWindowPicture save its picture. The encoder arguments ask lame for
    // joint stereo at 128, which InformationBarShowsThePlayheadFrame reads back as mode and
    // bitrate; a failed encode stops the suite here.
    static void SetUpTestSuite() {
        wxImage::AddHandler(new wxPNGHandler);
        dir_ = new ScratchDir;
        mp3_ = dir_->File("tone.mp3");
        ASSERT_TRUE(
            MakeSoundFile(mp3_, {"20", "sine", "440", "vol", "0.8"}, {"lame", "--quiet", "-m", "j", "-b", "128"}));
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    // The frame is sized and shown before the document opens, so the view is made inside a window
    // of known size; the event loop runs before IsInitialised is checked, and more than 700 frames
    // ensures frames 100 to 400 used by the mouse tests exist.
    void SetUp() override {
        session_ = std::make_unique<EditorSession>(settings_);
        Frame().SetSize(1280, 560);
        Frame().Show();
        doc_ = session_->Open(mp3_);
        ASSERT_NE(doc_, nullptr);
        view_ = static_cast<CVortaneView*>(doc_->GetFirstView());
        LetTheWindowsRun();
        ASSERT_TRUE(view_->IsInitialised());
        ASSERT_GT(doc_->Core().GetFrameCount(), 700u);
    }
    // EndSession closes the documents, destroys the frame and leaves session_ empty.
    void TearDown() override { test::EndSession(session_); }

    CMainFrame& Frame() { return session_->MainFrame(); }
    CTimeBar& TimeBar() { return Frame().TimeBar(); }
    CInfoBar& InfoBar() { return Frame().InfoBar(); }
    const AudioDocument& Core() { return doc_->Core(); }

    // Running the event loop after the command lets hiding, showing and relayout finish before the
    // test looks at a bar.
    void MenuCommand(int command) {
        SendCommand(Frame(), command);
        LetTheWindowsRun();
    }
    // Asks the frame's update-UI handlers for the menu item's state, as the menu itself would;
    // only a handler that both sets a check state and sets it to checked gives true, so a command
    // with no handler reads as unchecked.
    bool Checked(int command) {
        wxUpdateUIEvent e(WxIdOfCommand(command));
        e.SetEventObject(&Frame());
        Frame().GetEventHandler()->ProcessEvent(e);
        return e.GetSetChecked() && e.GetChecked();
    }
    // Sends the event straight to the canvas's handler at height 20 with the given button states,
    // so no real pointer or focus is needed.
    void Mouse(wxEventType type, int x, bool left, bool right) {
        wxMouseEvent e(type);
        e.SetPosition({x, 20});
        e.m_leftDown = left;
        e.m_rightDown = right;
        e.SetEventObject(view_->Canvas());
        view_->Canvas()->GetEventHandler()->ProcessEvent(e);
    }
    // Uses the view's current geometry, so a click at X(f) lands on frame f, as the SelStart,
    // SelEnd and Playhead assertions check.
    int X(uint32_t f) { return FrameToX(view_->State().geometry, f); }
    // Flips the button first and then sends wxEVT_TOGGLEBUTTON carrying the new value, the order a
    // real click gives, so a handler reading either the event or the button sees the same state.
    void ClickTimeToggle() {
        wxToggleButton* toggle = TimeBar().RemainingToggle();
        toggle->SetValue(!toggle->GetValue());
        wxCommandEvent e(wxEVT_TOGGLEBUTTON, toggle->GetId());
        e.SetEventObject(toggle);
        e.SetInt(toggle->GetValue());
        toggle->GetEventHandler()->ProcessEvent(e);
    }

    static inline ScratchDir* dir_ = nullptr;
    static inline std::string mp3_;
    SettingsStore settings_{kSettingsInMemory};
    std::unique_ptr<EditorSession> session_;
    CVortaneDoc* doc_ = nullptr;
    CVortaneView* view_ = nullptr;
};

TEST_F(Bars, EachBarHidesAndComesBackInItsPlace) {
    for (int command : {kCmdToggleToolBar, kCmdTogglePlayBar, kCmdToggleZoomBar, kCmdToggleInfoBar,
                        kCmdToggleTimeBar, kCmdToggleFadeBar}) {
        SCOPED_TRACE(command);
        wxWindow* bar = Frame().BarOfCommand(command);
        ASSERT_NE(bar, nullptr);
        // A copy, not a reference: GetPane returns the manager's own record, which the toggles
        // change, so a reference would compare the pane with itself.
        const wxAuiPaneInfo before = Frame().Panes().GetPane(bar);
        const wxPoint placeBefore = bar->GetPosition();
        ASSERT_TRUE(bar->IsShown());
        ASSERT_TRUE(Checked(command));
        EXPECT_EQ(before.dock_direction, wxAUI_DOCK_TOP);

        // The first toggle must hide the window and take the tick off the menu item; the second
        // brings both back.
        MenuCommand(command);
        EXPECT_FALSE(bar->IsShown());
        EXPECT_FALSE(Checked(command));

        MenuCommand(command);
        const wxAuiPaneInfo& after = Frame().Panes().GetPane(bar);
        EXPECT_TRUE(bar->IsShown());
        EXPECT_TRUE(Checked(command));
        EXPECT_EQ(after.dock_direction, before.dock_direction);
        EXPECT_EQ(after.dock_layer, before.dock_layer);
        EXPECT_EQ(after.dock_row, before.dock_row);
        EXPECT_EQ(after.dock_pos, before.dock_pos);
        // Besides the dock slot, the pixel place is compared, catching a bar that keeps its slot
        // but is laid out elsewhere.
        EXPECT_EQ(bar->GetPosition(), placeBefore);
    }
    // The status bar is the frame's own, not a pane.
    ASSERT_TRUE(Frame().GetStatusBar()->IsShown());
    // The status bar is toggled through the same menu path, but its state is read from the frame.
    MenuCommand(kCmdToggleStatusBar);
    EXPECT_FALSE(Frame().GetStatusBar()->IsShown());
    EXPECT_FALSE(Checked(kCmdToggleStatusBar));
    MenuCommand(kCmdToggleStatusBar);
    EXPECT_TRUE(Frame().GetStatusBar()->IsShown());
    EXPECT_TRUE(Checked(kCmdToggleStatusBar));
}

// Where the window is too narrow for one row, the bars continue on the next
// row in their order, each whole (a row's bars share its spare width) and
// inside the window.
TEST_F(Bars, EveryBarShowsWholeInsideTheWindow) {
    // The order in which the bars fill the rows; the row check below relies on it, and it differs
    // from the first test's order.
    const int commands[] = {kCmdToggleToolBar, kCmdToggleFadeBar, kCmdTogglePlayBar, kCmdToggleZoomBar,
                            kCmdToggleInfoBar, kCmdToggleTimeBar};
    for (int width : {1280, 900, 2600}) {
        SCOPED_TRACE(width);
        Frame().SetSize(width, 560);
        LetTheWindowsRun();
        const int clientWidth = Frame().GetClientSize().x;
        for (int command : commands) {
            SCOPED_TRACE(command);
            wxWindow* bar = Frame().BarOfCommand(command);
            // A bar at least as wide as its best size shows whole; its right edge must not pass
            // the client width.
            EXPECT_GE(bar->GetSize().x, bar->GetBestSize().x);
            EXPECT_LE(bar->GetPosition().x + bar->GetSize().x, clientWidth);
        }
        // Rows follow the bars' order.
        int lastRow = 0;
        // Along the bars' order the dock row never goes down, so a bar never moves to a row above
        // one listed before it.
        for (int command : commands) {
            const int row = Frame().Panes().GetPane(Frame().BarOfCommand(command)).dock_row;
            EXPECT_GE(row, lastRow) << command;
            lastRow = row;
        }
    }
    // 300 + 500 = 800 fits in 1000, but adding 400 would make 1200, so the third bar starts row 1,
    // where 400 + 200 = 600 fits; a 1200 bar wider than the row still takes row 0 alone, and the
    // 100 after it goes to row 1.
    EXPECT_EQ(WrapIntoRows({300, 500, 400, 200}, 1000), (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(WrapIntoRows({1200, 100}, 1000), (std::vector<int>{0, 1}));
}

TEST_F(Bars, SelectionAndPlayheadOfTheActiveWindowReachTheTimeBar) {
    // The total is the time at which the frame one past the last begins, i.e. the whole file's
    // length.
    EXPECT_EQ(Field(TimeBar(), CTimeBar::kIdTotal), Time(Core().FrameToMs(Core().GetFrameCount())));
    // A drag selects frames 100..200; the right button moves the playhead.
    Mouse(wxEVT_LEFT_DOWN, X(100), true, false);
    Mouse(wxEVT_MOTION, X(200), true, false);
    Mouse(wxEVT_LEFT_UP, X(200), false, false);
    ASSERT_EQ(view_->State().SelStart(), 100u);
    ASSERT_EQ(view_->State().SelEnd(), 200u);
    EXPECT_EQ(Field(TimeBar(), CTimeBar::kIdSelStart), Time(Core().FrameToMs(100)));
    // The selection end is inclusive: frames 100 to 200 are 101 frames, so the length runs to the
    // start of frame 201.
    EXPECT_EQ(Field(TimeBar(), CTimeBar::kIdSelLength), Time(Core().FrameToMs(201) - Core().FrameToMs(100)));

    // A right press and release at frame 400 moves the playhead, and the position field shows that
    // frame's start time.
    Mouse(wxEVT_RIGHT_DOWN, X(400), false, true);
    Mouse(wxEVT_RIGHT_UP, X(400), false, false);
    ASSERT_EQ(view_->State().Playhead(), 400u);
    EXPECT_EQ(Field(TimeBar(), CTimeBar::kIdPosition), Time(Core().FrameToMs(400)));

    // Closing the only window empties the bars.
    CloseDocumentsUnsaved(*session_);
    // Empty strings rather than "<no field>": the fields stay in place and are cleared.
    LetTheWindowsRun();
    for (int id : {CTimeBar::kIdPosition, CTimeBar::kIdTotal, CTimeBar::kIdSelStart, CTimeBar::kIdSelLength})
        EXPECT_EQ(Field(TimeBar(), id), "") << id;
    EXPECT_EQ(Field(InfoBar(), CInfoBar::kIdSampleRate), "");
}

// A window that is not the active one changes its selection without
// touching the bars.
TEST_F(Bars, OnlyTheActiveWindowWritesTheBars) {
    // New Window adds a second view on the same document, and that view becomes the active one;
    // the mouse events below still go to the first view's canvas.
    MenuCommand(kCmdNewWindow);
    ASSERT_EQ(doc_->GetViewsVector().size(), 2u);
    auto* second = static_cast<CVortaneView*>(doc_->GetViewsVector().back());
    ASSERT_TRUE(second->IsActiveView());
    ASSERT_FALSE(view_->IsActiveView());
    const wxString start = Field(TimeBar(), CTimeBar::kIdSelStart);
    const wxString length = Field(TimeBar(), CTimeBar::kIdSelLength);
    Mouse(wxEVT_LEFT_DOWN, X(100), true, false);
    Mouse(wxEVT_MOTION, X(200), true, false);
    Mouse(wxEVT_LEFT_UP, X(200), false, false);
    // Proves the drag reached the inactive view, so unchanged fields mean the bars ignored it
    // rather than that the events were lost.
    ASSERT_EQ(view_->State().SelEnd(), 200u);
    EXPECT_EQ(Field(TimeBar(), CTimeBar::kIdSelStart), start);
    EXPECT_EQ(Field(TimeBar(), CTimeBar::kIdSelLength), length);
}

TEST_F(Bars, InformationBarShowsThePlayheadFrame) {
    // Moving the playhead is enough for the information bar to read that frame's header; the
    // expected texts are those of the fixture's encoding.
    view_->State().SetPlayhead(300);
    LetTheWindowsRun();
    const struct {
        int id;
        const char* text;
    } fields[] = {{CInfoBar::kIdVersion, "1"},      {CInfoBar::kIdLayer, "3"},
                  {CInfoBar::kIdMode, "joint stereo"}, {CInfoBar::kIdBitrate, "128"},
                  {CInfoBar::kIdSampleRate, "44100"}};
    for (const auto& f : fields) EXPECT_EQ(Field(InfoBar(), f.id), f.text) << f.id;
}

// The MPEG version follows from the sample rate alone: 48000 and 32000 give 1, 22050 and 16000
// give 2, 11025 gives 2.5, and -1 clears both fields.
TEST_F(Bars, InformationBarTexts) {
    const struct {
        int64_t rate;
        const char *version, *hertz;
    } rates[] = {{48000, "1", "48000"}, {32000, "1", "32000"}, {22050, "2", "22050"},
                 {16000, "2", "16000"}, {11025, "2.5", "11025"}, {-1, "", ""}};
    for (const auto& r : rates) {
        InfoBar().SetSampleRate(r.rate);
        EXPECT_EQ(Field(InfoBar(), CInfoBar::kIdVersion), r.version) << r.rate;
        EXPECT_EQ(Field(InfoBar(), CInfoBar::kIdSampleRate), r.hertz) << r.rate;
    }
    const struct {
        int code;
        const char *layer, *mode;
    } codes[] = {{0, "", "stereo"}, {1, "3", "joint stereo"}, {2, "2", "dual channel"}, {3, "1", "mono"},
                 {4, "", ""},       {-1, "", ""}};
    // The same two-bit code goes to both setters: layer reads it reversed (1 gives 3, 3 gives 1)
    // with 0 showing nothing, mode maps 0 to 3 in order, and 4 and -1 clear both.
    for (const auto& c : codes) {
        InfoBar().SetLayer(c.code);
        InfoBar().SetMode(c.code);
        EXPECT_EQ(Field(InfoBar(), CInfoBar::kIdLayer), c.layer) << c.code;
        EXPECT_EQ(Field(InfoBar(), CInfoBar::kIdMode), c.mode) << c.code;
    }
    // The bitrate is shown as a plain number, and -1 clears it.
    InfoBar().SetBitrate(320);
    EXPECT_EQ(Field(InfoBar(), CInfoBar::kIdBitrate), "320");
    InfoBar().SetBitrate(-1);
    EXPECT_EQ(Field(InfoBar(), CInfoBar::kIdBitrate), "");
}

// Under an hour the text is minutes:seconds.milliseconds; from 3600000 the hours come first, so
// 45296789 ms is 12 h 34 min 56.789 s, and -1 leaves the field blank.
TEST_F(Bars, TimeBarFormatsAndWritesOnlyChanges) {
    const struct {
        int32_t ms;
        const char* text;
    } times[] = {{0, "00:00.000"},          {61234, "01:01.234"},       {3599999, "59:59.999"},
                 {3600000, "01:00:00.000"}, {45296789, "12:34:56.789"}, {-1, ""}};
    for (const auto& t : times) {
        TimeBar().SetTotal(t.ms);
        EXPECT_EQ(Field(TimeBar(), CTimeBar::kIdTotal), t.text) << t.ms;
    }
    // The same value again leaves the field alone (here: a text put there
    // behind the bar's back stays); a new value writes it.
    TimeBar().SetSelStart(5000);
    TimeBar().FindWindow(CTimeBar::kIdSelStart)->SetLabel("untouched");
    TimeBar().SetSelStart(5000);
    EXPECT_EQ(Field(TimeBar(), CTimeBar::kIdSelStart), "untouched");
    // One millisecond more is a new value, so the label is rewritten.
    TimeBar().SetSelStart(5001);
    EXPECT_EQ(Field(TimeBar(), CTimeBar::kIdSelStart), "00:05.001");
}

// Remaining time is total minus the last reported position, taken when the position is reported.
TEST_F(Bars, RemainingTimeToggle) {
    TimeBar().SetTotal(250000);
    TimeBar().SetPosition(10000);
    EXPECT_EQ(Field(TimeBar(), CTimeBar::kIdPosition), "00:10.000");
    ClickTimeToggle();
    EXPECT_TRUE(TimeBar().ShowsRemaining());
    // Switching on rewrites the field at once: 250000 - 10000 = 240000 ms.
    EXPECT_EQ(Field(TimeBar(), CTimeBar::kIdPosition), "04:00.000");
    // Later playhead reports count down from the total.
    TimeBar().SetPosition(60000);
    EXPECT_EQ(Field(TimeBar(), CTimeBar::kIdPosition), "03:10.000");
    // A new total counts from the next playhead report on.
    TimeBar().SetTotal(120000);
    EXPECT_EQ(Field(TimeBar(), CTimeBar::kIdPosition), "03:10.000");
    TimeBar().SetPosition(60001);
    // Now against the new total: 120000 - 60001 = 59999 ms.
    EXPECT_EQ(Field(TimeBar(), CTimeBar::kIdPosition), "00:59.999");
    TimeBar().SetPosition(-1);
    EXPECT_EQ(Field(TimeBar(), CTimeBar::kIdPosition), "");
    TimeBar().SetPosition(20000);
    // Switching off shows the raw last position again, so the bar keeps the position, not only the
    // text it wrote.
    ClickTimeToggle();
    EXPECT_FALSE(TimeBar().ShowsRemaining());
    EXPECT_EQ(Field(TimeBar(), CTimeBar::kIdPosition), "00:20.000");
}

// The help callback records every context asked for. A plain F1 asks for 0x50080; with a menu item
// highlighted it asks for 0x10000 plus that item's command; closing the menu goes back to 0x50080,
// which LastHelpContext keeps.
TEST_F(Bars, F1GivesTheHelpContext) {
    std::vector<int> asked;
    Frame().helpRequest = [&asked](int context) { asked.push_back(context); };
    const auto pressF1 = [this] {
        // wxEVT_CHAR_HOOK reaches the top-level frame before any focused child, so the key works
        // without setting focus.
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = WXK_F1;
        key.SetEventObject(&Frame());
        Frame().GetEventHandler()->ProcessEvent(key);
    };
    pressF1();
    // With a menu open, the item under the pointer.
    wxMenuEvent highlight(wxEVT_MENU_HIGHLIGHT, WxIdOfCommand(kCmdPlayStop));
    Frame().GetEventHandler()->ProcessEvent(highlight);
    pressF1();
    wxMenuEvent close(wxEVT_MENU_CLOSE, 0);
    Frame().GetEventHandler()->ProcessEvent(close);
    pressF1();
    EXPECT_EQ(asked, (std::vector<int>{0x50080, 0x10000 + kCmdPlayStop, 0x50080}));
    EXPECT_EQ(Frame().LastHelpContext(), 0x50080);
}

// The drag puts a selection in the picture. Raising, refreshing and updating, then running the
// loop, puts the frame on top and painted before the copy, because the copy reads screen pixels
// and would take whatever covers the frame.
TEST_F(Bars, MainWindowPicture) {
    Mouse(wxEVT_LEFT_DOWN, X(100), true, false);
    Mouse(wxEVT_MOTION, X(300), true, false);
    Mouse(wxEVT_LEFT_UP, X(300), false, false);
    Frame().Raise();
    Frame().Refresh();
    Frame().Update();
    LetTheWindowsRun();
    const wxRect rect = Frame().GetScreenRect();
    wxBitmap bitmap(rect.GetSize());
    {
        wxMemoryDC memory(bitmap);
        wxScreenDC screen;
        // The screen is copied at the frame's screen rectangle; closing the scope releases the
        // memory DC's hold on the bitmap before it is saved and read.
        memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    }
    ASSERT_TRUE(bitmap.SaveFile("main_window.png", wxBITMAP_TYPE_PNG));
    // The logo bar's background is the dark grey.
    const wxPoint logo = Frame().LogoBar().GetScreenPosition() - rect.GetPosition() + wxPoint(1, 1);
    EXPECT_EQ(PixelAt(bitmap.ConvertToImage(), logo.x, logo.y), wxColour(91, 88, 92));
}

// Each language gets its own session after UseLanguage, so the labels checked are the ones built
// under that language; EnglishAfterwards switches back to English when the test ends, even after a
// failed ASSERT.
TEST(BarTexts, TimeBarLabelsAndViewMenuFollowTheLanguage) {
    const struct {
        Language language;
        const char *selected, *length, *infoBarItem;
    } cases[] = {{Language::English, "Selected", "Length", "Audiobar"},
                 {Language::German, "Bereich", "Länge", "Audioleiste"},
                 {Language::French, "Début", "Durée", "Barre audio"}};
    EnglishAfterwards english;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.language));
        ASSERT_TRUE(UseLanguage(c.language));
        SettingsStore settings{kSettingsInMemory};
        EditorSession session(settings);
        std::set<wxString> labels;
        // Only presence is checked, so the time bar's labels go into a set, whatever their order.
        for (const wxWindow* child : session.MainFrame().TimeBar().GetChildren()) labels.insert(child->GetLabel());
        EXPECT_TRUE(labels.count(wxString::FromUTF8(c.selected)));
        EXPECT_TRUE(labels.count(wxString::FromUTF8(c.length)));
        const wxMenuItem* item = session.MainFrame().GetMenuBar()->FindItem(WxIdOfCommand(kCmdToggleInfoBar));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetItemLabelText(), wxString::FromUTF8(c.infoBarItem));
        EXPECT_TRUE(item->IsCheckable());
    }
}

}  // namespace
}  // namespace miravel
