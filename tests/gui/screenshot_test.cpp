// The editor's hidden --screenshot option, as the run command uses it: the
// real program opens an encoded file on the tests' display, saves a PNG of
// its main window once painted and exits.  The picture has the main
// window's size and holds more than one colour (the window was drawn).  A
// picture it cannot write ends the run with the reason.
#include <sys/stat.h>

#include <set>
#include <string>

#include <gtest/gtest.h>
#include <wx/image.h>

#include "mainframe/editor_session.h"
#include "mainframe/main_frame.h"
#include "settings/settings_store.h"
#include "tests/support/file_bytes.h"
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

// A picture the editor cannot write ends the run with status 1 and the
// reason, one line on standard error naming the file, at once: never a
// message box that nobody answers.  Nothing is left at the target.
TEST(Screenshot, AFileThatCannotBeWrittenEndsTheRunWithItsReason) {
    ScratchDir dir;
    ASSERT_EQ(mkdir(dir.File("folder.png").c_str(), 0755), 0);
    const struct {
        const char* name;
        std::string target;
        const char* reason;
    } cases[] = {
        {"missing folder", dir.File("missing/window.png"), "No such file or directory"},
        {"a folder at the target", dir.File("folder.png"), "not a file"},
        {"a file for a folder", MIRAVEL_EDITOR_PATH + std::string("/window.png"), "Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = RunProgram({"env", "XDG_CONFIG_HOME=" + dir.Path(), MIRAVEL_EDITOR_PATH, "--screenshot", c.target}, 30);
        EXPECT_FALSE(run.timedOut) << Describe(run);
        EXPECT_EQ(run.exitStatus, 1) << Describe(run);
        const std::string line = "miravel-editor: --screenshot: cannot write " + c.target + ": " + c.reason + "\n";
        EXPECT_NE(run.err.find(line), std::string::npos) << Describe(run);
    }
    // The folder made above and, if the editor wrote its settings, theirs.
    for (const std::string& name : test::FolderNames(dir.Path()))
        EXPECT_TRUE(name == "folder.png" || name == "KORVANTE") << name << " was left";
    EXPECT_TRUE(test::FolderNames(dir.File("folder.png")).empty());
}

}  // namespace
}  // namespace miravel
