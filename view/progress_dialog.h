// A document's progress window while it loads or saves: a modeless dialog
// with a bar and the elapsed and remaining time.  It has no close box, and
// a close request that still reaches it (a key while the save dispatches
// events) only hides it: the window lives as long as its owner, so every
// later load or save of the document finds it.  The arithmetic (times, the
// once-per-second refresh) is the document's ProgressWindow; this only
// shows what it is given.
#pragma once

#include <cstdint>

#include <wx/dialog.h>

class wxGauge;
class wxStaticText;

namespace miravel {

class ProgressDialog : public wxDialog {
public:
    explicit ProgressDialog(wxWindow* parent);

    // Shows the window centred on the screen with the bar at `minimum`.
    // A range beyond 32 bits is scaled down to fit the bar.
    void Begin(const wxString& caption, int64_t minimum, int64_t maximum);
    void Advance(int64_t position, const wxString& elapsed, const wxString& remaining);

    int BarValue() const;
    int BarRange() const;
    wxString ElapsedText() const;
    wxString RemainingText() const;

private:
    int ToBar(int64_t position) const;
    void OnCloseRequest(wxCloseEvent& event);

    wxGauge* bar_ = nullptr;
    wxStaticText* elapsed_ = nullptr;
    wxStaticText* remaining_ = nullptr;
    int64_t minimum_ = 0;
    int shift_ = 0;  // positions are shifted right by this many bits to fit the bar
};

}  // namespace miravel
