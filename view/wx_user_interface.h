// The window's user-interface services: what the core asks of the user,
// with wxWidgets (message boxes with the string table's texts, OK/Cancel,
// the wait cursor, the progress windows, dispatching pending events and
// running tasks on the user-interface thread).
#pragma once

#include "resources/user_interface.h"

namespace miravel {

class WxUserInterface : public SilentUserInterface {
public:
    // Any thread: queued to the application's event loop.
    void RunOnUiThread(std::function<void()> task) override;
};

}  // namespace miravel
