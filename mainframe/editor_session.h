// Everything one run of the editor's window holds: the process's frame
// clipboard, the user-interface services, the document manager with its
// one template, and the main window.  The application makes one from its
// settings store; the GUI tests make their own, with settings in memory.
#pragma once

#include <memory>

#include <wx/docview.h>

#include "document/frame_clipboard.h"
#include "settings/colour_set.h"
#include "view/wx_user_interface.h"

namespace miravel {

class CMainFrame;
class CVortaneDoc;
class SettingsStore;

class EditorSession {
public:
    explicit EditorSession(SettingsStore& settings);
    ~EditorSession();
    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

    CMainFrame& MainFrame() { return *frame_; }
    wxDocManager& Documents() { return *manager_; }
    SettingsStore& Settings() { return settings_; }
    FrameClipboard& Clipboard() { return clipboard_; }
    UserInterface& Ui() { return ui_; }
    ColourSet& Colours() { return colours_; }

    // Opens `path` in a new document window; null when it cannot be opened
    // (after the message the core shows).
    CVortaneDoc* Open(const wxString& path);

private:
    SettingsStore& settings_;
    FrameClipboard clipboard_;
    WxUserInterface ui_;
    ColourSet colours_;
    std::unique_ptr<wxDocManager> manager_;
    CMainFrame* frame_ = nullptr;  // owned by wx: destroyed as a top-level window
};

}  // namespace miravel
