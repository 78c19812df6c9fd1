// Everything one run of the editor's window holds: the process's frame
// clipboard, the user-interface services, the document manager with its
// one template, and the main window.  The application makes one from its
// settings store; the GUI tests make their own, with settings in memory
// and, where they record what the user is told, a user interface of their
// own.
#pragma once

#include <memory>

#include <wx/docview.h>
#include <wx/weakref.h>

#include "document/frame_clipboard.h"
#include "playback/on_demand_output.h"
#include "settings/colour_set.h"
#include "view/vortane_doc.h"
#include "view/wx_user_interface.h"

namespace miravel {

class CMainFrame;
class SettingsStore;

class EditorSession {
public:
    // `ui`: where the documents' messages go instead of the window's
    // message boxes (null: the window's own).  The language of the texts is
    // the window's (WindowLanguage) at construction.
    explicit EditorSession(SettingsStore& settings, UserInterface* ui = nullptr);
    ~EditorSession();
    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

    CMainFrame& MainFrame() { return *frame_; }
    wxDocManager& Documents() { return *manager_; }
    VortaneDocTemplate& Template() { return *template_; }
    SettingsStore& Settings() { return settings_; }
    FrameClipboard& Clipboard() { return clipboard_; }
    UserInterface& Ui() { return ui_ ? *ui_ : wxUi_; }
    ColourSet& Colours() { return colours_; }
    WaveOutput& Sound() { return sound_; }

    // Opens `path` in a new document window and indexes its frames; null
    // when it cannot be opened (after the message the core shows).
    CVortaneDoc* Open(const wxString& path);

private:
    SettingsStore& settings_;
    FrameClipboard clipboard_;
    WxUserInterface wxUi_;
    UserInterface* ui_;
    ColourSet colours_;
    // Declared before the document manager: it outlives every document
    // that plays into it.
    OnDemandPortAudioOutput sound_;
    std::unique_ptr<wxDocManager> manager_;
    // Owned by wx as a top-level window; null once wx destroyed it.  A
    // session that goes first takes it along, because the frame routes its
    // events through the document manager.
    wxWeakRef<CMainFrame> frame_;
    VortaneDocTemplate* template_ = nullptr;  // owned by the manager
};

}  // namespace miravel
