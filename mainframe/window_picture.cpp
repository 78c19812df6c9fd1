// A window's picture from the screen.
#include "mainframe/window_picture.h"

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/window.h>

namespace miravel {

bool SaveWindowPicture(wxWindow& window, const wxString& path) {
    window.Raise();
    window.Refresh();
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
