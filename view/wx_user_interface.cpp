// The window's user-interface services on wxWidgets.
#include "view/wx_user_interface.h"

#include <wx/app.h>

namespace miravel {

void WxUserInterface::RunOnUiThread(std::function<void()> task) {
    if (!task) return;
    if (wxTheApp)
        wxTheApp->CallAfter([task = std::move(task)] { task(); });
    else
        task();
}

}  // namespace miravel
