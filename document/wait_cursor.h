// Shows the wait cursor for the lifetime of the object (nothing without a
// user interface).
#pragma once

#include "resources/user_interface.h"

namespace miravel {

class WaitCursor {
public:
    explicit WaitCursor(UserInterface* ui) : ui_(ui) {
        if (ui_) ui_->BeginWaitCursor();
    }
    ~WaitCursor() {
        if (ui_) ui_->EndWaitCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    UserInterface* ui_;
};

}  // namespace miravel
