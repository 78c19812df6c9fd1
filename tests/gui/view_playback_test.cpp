// The waveform view while a document plays into the private PulseAudio
// server's null sink (fixture `pulse`): the playback notices reach the
// first window on the user-interface thread, the playhead column moves
// along, the view pages right once the playhead leaves it, and Ctrl+F3
// plays the selection with the playhead moving through it.
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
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
#include "view/vortane_doc.h"
#include "view/vortane_view.h"
#include "view/window_services.h"

namespace miravel {
namespace {

using test::ClientPicture;
using test::MakeSoundFile;
using test::PixelAt;
using test::ScratchDir;
using test::SendCommand;

void RunFor(std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

template <class Done>
bool RunUntil(Done done, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        RunFor(std::chrono::milliseconds(10));
    }
    return true;
}

TEST(ViewPlayback, ThePlayheadColumnFollowsPlaybackAndTheViewPagesRight) {
    // The sound system is loaded at the first play and finds the fixture's
    // server here.
    setenv("PULSE_SERVER", MIRAVEL_PULSE_SERVER, 1);
    wxImage::AddHandler(new wxPNGHandler);
    ScratchDir dir;
    const std::string mp3 = dir.File("tone.mp3");
    ASSERT_TRUE(MakeSoundFile(mp3, {"40", "sine", "440"}));

    SettingsStore settings{kSettingsInMemory};
    auto session = std::make_unique<EditorSession>(settings);
    session->MainFrame().SetSize(900, 420);
    session->MainFrame().Show();
    CVortaneDoc* doc = session->Open(mp3);
    ASSERT_NE(doc, nullptr);
    auto* view = static_cast<CVortaneView*>(doc->GetFirstView());
    ASSERT_TRUE(RunUntil([&] { return view->IsInitialised() && doc->Core().GetFrameCount() > 1500; },
                         std::chrono::seconds(20)));
    const ViewGeometry& g = view->State().geometry;
    ASSERT_EQ(g.firstVisible, 0u);

    // The playhead a little before the right edge, then play from it.
    const uint32_t start = g.visibleFrames - 20;
    const int y = 30;
    for (wxEventType type : {wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP}) {
        wxMouseEvent e(type);
        e.SetPosition({FrameToX(g, start), y});
        e.m_rightDown = type == wxEVT_RIGHT_DOWN;
        view->Canvas()->GetEventHandler()->ProcessEvent(e);
    }
    ASSERT_EQ(view->State().Playhead(), start);
    SendCommand(*view->GetFrame(), kCmdPlayFromPosition);
    ASSERT_EQ(view->State().PlayState(), kPlayFromPlayhead) << "playback did not start";

    // About 38 frames a second: the playhead passes the right edge within
    // a second and the view pages right at the next multiple of 5.
    EXPECT_TRUE(RunUntil([&] { return g.firstVisible > 0; }, std::chrono::seconds(10)));
    EXPECT_GT(view->State().Playhead(), g.visibleFrames);
    EXPECT_TRUE(IsFrameVisible(g, view->State().Playhead()));

    SendCommand(*view->GetFrame(), kCmdPlayStop);
    EXPECT_EQ(view->State().PlayState(), kPlayStopped);
    RunFor(std::chrono::milliseconds(300));

    // The playhead column is where the playhead stopped, and only there.
    wxWindow* canvas = view->Canvas();
    canvas->Refresh();
    canvas->Update();
    RunFor(std::chrono::milliseconds(200));
    const wxImage shot = ClientPicture(*canvas);
    shot.SaveFile("view_playback.png", wxBITMAP_TYPE_PNG);
    const wxColour playhead = test::WxColourOf(DefaultColour(ColourRole::Tonkopf));
    int columns = 0, at = -1;
    for (int x = kLevelColumnWidth; x < shot.GetWidth(); ++x)
        if (PixelAt(shot, x, 5) == playhead) ++columns, at = x;
    EXPECT_EQ(columns, 1);
    EXPECT_EQ(at, FrameToX(g, view->State().Playhead()));

    // Ctrl+F3 plays the selection: the playhead starts at its first frame
    // and moves on through it while it plays.
    const uint32_t selStart = g.firstVisible + 10, selEnd = selStart + 150;
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_MOTION, wxEVT_LEFT_UP}) {
        wxMouseEvent e(type);
        e.SetPosition({FrameToX(g, type == wxEVT_LEFT_DOWN ? selStart : selEnd), y});
        e.m_leftDown = type != wxEVT_LEFT_UP;
        view->Canvas()->GetEventHandler()->ProcessEvent(e);
    }
    ASSERT_EQ(view->State().SelStart(), selStart);
    ASSERT_EQ(view->State().SelEnd(), selEnd);
    session->MainFrame().Raise();
    view->Canvas()->SetFocus();
    RunFor(std::chrono::milliseconds(100));
    wxUIActionSimulator keys;
    keys.Char(WXK_F3, wxMOD_CONTROL);
    ASSERT_TRUE(RunUntil([&] { return view->State().PlayState() == kPlaySelection; }, std::chrono::seconds(5)))
        << "Ctrl+F3 did not start the selection";
    EXPECT_TRUE(RunUntil([&] { return view->State().Playhead() > selStart + 20; }, std::chrono::seconds(10)));
    keys.Char(WXK_F7, wxMOD_CONTROL);
    ASSERT_TRUE(RunUntil([&] { return view->State().PlayState() == kPlayStopped; }, std::chrono::seconds(5)));
    const uint32_t stoppedAt = view->State().Playhead();
    EXPECT_GT(stoppedAt, selStart + 20);
    EXPECT_LE(stoppedAt, selEnd);
    canvas->Update();
    RunFor(std::chrono::milliseconds(200));
    const wxImage second = ClientPicture(*canvas);
    second.SaveFile("view_playback_selection.png", wxBITMAP_TYPE_PNG);
    std::vector<int> playheadColumns;
    for (int x = kLevelColumnWidth; x < second.GetWidth(); ++x)
        if (PixelAt(second, x, 5) == playhead) playheadColumns.push_back(x);
    EXPECT_EQ(playheadColumns, std::vector<int>{FrameToX(g, stoppedAt)}) << "the old playhead column was not repainted";

    test::EndSession(session);
}

}  // namespace
}  // namespace miravel
