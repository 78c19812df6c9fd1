// What the tests of the real windows share: answering No to every question
// a window asks, letting the windows run, sending a command as its menu
// item does, reading back what a window shows, and the window's language
// put back afterwards.
#pragma once

#include <memory>

#include <wx/colour.h>
#include <wx/image.h>
#include <wx/modalhook.h>
#include <wx/window.h>

#include "settings/colour_set.h"

namespace miravel {

class EditorSession;

namespace test {

// Answers No to every modal dialog for as long as it lives: closing an
// edited document asks whether to save it.
class DeclineEveryQuestion : public wxModalDialogHook {
public:
    DeclineEveryQuestion() { Register(); }
    ~DeclineEveryQuestion() override { Unregister(); }
    DeclineEveryQuestion(const DeclineEveryQuestion&) = delete;
    DeclineEveryQuestion& operator=(const DeclineEveryQuestion&) = delete;

protected:
    int Enter(wxDialog*) override { return wxID_NO; }
    void Exit(wxDialog*) override {}
};

// Closes every document of the session, changed ones without saving.
void CloseDocumentsUnsaved(EditorSession& session);

// Ends a session whose main window was shown: its documents closed
// unsaved, then the main window, which forwards its events to the
// document manager, destroyed before the session goes.
void EndSession(std::unique_ptr<EditorSession>& session);

// Lets the windows handle what is queued for them: `rounds` times the
// pending events and the display's, with a pause of 10 ms after each.
void LetTheWindowsRun(int rounds = 20);

// Sends `command` (an editor command's number or a wx id) to `window` as
// its menu item does, then handles the events that queued.
void SendCommand(wxWindow& window, int command);

// What the window's client area shows, read back from the display.
wxImage ClientPicture(wxWindow& window);

wxColour PixelAt(const wxImage& image, int x, int y);
wxColour WxColourOf(ColourRef colour);

// Puts the window's language back to English when it goes, however the
// test that changed it ends.
class EnglishAfterwards {
public:
    EnglishAfterwards() = default;
    ~EnglishAfterwards();
    EnglishAfterwards(const EnglishAfterwards&) = delete;
    EnglishAfterwards& operator=(const EnglishAfterwards&) = delete;
};

}  // namespace test
}  // namespace miravel
