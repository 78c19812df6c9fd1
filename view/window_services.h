// What every document window of the process shares, owned by the
// application and handed to the document template: the settings store, the
// process's frame clipboard, the window's user-interface services and the
// waveform colours.  The
// documents and views reach it through their template, never through a
// global.
#pragma once

namespace miravel {

class ColourSet;
class FrameClipboard;
class SettingsStore;
class UserInterface;

struct WindowServices {
    SettingsStore& settings;
    FrameClipboard& clipboard;
    UserInterface& ui;
    ColourSet& colours;
};

}  // namespace miravel
