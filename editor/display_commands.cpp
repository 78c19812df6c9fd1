// View > Level bars and Waveform: the window draws its frames as level
// bars or as the decoded waveform.  The choice is the window's state, ticked
// on the item that made it; the window shows it and keeps it for the next
// window it opens (CommandInput::ShowDisplay).
#include "editor/command_groups.h"

namespace miravel {

namespace {

class DisplayCommand final : public EditorCommand {
public:
    DisplayCommand(int id, WaveformDisplay display) : EditorCommand(id), display_(display) {}
    bool IsChecked(const CommandContext& c) const override { return c.window->Display() == display_; }
    CommandResult Execute(const CommandContext& c) const override {
        c.window->SetDisplay(display_);
        c.input.ShowDisplay(display_);
        return {CommandOutcome::Done, false};
    }

private:
    WaveformDisplay display_;
};

const DisplayCommand kLevelBars(kCmdShowLevelBars, WaveformDisplay::LevelBars);
const DisplayCommand kWaveform(kCmdShowWaveform, WaveformDisplay::Waveform);

const EditorCommand* const kDisplayCommands[] = {&kLevelBars, &kWaveform};

}  // namespace

std::span<const EditorCommand* const> command_groups::DisplayCommands() { return kDisplayCommands; }

}  // namespace miravel
