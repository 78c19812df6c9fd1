// What every document window of the process shares, owned by the
// application and handed to the document template: the settings store, the
// process's frame clipboard and the window's user-interface services.  The
// documents and views reach it through their template, never through a
// global.
#pragma once

namespace miravel {

class FrameClipboard;
class SettingsStore;
class UserInterface;

struct WindowServices {
    SettingsStore& settings;
    FrameClipboard& clipboard;
    UserInterface& ui;
};

}  // namespace miravel
