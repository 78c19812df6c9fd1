// The splash window's picture, drawn here rather than loaded.
#include "splash_window.h"

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/splash.h>

namespace miravel {
namespace {

// kShadow is the shadow strips' thickness; the framed face takes the rest, here 356 by 146 pixels.
constexpr int kWidth = 360, kHeight = 150, kShadow = 4;

wxBitmap SplashPicture() {
    wxBitmap bitmap(kWidth, kHeight);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    // A one-pixel black frame around the picture, the shadow below and to
    // the right of it.
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(wxBrush(wxColour(0xF4, 0xF1, 0xE8)));
    dc.DrawRectangle(0, 0, kWidth - kShadow, kHeight - kShadow);
    // No outline on the shadow strips, only the dark fill.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(0x40, 0x40, 0x40)));
    // Both strips start kShadow in from the face's corner, so the top-right and bottom-left
    // corners stay white and the shadow looks offset.
    dc.DrawRectangle(kWidth - kShadow, kShadow, kShadow, kHeight - kShadow);
    dc.DrawRectangle(kShadow, kHeight - kShadow, kWidth - kShadow, kShadow);
    wxFont font(wxFontInfo(22).Bold());
    dc.SetFont(font);
    dc.SetTextForeground(wxColour(0x20, 0x30, 0x60));
    // Without an application object there is no display name, so the fixed name is drawn.
    const wxString name = wxTheApp ? wxTheApp->GetAppDisplayName() : wxString("Miravel Editor");
    const wxSize size = dc.GetTextExtent(name);
    // Centred on the face, not the whole bitmap: text 200 pixels wide starts at x = (356 - 200) /
    // 2 = 78.
    dc.DrawText(name, (kWidth - kShadow - size.x) / 2, (kHeight - kShadow - size.y) / 2);
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

}  // namespace

wxSplashScreen* ShowSplashWindow() {
    // With no timeout the splash stays until the caller destroys it, so the 0 milliseconds are
    // never used.
    auto* splash = new wxSplashScreen(SplashPicture(), wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_NO_TIMEOUT, 0, nullptr,
                                      wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                      wxBORDER_NONE | wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP);
    // Paints now, before start-up blocks the event loop.
    splash->Update();
    return splash;
}

}  // namespace miravel
