// The Colors menu's commands with documents open: each stores its own
// colour in the colour set and the settings, starts the dialog from the
// colour in use with the main frame as its owner, repaints every open view
// and leaves the same document window active; Cancel writes nothing.  The
// dialog is answered by a test chooser, the repaint watched by a test hook.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/docview.h>
#include <wx/image.h>

#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "mainframe/colour_commands.h"
#include "mainframe/editor_session.h"
#include "mainframe/main_frame.h"
#include "settings/colour_set.h"
#include "settings/settings_store.h"
#include "tests/gui/gui_support.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/sound_files.h"
#include "view/vortane_doc.h"
#include "view/vortane_view.h"
#include "view/waveform_canvas.h"
#include "view/window_services.h"

namespace miravel {
namespace {

using test::ClientPicture;
using test::LetTheWindowsRun;
using test::MakeSoundFile;
using test::PixelAt;
using test::ScratchDir;
using test::SendCommand;
using test::WxColourOf;

struct CommandCase {
    int id;
    ColourRole role;
    const char* key;
};
const CommandCase kCommands[] = {
    {32826, ColourRole::StreamAmplitude, "ColorStreamAmplitude"},
    {32827, ColourRole::StreamBackground, "ColorStreamBackground"},
    {32828, ColourRole::MarkerAmplitude, "ColorMarkerAmplitude"},
    {32829, ColourRole::MarkerBackground, "ColorMarkerBackground"},
    {32830, ColourRole::Tonkopf, "ColorTonkopf"},
    {32831, ColourRole::Cutedge, "ColorCutedge"},
};

// A session with the colour commands bound to a chooser that answers with
// `answer` (nothing: Cancel) and records what it was asked.
class ColourCommandsTest : public testing::Test {
protected:
    ColourCommandsTest() : session_(settings_) {
        session_.MainFrame().Show();
        BindColourCommands(
            session_.MainFrame(), session_,
            [this](wxWindow& owner, ColourRef initial) -> std::optional<ColourRef> {
                owners_.push_back(&owner);
                initials_.push_back(initial);
                return answer_;
            },
            [this](wxView& view) { ++repaints_[&view]; });
    }

    // Two short encoded files, opened in two document windows.
    void OpenTwoDocuments() {
        for (const char* name : {"a.mp3", "b.mp3"}) {
            ASSERT_TRUE(MakeSoundFile(dir_.File(name), {"0.5", "sine", "440"}));
            CVortaneDoc* doc = session_.Open(dir_.File(name));
            ASSERT_NE(doc, nullptr);
            ASSERT_NE(doc->GetFirstView(), nullptr);
            views_.push_back(doc->GetFirstView());
        }
        wxTheApp->Yield();
    }

    void Run(int id) {
        SendCommand(session_.MainFrame(), id);
        wxTheApp->Yield();
    }

    ScratchDir dir_;
    SettingsStore settings_{kSettingsInMemory};
    EditorSession session_;
    std::optional<ColourRef> answer_;
    std::vector<wxWindow*> owners_;
    std::vector<ColourRef> initials_;
    std::map<wxView*, int> repaints_;
    std::vector<wxView*> views_;
};

TEST_F(ColourCommandsTest, EachCommandStoresItsColourAndRepaintsBothWindows) {
    OpenTwoDocuments();
    // The first window active, so that the walk cannot end on the last
    // opened one by chance.
    auto* first = dynamic_cast<wxMDIChildFrame*>(views_[0]->GetFrame());
    ASSERT_NE(first, nullptr);
    first->Activate();
    wxTheApp->Yield();
    wxMDIChildFrame* active = session_.MainFrame().GetActiveChild();
    ASSERT_EQ(active, first);

    ColourRef next = MakeColourRef(0x11, 0x22, 0x33);
    for (const CommandCase& c : kCommands) {
        SCOPED_TRACE(c.key);
        const ColourSet before = session_.Colours();
        repaints_.clear();
        owners_.clear();
        initials_.clear();
        answer_ = next;
        Run(c.id);

        ASSERT_EQ(initials_.size(), 1u);
        EXPECT_EQ(initials_[0], before.Get(c.role));
        EXPECT_EQ(owners_[0], &session_.MainFrame());
        EXPECT_EQ(session_.Colours().Get(c.role), next);
        EXPECT_EQ(settings_.GetProfileInt("Settings", c.key, -1), static_cast<int32_t>(next));
        for (const CommandCase& other : kCommands) {
            if (other.role != c.role) {
                EXPECT_EQ(session_.Colours().Get(other.role), before.Get(other.role));
            }
        }
        EXPECT_EQ(repaints_, (std::map<wxView*, int>{{views_[0], 1}, {views_[1], 1}}));
        EXPECT_EQ(session_.MainFrame().GetActiveChild(), active);
        next += 0x010203;
    }

    // The dialog opens on the colour chosen last time.
    answer_ = std::nullopt;
    initials_.clear();
    Run(32830);
    ASSERT_EQ(initials_.size(), 1u);
    EXPECT_EQ(initials_[0], session_.Colours().Get(ColourRole::Tonkopf));
    EXPECT_NE(initials_[0], DefaultColour(ColourRole::Tonkopf));
}

TEST_F(ColourCommandsTest, CancelWritesNothingAndRepaintsNothing) {
    OpenTwoDocuments();
    answer_ = std::nullopt;
    for (const CommandCase& c : kCommands) {
        SCOPED_TRACE(c.key);
        Run(c.id);
        EXPECT_EQ(settings_.GetProfileInt("Settings", c.key, -1), -1);
        EXPECT_EQ(session_.Colours().Get(c.role), DefaultColour(c.role));
    }
    EXPECT_EQ(initials_.size(), std::size(kCommands));
    EXPECT_TRUE(repaints_.empty());
}

TEST_F(ColourCommandsTest, WithNoDocumentOpenTheColourIsStoredForTheNextWindow) {
    answer_ = MakeColourRef(1, 2, 3);
    Run(32831);
    EXPECT_EQ(session_.Colours().Get(ColourRole::Cutedge), MakeColourRef(1, 2, 3));
    EXPECT_EQ(settings_.GetProfileInt("Settings", "ColorCutedge", -1), 0x030201);
    EXPECT_TRUE(repaints_.empty());
}

}  // namespace
}  // namespace miravel

namespace miravel {
namespace {

// With the views' own repaint: a colour chosen once reaches the brushes of
// every open waveform view, and the active one paints with it.
TEST(ColourCommandsOnViews, AChosenColourReachesEveryOpenView) {
    ScratchDir dir;
    SettingsStore settings{kSettingsInMemory};
    EditorSession session(settings);
    session.MainFrame().SetSize(900, 420);
    session.MainFrame().Show();
    const ColourRef chosen = MakeColourRef(0x20, 0x90, 0x40);
    BindColourCommands(
        session.MainFrame(), session, [&](wxWindow&, ColourRef) -> std::optional<ColourRef> { return chosen; },
        RecreateViewBrushes);
    std::vector<CVortaneView*> views;
    for (const char* name : {"a.mp3", "b.mp3"}) {
        ASSERT_TRUE(MakeSoundFile(dir.File(name), {"0.5", "sine", "440"}));
        CVortaneDoc* doc = session.Open(dir.File(name));
        ASSERT_NE(doc, nullptr);
        views.push_back(static_cast<CVortaneView*>(doc->GetFirstView()));
    }
    LetTheWindowsRun(10);

    SendCommand(session.MainFrame(), kCmdColourStreamBackground);
    LetTheWindowsRun(10);

    const wxColour expected = WxColourOf(chosen);
    for (CVortaneView* view : views) EXPECT_EQ(view->Brushes().streamBackground.GetColour(), expected);
    // The active window (the last opened): the strip right of its frames is
    // painted in the stream background.
    wxWindow* canvas = views.back()->Canvas();
    canvas->Update();
    const wxImage shot = ClientPicture(*canvas);
    EXPECT_EQ(PixelAt(shot, shot.GetWidth() - 5, 5), expected);
    session.Documents().CloseDocuments(true);
}

}  // namespace
}  // namespace miravel
