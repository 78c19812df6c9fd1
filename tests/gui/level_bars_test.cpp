// The level bars of music with pauses of digital silence, as lame encodes
// it: the encoder gives a silent frame a high gain (210), but a frame that
// codes no sound is drawn as silence, a chord as a bar.  The picture is
// kept as level_bars_pauses.png in the build folder.
#include <string>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>

#include "mainframe/editor_session.h"
#include "mainframe/main_frame.h"
#include "settings/colour_set.h"
#include "settings/settings_store.h"
#include "tests/gui/gui_support.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/sound_files.h"
#include "view/vortane_doc.h"
#include "view/vortane_view.h"

namespace miravel {
namespace {

TEST(LevelBars, FramesThatCodeNoSoundAreDrawnSilent) {
    test::ScratchDir dir;
    const std::string mp3 = dir.File("pauses.mp3");
    // Chords of 1.5 s, pauses of 1 s: pause k from 1.5 + 2.5 k s on.
    ASSERT_TRUE(test::MakeMusicWithPauses(mp3, 15, 1.0));
    SettingsStore settings{kSettingsInMemory};
    auto session = std::make_unique<EditorSession>(settings);
    session->MainFrame().SetSize(1100, 420);
    session->MainFrame().Show();
    CVortaneDoc* doc = session->Open(mp3);
    ASSERT_NE(doc, nullptr);
    auto* view = static_cast<CVortaneView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    test::LetTheWindowsRun();
    const ViewGeometry& g = view->State().geometry;
    wxWindow* canvas = view->Canvas();
    canvas->Refresh();
    canvas->Update();
    test::LetTheWindowsRun();
    const wxImage shot = test::ClientPicture(*canvas);
    wxInitAllImageHandlers();
    shot.SaveFile("level_bars_pauses.png", wxBITMAP_TYPE_PNG);

    const wxColour bar = test::WxColourOf(DefaultColour(ColourRole::StreamAmplitude));
    const wxColour background = test::WxColourOf(DefaultColour(ColourRole::StreamBackground));
    const double frameSeconds = 1152.0 / 44100.0;
    const int row = g.drawH - 2;  // inside any bar
    int pausesSeen = 0;
    for (int k = 0; k < 15; ++k) {
        const auto frameAt = [&](double seconds) { return static_cast<uint32_t>(seconds / frameSeconds); };
        const uint32_t chord = frameAt(0.75 + 2.5 * k), pause = frameAt(2.0 + 2.5 * k);
        if (pause >= g.firstVisible + g.visibleFrames) break;
        ++pausesSeen;
        SCOPED_TRACE("pause " + std::to_string(k));
        // Encoded at the highest level of all: no gain says it is silent.
        EXPECT_GT(doc->Core().GetFrameDisplay(pause) & 0x7FFF, doc->Core().GetFrameDisplay(chord) & 0x7FFF);
        EXPECT_EQ(test::PixelAt(shot, FrameToX(g, chord), row), bar);
        EXPECT_EQ(test::PixelAt(shot, FrameToX(g, pause), row), background);
    }
    EXPECT_GE(pausesSeen, 5);
    test::EndSession(session);
}

}  // namespace
}  // namespace miravel
