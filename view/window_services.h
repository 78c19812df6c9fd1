// What every document window of the process shares, owned by the
// application and handed to the document template: the settings store, the
// process's frame clipboard, the window's user-interface services, the
// waveform colours, the sound output every document plays into and the
// bars that show the active window's facts (null: no bars).  The
// documents and views reach it through their template, never through a
// global.
#pragma once

namespace miravel {

class ColourSet;
class FrameClipboard;
class SettingsStore;
class StatusReadout;
class UserInterface;
class WaveOutput;

struct WindowServices {
    SettingsStore& settings;
    FrameClipboard& clipboard;
    UserInterface& ui;
    ColourSet& colours;
    WaveOutput& sound;
    StatusReadout* readout;
};

}  // namespace miravel

namespace miravel {

// The wx id of an editor command.  wx takes menu item and accelerator ids
// only below 0x7FFF, and most command numbers (editor/command_ids.h) lie
// above it: those are moved down by a fixed distance into a range that no
// wx standard id uses (4101..4159 and 28960..30735 for the numbers in
// use).  Menus, accelerators, tool buttons and event handlers all go
// through this.
inline constexpr int kWxIdDistance = 0x7000;
constexpr int WxIdOfCommand(int command) { return command >= 0x7FFF ? command - kWxIdDistance : command; }
// The command number behind a wx id of an editor command.
constexpr int CommandOfWxId(int wxId) {
    return wxId + kWxIdDistance >= 0x7FFF && wxId < 0x7FFF ? wxId + kWxIdDistance : wxId;
}

}  // namespace miravel
