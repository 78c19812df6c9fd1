// The waveform view in a real document window on the tests' display: a
// file made by real encoders is opened, the mouse and the window's commands
// drive the view, and what it paints is read back from the window and
// compared with the default colours at known columns.  Screenshots are left
// in the build folder (view_*.png) for a look when a check fails.
#include <functional>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/docview.h>
#include <wx/image.h>
#include <wx/scrolbar.h>
#include <wx/uiaction.h>

#include "document/audio_document.h"
#include "editor/commands.h"
#include "mainframe/editor_session.h"
#include "mainframe/main_frame.h"
#include "settings/colour_set.h"
#include "settings/settings_store.h"
#include "tests/gui/gui_support.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/sound_files.h"
#include "view/frame_scroll_bar.h"
#include "view/view_printout.h"
#include "view/vortane_doc.h"
#include "view/window_services.h"
#include "view/vortane_view.h"

// Colours in failure messages as #RRGGBB (found by argument lookup: wxColour
// lives in the global namespace).
inline void PrintTo(const wxColour& colour, std::ostream* os) { *os << colour.GetAsString(wxC2S_HTML_SYNTAX); }

namespace miravel {
namespace {

using test::ClientPicture;
using test::LetTheWindowsRun;
using test::MakeSoundFile;
using test::PixelAt;
using test::ScratchDir;

wxColour Default(ColourRole role) { return test::WxColourOf(DefaultColour(role)); }

class ViewWindow : public testing::Test {
protected:
    static void SetUpTestSuite() {
        wxImage::AddHandler(new wxPNGHandler);
        dir_ = new ScratchDir;
        mp3_ = dir_->File("tone.mp3");
        // 30 s: more frames than the window shows, so it scrolls and zooms
        // both ways.  The tone is loud, so every frame has a tall bar.
        ASSERT_TRUE(MakeSoundFile(mp3_, {"30", "sine", "440", "vol", "0.9"}));
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    void SetUp() override {
        session_ = std::make_unique<EditorSession>(settings_);
        session_->MainFrame().SetSize(900, 420);
        session_->MainFrame().Show();
        doc_ = session_->Open(mp3_);
        ASSERT_NE(doc_, nullptr);
        view_ = static_cast<CVortaneView*>(doc_->GetFirstView());
        ASSERT_NE(view_, nullptr);
        LetTheWindowsRun();
        ASSERT_GT(doc_->Core().GetFrameCount(), 1100u);
        ASSERT_GT(Geometry().drawW, 300);
        ASSERT_LT(Geometry().visibleFrames, Geometry().lastFrame);
    }
    void TearDown() override { test::EndSession(session_); }

    const ViewGeometry& Geometry() { return view_->State().geometry; }

    void Mouse(wxEventType type, int x, int y, bool left, bool right) {
        wxMouseEvent e(type);
        e.SetPosition({x, y});
        e.m_leftDown = left;
        e.m_rightDown = right;
        e.SetEventObject(view_->Canvas());
        view_->Canvas()->GetEventHandler()->ProcessEvent(e);
    }
    void DragLeft(int fromX, int toX, int y = 20) {
        Mouse(wxEVT_LEFT_DOWN, fromX, y, true, false);
        Mouse(wxEVT_MOTION, toX, y, true, false);
        Mouse(wxEVT_LEFT_UP, toX, y, false, false);
    }
    void Command(int id) {
        test::SendCommand(*view_->GetFrame(), id);
        LetTheWindowsRun();
    }
    bool Enabled(wxView* view, int id) {
        wxUpdateUIEvent e(WxIdOfCommand(id));
        view->ProcessEvent(e);
        return e.GetSetEnabled() && e.GetEnabled();
    }
    // What the canvas shows, read back from the window; saved as
    // view_<name>.png.
    wxImage Screenshot(const char* name) {
        // No refresh of its own: what the view invalidated is what shows.
        wxWindow* canvas = view_->Canvas();
        canvas->Update();
        LetTheWindowsRun();
        const wxImage shot = ClientPicture(*canvas);
        shot.SaveFile(wxString::Format("view_%s.png", name), wxBITMAP_TYPE_PNG);
        return shot;
    }
    // The waveform with the keyboard focus, in the raised main window.
    void FocusTheWaveform() {
        session_->MainFrame().Raise();
        view_->Canvas()->SetFocus();
        LetTheWindowsRun();
    }
    // Presses the key as a user does and lets the windows run until `done`
    // holds or a while has passed; whether it holds.
    bool Press(int key, int modifiers, const std::function<bool()>& done) {
        keys_.Char(key, modifiers);
        for (int i = 0; i < 100 && !done(); ++i) LetTheWindowsRun();
        return done();
    }
    // The x of frame f's column; the tests work at zoom 1 from frame 0.
    int X(uint32_t f) { return FrameToX(Geometry(), f); }
    // A row inside frame f's bar and a row above it, from its level.
    int BarRow() { return Geometry().drawH - 2; }
    int BackgroundRow(uint32_t f) {
        const FrameBar bar = BarFor(doc_->Core().GetFrameDisplay(f), view_->Levels(), Geometry().drawH);
        EXPECT_GT(bar.top, 2) << "frame " << f << " fills its column; no background to look at";
        return bar.top / 2;
    }

    static inline ScratchDir* dir_ = nullptr;
    static inline std::string mp3_;
    SettingsStore settings_{kSettingsInMemory};
    std::unique_ptr<EditorSession> session_;
    CVortaneDoc* doc_ = nullptr;
    CVortaneView* view_ = nullptr;
    wxUIActionSimulator keys_;
};

TEST_F(ViewWindow, DraggingSelectsAndPaintsTheSelectionColours) {
    DragLeft(X(100), X(200));
    EXPECT_EQ(view_->State().SelStart(), 100u);
    EXPECT_EQ(view_->State().SelEnd(), 200u);
    // Dragging back over the anchor turns the selection around it.
    DragLeft(X(300), X(250));
    EXPECT_EQ(view_->State().SelStart(), 250u);
    EXPECT_EQ(view_->State().SelEnd(), 300u);

    const wxImage shot = Screenshot("selection");
    struct Case {
        uint32_t frame;
        ColourRole bar, background;
    } cases[] = {
        {240, ColourRole::StreamAmplitude, ColourRole::StreamBackground},
        {250, ColourRole::MarkerAmplitude, ColourRole::MarkerBackground},
        {275, ColourRole::MarkerAmplitude, ColourRole::MarkerBackground},
        {300, ColourRole::MarkerAmplitude, ColourRole::MarkerBackground},
        {310, ColourRole::StreamAmplitude, ColourRole::StreamBackground},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        EXPECT_EQ(PixelAt(shot, X(c.frame), BarRow()), Default(c.bar));
        EXPECT_EQ(PixelAt(shot, X(c.frame), BackgroundRow(c.frame)), Default(c.background));
    }
}

TEST_F(ViewWindow, EraseLeavesCutEdgesAndUndoBringsTheFramesBack) {
    const uint32_t count = doc_->Core().GetFrameCount();
    DragLeft(X(100), X(199));
    Command(kCmdEraseSelection);
    ASSERT_EQ(doc_->Core().GetFrameCount(), count - 100);
    // The frames on both sides of the gap carry the cut-edge flag and are
    // painted in the cut-edge colour; their neighbours are not.
    EXPECT_EQ(view_->State().SelStart(), 0u);
    const wxImage shot = Screenshot("erase");
    struct Case {
        uint32_t frame;
        bool cutEdge;
    } cases[] = {{98, false}, {99, true}, {100, true}, {101, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        EXPECT_EQ((doc_->Core().GetFrameDisplay(c.frame) & 0x8000) != 0, c.cutEdge);
        EXPECT_EQ(PixelAt(shot, X(c.frame), BarRow()),
                  Default(c.cutEdge ? ColourRole::Cutedge : ColourRole::StreamAmplitude));
    }
    Command(kCmdUndo);
    EXPECT_EQ(doc_->Core().GetFrameCount(), count);
    EXPECT_EQ(Geometry().lastFrame, count - 1);
}

TEST_F(ViewWindow, FadeInLowersTheBarsAtTheStartOfTheSelection) {
    const uint16_t before = doc_->Core().GetFrameDisplay(300) & 0x7FFF;
    DragLeft(X(300), X(400));
    Command(kCmdFadeIn);
    const uint16_t first = doc_->Core().GetFrameDisplay(300) & 0x7FFF;
    const uint16_t last = doc_->Core().GetFrameDisplay(400) & 0x7FFF;
    EXPECT_LT(first, before);
    EXPECT_LT(first, last);
    // At a row between the two bar tops the faded frame shows background,
    // the full one its bar.
    const int drawH = Geometry().drawH;
    const int topFirst = BarFor(first, view_->Levels(), drawH).top;
    const int topLast = BarFor(last, view_->Levels(), drawH).top;
    ASSERT_GT(topFirst - topLast, 2);
    const wxImage shot = Screenshot("fade");
    const int row = (topFirst + std::max(topLast, 0)) / 2;
    EXPECT_EQ(PixelAt(shot, X(300), row), Default(ColourRole::MarkerBackground));
    EXPECT_EQ(PixelAt(shot, X(400), row), Default(ColourRole::MarkerAmplitude));
}

TEST_F(ViewWindow, ZoomCommandsChangeTheColumnsAndTheScrollBar) {
    const int drawW = Geometry().drawW;
    struct Step {
        int command;
        double zoom;
    } steps[] = {// The second zoom out is refused: all frames fit at half a pixel each.
                 {kCmdZoomOut, 0.5}, {kCmdZoomOut, 0.5}, {kCmdZoomNormal, 1.0}, {kCmdZoomIn, 2.0}, {kCmdZoomIn, 4.0}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.zoom);
        Command(s.command);
        EXPECT_EQ(Geometry().zoom, s.zoom);
        EXPECT_EQ(Geometry().visibleFrames, static_cast<uint32_t>(drawW / s.zoom));
        // The control shows the editor's scroll range one to one.
        const ScrollBarState& bar = Geometry().scrollBar;
        EXPECT_EQ(view_->ScrollBar()->GetRange(), static_cast<int>(bar.max - bar.min) + 1);
        EXPECT_EQ(view_->ScrollBar()->GetThumbPosition(), static_cast<int>(bar.pos - bar.min));
    }
    // At four pixels per frame each column is four pixels wide.
    const wxImage shot = Screenshot("zoom");
    const int x = X(Geometry().firstVisible + 3);
    for (int dx = 1; dx < 4; ++dx) EXPECT_EQ(PixelAt(shot, x + dx, BarRow()), PixelAt(shot, x, BarRow()));
}

TEST_F(ViewWindow, RightButtonPlacesThePlayhead) {
    // The window paints after each step, so every move must repaint the
    // column the playhead leaves.
    Mouse(wxEVT_RIGHT_DOWN, X(250), 30, false, true);
    LetTheWindowsRun();
    Mouse(wxEVT_MOTION, X(260), 30, false, true);
    LetTheWindowsRun();
    Mouse(wxEVT_RIGHT_UP, X(270), 30, false, false);
    EXPECT_EQ(view_->State().Playhead(), 270u);
    const wxImage shot = Screenshot("playhead");
    EXPECT_EQ(PixelAt(shot, X(270), BarRow()), Default(ColourRole::Tonkopf));
    EXPECT_EQ(PixelAt(shot, X(270), 1), Default(ColourRole::Tonkopf));
    // The column it left is painted as a frame again.
    EXPECT_EQ(PixelAt(shot, X(260), BarRow()), Default(ColourRole::StreamAmplitude));
    EXPECT_EQ(PixelAt(shot, X(250), BarRow()), Default(ColourRole::StreamAmplitude));
}

TEST_F(ViewWindow, OnlyTheFirstWindowOnADocumentPlays) {
    wxView* second = session_->Documents().CreateView(doc_);
    ASSERT_NE(second, nullptr);
    LetTheWindowsRun();
    EXPECT_FALSE(static_cast<CVortaneView*>(second)->State().IsFirstView());
    EXPECT_TRUE(view_->State().IsFirstView());
    for (int id : {kCmdPlayFromBeginning, kCmdPlaySelected, kCmdPlayComplete}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(Enabled(view_, id));
        EXPECT_FALSE(Enabled(second, id));
    }
    // Both windows show the same document.
    EXPECT_EQ(static_cast<CVortaneView*>(second)->State().geometry.lastFrame, Geometry().lastFrame);
}

TEST_F(ViewWindow, PrintsTheWindowsFramesWithTheTitleAndPath) {
    DragLeft(X(100), X(200));
    ViewPrintout printout(view_);
    // Large enough that the doubled columns cover whole pixels.
    const wxSize page(3600, 2000);
    wxBitmap bitmap(page);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    printout.SetDC(&dc);
    printout.SetPageSizePixels(page.x, page.y);
    printout.SetPaperRectPixels(wxRect(page));
    printout.SetPPIScreen(96, 96);
    printout.SetPPIPrinter(96, 96);
    ASSERT_TRUE(printout.OnPrintPage(1));
    dc.SelectObject(wxNullBitmap);
    bitmap.SaveFile("view_printout.png", wxBITMAP_TYPE_PNG);
    const wxImage image = bitmap.ConvertToImage();

    // Each role painted on the page somewhere, and black text in the top
    // left corner.
    auto found = [&](const wxColour& colour, int x0, int y0, int x1, int y1) {
        const unsigned char* data = image.GetData();
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const unsigned char* p = data + 3 * (static_cast<size_t>(y) * image.GetWidth() + x);
                if (p[0] == colour.Red() && p[1] == colour.Green() && p[2] == colour.Blue()) return true;
            }
        return false;
    };
    for (ColourRole role : {ColourRole::StreamAmplitude, ColourRole::StreamBackground, ColourRole::MarkerAmplitude,
                            ColourRole::MarkerBackground}) {
        SCOPED_TRACE(static_cast<int>(role));
        EXPECT_TRUE(found(Default(role), 0, 0, page.x, page.y));
    }
    EXPECT_TRUE(found(*wxBLACK, 0, 0, 300, 20));
    EXPECT_EQ(ViewPrintout::CaptionFor("tone.mp3", "/x/tone.mp3"), "tone.mp3 (/x/tone.mp3)");
}

}  // namespace
}  // namespace miravel

namespace miravel {
namespace {

// The keys of the window's menus, pressed on the keyboard: each reaches
// its command through the main window's accelerators and menus, and the
// edited document saved with Ctrl+S holds what the window shows.
TEST_F(ViewWindow, KeysEditZoomAndSaveTheDocument) {
    FocusTheWaveform();
    const uint32_t frames = doc_->Core().GetFrameCount();

    DragLeft(X(100), X(199));
    ASSERT_TRUE(Press(WXK_DELETE, wxMOD_NONE, [&] { return doc_->Core().GetFrameCount() == frames - 100; }));
    EXPECT_NE(doc_->Core().GetFrameDisplay(99) & 0x8000, 0) << "the frame before the erased range is a cut edge";
    ASSERT_TRUE(Press('Z', wxMOD_CONTROL, [&] { return doc_->Core().GetFrameCount() == frames; }));

    DragLeft(X(100), X(199));
    const uint16_t before = doc_->Core().GetFrameDisplay(101) & 0x7FFF;
    ASSERT_TRUE(Press(WXK_F1, wxMOD_CONTROL | wxMOD_SHIFT,
                      [&] { return (doc_->Core().GetFrameDisplay(101) & 0x7FFF) < before; }));

    ASSERT_TRUE(Press(WXK_RIGHT, wxMOD_CONTROL, [&] { return Geometry().zoom == 2.0; }));
    ASSERT_TRUE(Press(WXK_LEFT, wxMOD_CONTROL, [&] { return Geometry().zoom == 1.0; }));

    // Copy the selection and paste it at the playhead (frame 0).
    ASSERT_TRUE(Press('C', wxMOD_CONTROL, [] { return true; }));
    ASSERT_TRUE(Press('V', wxMOD_CONTROL, [&] { return doc_->Core().GetFrameCount() == frames + 100; }));

    ASSERT_TRUE(Press('S', wxMOD_CONTROL, [&] { return !doc_->IsModified(); }));
    AudioDocument saved;
    ASSERT_TRUE(saved.Load(mp3_));
    // The encoder's info frame (the file's first frame) no longer begins
    // the document after the paste, so the save leaves it out; the window's
    // document is then the saved file.
    EXPECT_EQ(saved.GetFrameCount(), frames + 99);
    EXPECT_EQ(doc_->Core().GetFrameCount(), saved.GetFrameCount());
    // The pasted copy of the faded frame 101 lies at frame 1.
    EXPECT_EQ(saved.GetFrameDisplay(1) & 0x7FFF, doc_->Core().GetFrameDisplay(1) & 0x7FFF);
}

// Redo through both of its keys, undo and redo of a fade, the selection
// and playhead keys through the window's accelerators, and the wheel
// scrolling and zooming around the pointer.
TEST_F(ViewWindow, RedoSelectionKeysHomeEndAndTheWheel) {
    FocusTheWaveform();
    const uint32_t frames = doc_->Core().GetFrameCount();
    const auto count = [&](uint32_t n) { return [this, n] { return doc_->Core().GetFrameCount() == n; }; };

    EXPECT_FALSE(Enabled(view_, kCmdRedo)) << "nothing to redo";
    DragLeft(X(100), X(199));
    ASSERT_TRUE(Press(WXK_DELETE, wxMOD_NONE, count(frames - 100)));
    ASSERT_TRUE(Press('Z', wxMOD_CONTROL, count(frames)));
    EXPECT_TRUE(Enabled(view_, kCmdRedo));
    ASSERT_TRUE(Press('Y', wxMOD_CONTROL, count(frames - 100)));
    EXPECT_FALSE(Enabled(view_, kCmdRedo));
    ASSERT_TRUE(Press('Z', wxMOD_CONTROL, count(frames)));
    ASSERT_TRUE(Press('Z', wxMOD_CONTROL | wxMOD_SHIFT, count(frames - 100)));
    ASSERT_TRUE(Press('Z', wxMOD_CONTROL, count(frames)));

    // A fade undone and redone: the levels exactly as before and after,
    // the selection kept.
    DragLeft(X(300), X(400));
    const uint16_t unfaded = doc_->Core().GetFrameDisplay(300);
    ASSERT_TRUE(Press(WXK_F1, wxMOD_CONTROL | wxMOD_SHIFT, [&] { return doc_->Core().GetFrameDisplay(300) != unfaded; }));
    const uint16_t faded = doc_->Core().GetFrameDisplay(300);
    ASSERT_TRUE(Press('Z', wxMOD_CONTROL, [&] { return doc_->Core().GetFrameDisplay(300) == unfaded; }));
    ASSERT_TRUE(Press('Y', wxMOD_CONTROL, [&] { return doc_->Core().GetFrameDisplay(300) == faded; }));
    EXPECT_EQ(view_->State().SelStart(), 300u);
    EXPECT_EQ(view_->State().SelEnd(), 400u);

    // A frame, then a second's worth (38 frames of 26.12 ms), either way.
    const EditorWindowState& s = view_->State();
    ASSERT_TRUE(Press(WXK_RIGHT, wxMOD_SHIFT, [&] { return s.SelEnd() == 401; }));
    ASSERT_TRUE(Press(WXK_LEFT, wxMOD_SHIFT, [&] { return s.SelStart() == 299; }));
    ASSERT_TRUE(Press(WXK_RIGHT, wxMOD_SHIFT | wxMOD_CONTROL, [&] { return s.SelEnd() == 439; }));
    ASSERT_TRUE(Press(WXK_LEFT, wxMOD_SHIFT | wxMOD_CONTROL, [&] { return s.SelStart() == 261; }));
    EXPECT_EQ(Geometry().zoom, 1.0) << "Ctrl+Shift+arrows are not the zoom keys";

    // End shows the last frame, Home the first.
    const uint32_t last = doc_->Core().GetFrameCount() - 1;
    ASSERT_TRUE(Press(WXK_END, wxMOD_NONE, [&] { return s.Playhead() == last; }));
    EXPECT_GT(Geometry().firstVisible, 0u);
    EXPECT_TRUE(IsFrameVisible(Geometry(), last));
    EXPECT_EQ(Geometry().scrollBar.pos, Geometry().firstVisible);
    ASSERT_TRUE(Press(WXK_HOME, wxMOD_NONE, [&] { return s.Playhead() == 0; }));
    EXPECT_EQ(Geometry().firstVisible, 0u);

    // The wheel: a notch down scrolls a tenth of the window toward the end;
    // with Ctrl a notch up zooms in, the frame under the pointer staying.
    const auto wheel = [&](int rotation, bool control, int x) {
        wxMouseEvent e(wxEVT_MOUSEWHEEL);
        e.SetPosition({x, 20});
        e.m_wheelRotation = rotation;
        e.m_wheelDelta = 120;
        e.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
        e.m_controlDown = control;
        e.SetEventObject(view_->Canvas());
        view_->Canvas()->GetEventHandler()->ProcessEvent(e);
        LetTheWindowsRun();
    };
    const uint32_t tenth = Geometry().visibleFrames / 10;
    wheel(-120, false, X(50));
    EXPECT_EQ(Geometry().firstVisible, tenth);
    const int x = kLevelColumnWidth + 200;
    const uint32_t under = XToFrame(Geometry(), x);
    wheel(120, true, x);
    EXPECT_EQ(Geometry().zoom, 2.0);
    EXPECT_EQ(XToFrame(Geometry(), x), under);
    EXPECT_EQ(Geometry().firstVisible, under - 100);
    Screenshot("wheel_zoom");
}

}  // namespace
}  // namespace miravel
