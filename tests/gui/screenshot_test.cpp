// The editor's hidden --screenshot option, as the run command uses it: the
// real program opens an encoded file on the tests' display, saves a PNG of
// its main window once painted and exits.  The picture has the main
// window's size and holds more than one colour (the window was drawn).
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <wx/image.h>

#include "mainframe/editor_session.h"
#include "mainframe/main_frame.h"
#include "settings/settings_store.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/sound_files.h"

namespace miravel {
namespace {

using test::Describe;
using test::MakeSoundFile;
using test::RunProgram;
using test::ScratchDir;

TEST(Screenshot, TheEditorSavesItsPaintedWindowAndExits) {
    ScratchDir dir;
    const std::string mp3 = dir.File("tone.mp3"), png = dir.File("window.png");
    ASSERT_TRUE(MakeSoundFile(mp3, {"3", "sine", "220-880"}));

    // The program's settings go to the scratch folder, not the user's.
    const auto run = RunProgram({"env", "XDG_CONFIG_HOME=" + dir.Path(), MIRAVEL_EDITOR_PATH, "--screenshot", png, mp3});
    ASSERT_EQ(run.exitStatus, 0) << Describe(run);

    wxInitAllImageHandlers();
    wxImage picture;
    ASSERT_TRUE(picture.LoadFile(png, wxBITMAP_TYPE_PNG));
    // The size of the main window as the application makes it.
    SettingsStore settings{kSettingsInMemory};
    EditorSession session(settings);
    EXPECT_EQ(picture.GetSize(), session.MainFrame().GetSize());

    std::set<unsigned long> colours;
    for (int y = 0; y < picture.GetHeight(); y += 7)
        for (int x = 0; x < picture.GetWidth(); x += 7)
            colours.insert(picture.GetRed(x, y) << 16 | picture.GetGreen(x, y) << 8 | picture.GetBlue(x, y));
    EXPECT_GT(colours.size(), 3u);
}

}  // namespace
}  // namespace miravel
