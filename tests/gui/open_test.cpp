// The editor's window opens a file made by a real encoder: a document
// window appears with a view, and the document holds the file's frames.
#include <gtest/gtest.h>
#include <wx/app.h>

#include "document/audio_document.h"
#include "mainframe/editor_session.h"
#include "mainframe/main_frame.h"
#include "settings/settings_store.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/sound_files.h"
#include "view/vortane_doc.h"

namespace miravel {
namespace {

using test::MakeSoundFile;
using test::ScratchDir;

TEST(GuiOpen, OpensAnEncodedFileIntoAWindow) {
    ScratchDir dir;
    const std::string mp3 = dir.File("tone.mp3");
    ASSERT_TRUE(MakeSoundFile(mp3, {"2", "sine", "440"}));

    SettingsStore settings{kSettingsInMemory};
    EditorSession session(settings);
    session.MainFrame().Show();
    CVortaneDoc* doc = session.Open(mp3);
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->GetFirstView(), nullptr);
    EXPECT_NE(doc->GetFirstView()->GetFrame(), nullptr);
    wxTheApp->Yield();
    static_cast<void>(doc->Core().Scan());  // the window has scanned already
    // 2 s at 44.1 kHz in frames of 1152 samples, plus the encoder's info frame.
    EXPECT_GE(doc->Core().GetFrameCount(), 76u);
}

}  // namespace
}  // namespace miravel
