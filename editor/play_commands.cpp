// The Play menu: six commands that start a play mode, stop, pause and loop.
// The modes themselves (the frame ranges each plays) are PlayModeState's
// (editor/play_modes.h); these objects carry the menu's rules.  Only the
// document's first view may start a play, because the document sends its
// playhead notices to its first view; stop and pause follow this window's
// own play state, so in any other window they are disabled too.
#include "editor/command_groups.h"

namespace miravel {

namespace {

constexpr CommandResult kDone{CommandOutcome::Done, false};

// Starts play mode `mode`, stopping a running or paused play first.
class StartPlayCommand final : public EditorCommand {
public:
    StartPlayCommand(int id, int mode) : EditorCommand(id), mode_(mode) {}
    bool IsEnabled(const CommandContext& c) const override { return c.window->IsFirstView(); }
    // Around the selection is ticked while either of its two ranges plays.
    bool IsChecked(const CommandContext& c) const override {
        const int state = c.window->PlayState();
        return state == mode_ || (mode_ == kPlayAroundSelection && state == kPlayAfterSelection);
    }
    CommandResult Execute(const CommandContext& c) const override {
        c.window->PlayModes().StartPlayMode(mode_);
        return kDone;
    }

private:
    int mode_;
};

class StopCommand final : public EditorCommand {
public:
    StopCommand() : EditorCommand(kCmdPlayStop) {}
    bool IsEnabled(const CommandContext& c) const override { return !c.window->IsStopped(); }
    CommandResult Execute(const CommandContext& c) const override {
        c.window->PlayModes().StopPlayback();
        return kDone;
    }
};

// Pauses a play, or resumes a paused one.
class PauseCommand final : public EditorCommand {
public:
    PauseCommand() : EditorCommand(kCmdPlayPause) {}
    bool IsEnabled(const CommandContext& c) const override { return !c.window->IsStopped(); }
    bool IsChecked(const CommandContext& c) const override { return c.window->PlayState() == kPlayPaused; }
    CommandResult Execute(const CommandContext& c) const override {
        c.window->PlayModes().TogglePause();
        return kDone;
    }
};

// Loop mode on or off; the document reads it when a play runs out.
class LoopCommand final : public EditorCommand {
public:
    LoopCommand() : EditorCommand(kCmdPlayLoop) {}
    bool IsChecked(const CommandContext& c) const override { return c.window->LoopMode(); }
    CommandResult Execute(const CommandContext& c) const override {
        c.window->PlayModes().ToggleLoop();
        return kDone;
    }
};

const StartPlayCommand kFromBeginning(kCmdPlayFromBeginning, kPlayToSelection);
const StartPlayCommand kBehindSelection(kCmdPlayBehindSelection, kPlayBehindSelection);
const StartPlayCommand kSelected(kCmdPlaySelected, kPlaySelection);
const StartPlayCommand kUnselected(kCmdPlayUnselected, kPlayAroundSelection);
const StartPlayCommand kFromPosition(kCmdPlayFromPosition, kPlayFromPlayhead);
const StartPlayCommand kComplete(kCmdPlayComplete, kPlayAll);
const StopCommand kStop;
const PauseCommand kPause;
const LoopCommand kLoop;

const EditorCommand* const kPlayCommands[] = {&kFromBeginning, &kBehindSelection, &kSelected,
                                              &kUnselected,    &kFromPosition,    &kComplete,
                                              &kStop,          &kPause,           &kLoop};

}  // namespace

std::span<const EditorCommand* const> command_groups::PlayCommands() { return kPlayCommands; }

}  // namespace miravel
