/*
 * Helpers the GUI tests share for running the wx event loop, sending menu commands, closing
 * documents without save questions, and reading pixels back from windows. EndSession closes the
 * documents first, so no document is left open when the frame is destroyed.
 */
#include "tests/gui/gui_support.h"

#include <chrono>
#include <thread>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include "mainframe/editor_session.h"
#include "mainframe/main_frame.h"
#include "mainframe/translations.h"
#include "view/window_services.h"

namespace miravel::test {

void CloseDocumentsUnsaved(EditorSession& session) {
    // While this object lives, questions raised by closing are declined; it ends when the function
    // returns.
    DeclineEveryQuestion decline;
    session.Documents().CloseDocuments(true);
}

void EndSession(std::unique_ptr<EditorSession>& session) {
    CloseDocumentsUnsaved(*session);
    session->MainFrame().Destroy();
    // wx deletes destroyed top-level windows during idle processing, so the frame is gone before
    // the session that made it.
    wxTheApp->ProcessIdle();
    session.reset();
}

void LetTheWindowsRun(int rounds) {
    for (int i = 0; i < rounds; ++i) {
        wxTheApp->ProcessPendingEvents();
        // Yield(true) skips the call instead of failing when a yield is already running.
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void SendCommand(wxWindow& window, int command) {
    wxCommandEvent event(wxEVT_MENU, WxIdOfCommand(command));
    event.SetEventObject(&window);
    window.GetEventHandler()->ProcessEvent(event);
    wxTheApp->ProcessPendingEvents();
}

wxImage ClientPicture(wxWindow& window) {
    const wxSize size = window.GetClientSize();
    wxBitmap bitmap(size);
    {
        wxMemoryDC memory(bitmap);
        wxClientDC client(&window);
        memory.Blit(0, 0, size.x, size.y, &client, 0, 0);
    }
    return bitmap.ConvertToImage();
}

wxColour PixelAt(const wxImage& image, int x, int y) {
    return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

wxColour WxColourOf(ColourRef colour) { return {RedOf(colour), GreenOf(colour), BlueOf(colour)}; }

EnglishAfterwards::~EnglishAfterwards() { UseLanguage(Language::English); }

}  // namespace miravel::test
