// The play modes on a document of 1000 frames: which frame ranges each mode
// plays, where the playhead jumps, loop, pause, replay after a new
// selection, and which commands are enabled and checked.  The Play
// commands run as a window runs them (RunCommand); the engine's notices
// wait in the user interface's queue of tasks for the user-interface thread
// and reach the window's PlayModeState when the test runs them on its own
// thread, as a GUI runs them on its own.
#include <gtest/gtest.h>

#include "document/frame_clipboard.h"
#include "editor/commands.h"
#include "editor/editor_window_state.h"
#include "editor/play_modes.h"
#include "tests/playback/playback_fixture.h"

namespace miravel::playtest {
namespace {

using test::QueuedUserInterface;
using test::RecordingUserInterface;

class PlayModesTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string path = ToneFile44k();
        ASSERT_FALSE(path.empty());
        doc_ = std::make_unique<PlayDocument>(ui_, &output_);
        ASSERT_TRUE(doc_->Load(path));
        doc_->CropFrames(0, 999);
        ASSERT_EQ(doc_->GetFrameCount(), 1000u);
        window_ = std::make_unique<EditorWindowState>(doc_.get());
        state_ = &window_->PlayModes();
        view_ = std::make_unique<PlayModeNotices>(state_);
        doc_->SetPlaybackView(view_.get());
        state_->onPlayheadMoved = [this](uint32_t f) { moves_.push_back(f); };
    }
    void TearDown() override { doc_.reset(); }

    CommandContext Context() { return {*doc_, *window_, clipboard_, ui_}; }
    CommandResult Run(int id) { return RunCommand(id, Context()); }
    bool Checked(int id) { return FindCommand(id)->IsChecked(Context()); }

    // Runs the engine's notices until the play has ended and every buffer
    // is back.
    bool RunUntilStopped(std::chrono::milliseconds timeout = 20s) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < until) {
            ui_.WaitForTask(5ms);
            ui_.Pump();
            if (state_->PlayState() == kPlayStopped && !doc_->IsPlaying() && doc_->BuffersInExistence() == 1 &&
                output_.OpenDevices() == 0) {
                ui_.Pump();
                return true;
            }
        }
        return false;
    }
    // The frames the engine was asked for after the first range.
    std::vector<std::pair<long, long>> LaterRanges() {
        std::vector<std::pair<long, long>> frames;
        for (const PlayRange& r : doc_->Ranges()) frames.push_back(doc_->FramesOf(r));
        return frames;
    }
    // Playhead jumps: (moves before the jump, frame jumped to), leaving out
    // the move to the start of the play.
    std::vector<std::pair<size_t, uint32_t>> Jumps() const {
        std::vector<std::pair<size_t, uint32_t>> jumps;
        for (size_t i = 1; i < moves_.size(); ++i)
            if (moves_[i] != moves_[i - 1] + 1) jumps.push_back({i, moves_[i]});
        return jumps;
    }

    QueuedUserInterface ui_;
    VirtualWaveOutput output_;
    std::unique_ptr<PlayDocument> doc_;
    FrameClipboard clipboard_;
    std::unique_ptr<EditorWindowState> window_;
    PlayModeState* state_ = nullptr;
    std::unique_ptr<PlayModeNotices> view_;
    std::vector<uint32_t> moves_;
};

TEST_F(PlayModesTest, EachModePlaysItsRanges) {
    struct Case {
        int command;
        uint32_t selStart, selEnd;
        uint32_t playStart;                            // where the play (and the playhead) starts
        std::vector<std::pair<long, long>> later;      // ranges after the first, as frames
        size_t buffers;
    };
    const std::vector<Case> cases = {
        // Around the selection: 200 frames before it up to its first frame,
        // then from its last frame 200 on.
        {kCmdPlayUnselected, 300, 400, 100, {{400, 600}}, 201 + 201},
        {kCmdPlayUnselected, 150, 160, 0, {{160, 360}}, 151 + 201},
        {kCmdPlayUnselected, 800, 949, 600, {{949, 999}}, 201 + 51},
        {kCmdPlayFromBeginning, 250, 260, 0, {}, 251},
        {kCmdPlayFromBeginning, 0, 10, 0, {}, 1},  // one frame, and it is heard
        {kCmdPlayBehindSelection, 250, 260, 260, {}, 740},
        {kCmdPlaySelected, 250, 260, 250, {}, 11},
        {kCmdPlayComplete, 250, 260, 0, {}, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.command << " " << c.selStart << ".." << c.selEnd);
        const size_t before = output_.BuffersPlayed();
        const size_t rangesBefore = doc_->Ranges().size();
        moves_.clear();
        state_->SetSelection(c.selStart, c.selEnd);
        ASSERT_EQ(Run(c.command).outcome, CommandOutcome::Done);
        EXPECT_EQ(state_->PlayStart(), c.playStart);
        ASSERT_FALSE(moves_.empty());
        EXPECT_EQ(moves_.front(), c.playStart);
        ASSERT_TRUE(RunUntilStopped());
        EXPECT_EQ(output_.BuffersPlayed() - before, c.buffers);
        auto later = LaterRanges();
        later.erase(later.begin(), later.begin() + long(rangesBefore));
        EXPECT_EQ(later, c.later);
    }
}

TEST_F(PlayModesTest, AroundTheSelectionThePlayheadJumpsToItsEnd) {
    state_->SetSelection(300, 400);
    Run(kCmdPlayUnselected);
    EXPECT_EQ(state_->PlayState(), kPlayAroundSelection);
    EXPECT_TRUE(Checked(kCmdPlayUnselected));
    ASSERT_TRUE(RunUntilStopped());
    // Moves 1..200 advance from 100 to 300; the 201st buffer jumps to 400.
    const auto jumps = Jumps();
    ASSERT_GE(jumps.size(), 1u);
    EXPECT_EQ(jumps[0], (std::pair<size_t, uint32_t>{201, 400}));
    EXPECT_EQ(state_->LastPlayMode(), kPlayStopped);
}

TEST_F(PlayModesTest, LoopRepeatsTheWholeDocumentUntilStop) {
    output_.SetSpeed(40.0);
    Run(kCmdPlayLoop);
    Run(kCmdPlayComplete);
    EXPECT_EQ(state_->PlayState(), kPlayAll);
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (output_.BuffersPlayed() < 2300 && std::chrono::steady_clock::now() < until) {
        ui_.WaitForTask(5ms);
        ui_.Pump();
    }
    Run(kCmdPlayStop);
    EXPECT_EQ(state_->PlayState(), kPlayStopped);
    ASSERT_TRUE(RunUntilStopped());
    const auto jumps = Jumps();
    ASSERT_GE(jumps.size(), 2u);
    EXPECT_EQ(jumps[0], (std::pair<size_t, uint32_t>{1000, 0}));
    EXPECT_EQ(jumps[1], (std::pair<size_t, uint32_t>{2000, 0}));
}

TEST_F(PlayModesTest, PauseTogglesAndAPlayCommandStopsAPausedPlay) {
    Run(kCmdPlayPause);  // stopped: nothing
    EXPECT_EQ(state_->PlayState(), kPlayStopped);

    output_.SetManual(true);
    state_->SetSelection(100, 600);
    Run(kCmdPlaySelected);
    output_.PlayBuffers(2);
    Run(kCmdPlayPause);
    EXPECT_EQ(state_->PlayState(), kPlayPaused);
    EXPECT_EQ(state_->PausedState(), kPlaySelection);
    EXPECT_TRUE(Checked(kCmdPlayPause));
    EXPECT_EQ(output_.PlayBuffers(3), 0u);
    Run(kCmdPlayPause);
    EXPECT_EQ(state_->PlayState(), kPlaySelection);
    EXPECT_EQ(output_.PlayBuffers(3), 3u);
    ASSERT_TRUE(output_.WaitFor([&] { return output_.BuffersQueued() == size_t(kBuffersAhead); }, 5s));

    Run(kCmdPlayPause);
    Run(kCmdPlayComplete);  // stops the paused play first
    EXPECT_EQ(state_->PlayState(), kPlayAll);
    EXPECT_EQ(output_.Sessions().at(0).discarded, size_t(kBuffersAhead));
    Run(kCmdPlayStop);
    output_.SetManual(false);
    ASSERT_TRUE(RunUntilStopped());
}

TEST_F(PlayModesTest, WithLoopOnANewSelectionRestartsTheSelectedPlay) {
    output_.SetSpeed(1.0);
    Run(kCmdPlayLoop);
    state_->SetSelection(100, 300);
    Run(kCmdPlaySelected);
    EXPECT_EQ(state_->Playhead(), 100u);
    state_->SetSelection(500, 700);  // the mouse selected anew
    state_->ReplayLastMode();
    EXPECT_EQ(state_->PlayState(), kPlaySelection);
    EXPECT_EQ(state_->PlayStart(), 500u);
    EXPECT_EQ(state_->Playhead(), 500u);

    // Playing everything: a new selection changes nothing.
    Run(kCmdPlayComplete);
    state_->SetSelection(800, 900);
    const uint32_t playhead = state_->Playhead();
    state_->ReplayLastMode();
    EXPECT_EQ(state_->PlayState(), kPlayAll);
    EXPECT_EQ(state_->Playhead(), playhead);
    Run(kCmdPlayStop);
    output_.SetSpeed(0.0);
    ASSERT_TRUE(RunUntilStopped());
}

TEST_F(PlayModesTest, OnlyTheFirstViewMayStartAPlay) {
    EditorWindowState second(doc_.get(), false);
    const CommandContext secondContext{*doc_, second, clipboard_, ui_};
    const int starts[] = {kCmdPlayFromBeginning, kCmdPlayBehindSelection, kCmdPlaySelected,
                          kCmdPlayUnselected,    kCmdPlayFromPosition,    kCmdPlayComplete};
    for (int id : starts) {
        EXPECT_TRUE(FindCommand(id)->IsEnabled(Context())) << id;
        EXPECT_FALSE(FindCommand(id)->IsEnabled(secondContext)) << id;
        EXPECT_EQ(RunCommand(id, secondContext).outcome, CommandOutcome::NotEnabled) << id;
    }
    EXPECT_TRUE(output_.OpenAttempts().empty()) << "the second window started a play";
    EXPECT_FALSE(FindCommand(kCmdPlayStop)->IsEnabled(Context()));
    EXPECT_FALSE(FindCommand(kCmdPlayPause)->IsEnabled(Context()));
    EXPECT_TRUE(FindCommand(kCmdPlayLoop)->IsEnabled(secondContext));
    Run(kCmdPlayLoop);
    EXPECT_TRUE(Checked(kCmdPlayLoop));
}

TEST(PlayModesEmpty, ADocumentWithoutFramesStartsNothing) {
    RecordingUserInterface ui;
    VirtualWaveOutput output;
    PlayDocument doc(ui, &output);
    FrameClipboard clipboard;
    EditorWindowState window(&doc);
    const CommandContext context{doc, window, clipboard, ui};
    EXPECT_TRUE(FindCommand(kCmdPlayComplete)->IsEnabled(context));
    RunCommand(kCmdPlayComplete, context);
    EXPECT_EQ(window.PlayState(), kPlayStopped);
    EXPECT_TRUE(output.OpenAttempts().empty());
}

}  // namespace
}  // namespace miravel::playtest
