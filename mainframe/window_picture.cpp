// A window's picture from the screen.
#include "mainframe/window_picture.h"

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/utils.h>
#include <wx/window.h>

namespace miravel {

namespace {

// Notes the first paint of the window it watches.
struct PaintWatch : wxEvtHandler {
    bool painted = false;
    void OnPaint(wxPaintEvent& event) {
        painted = true;
        event.Skip();
    }
};

}  // namespace

bool SaveWindowPicture(wxWindow& window, const wxString& path) {
    // A window just shown reaches the screen with later turns of the
    // toolkit's loop: repaint it and run the loop until it has painted
    // (at most 2 s), then once more for its children.
    PaintWatch watch;
    window.Bind(wxEVT_PAINT, &PaintWatch::OnPaint, &watch);
    window.Raise();
    window.Refresh();
    for (int i = 0; i < 400 && !watch.painted; ++i) {
        window.Update();
        wxTheApp->Yield(true);
        if (!watch.painted) wxMilliSleep(5);
    }
    window.Unbind(wxEVT_PAINT, &PaintWatch::OnPaint, &watch);
    window.Update();
    wxTheApp->Yield(true);
    const wxRect rect = window.GetScreenRect();
    if (rect.IsEmpty()) return false;
    wxBitmap bitmap(rect.GetSize(), 24);
    {
        wxMemoryDC memory(bitmap);
        wxScreenDC screen;
        if (!memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y)) return false;
    }
    wxInitAllImageHandlers();
    const wxString part = path + ".part";
    if (!bitmap.ConvertToImage().SaveFile(part, wxBITMAP_TYPE_PNG)) {
        wxRemoveFile(part);
        return false;
    }
    return wxRenameFile(part, path, true);
}

}  // namespace miravel
