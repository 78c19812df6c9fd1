// A window's picture from the screen.
#include "mainframe/window_picture.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "files/durable_replace.h"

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

// `path` could not be written: the system's reason, or what stands there.
Failure CannotWrite(const std::string& path, const files::DurableReplace& replace, int error) {
    const std::string why = replace.FailedStep() == files::DurableReplace::Step::Target ? "not a file"
                            : error != 0                                              ? std::strerror(error)
                                                                                      : "the system gave no reason";
    Failure failure = Fail(FailureKind::Io, "cannot write " + path + ": " + why);
    failure.error = error;
    return failure;
}

}  // namespace

Status SaveWindowPicture(wxWindow& window, const wxString& path) {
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
    if (rect.IsEmpty()) return Fail(FailureKind::Refused, "the window has no area on the screen");
    wxBitmap bitmap(rect.GetSize(), 24);
    {
        wxMemoryDC memory(bitmap);
        wxScreenDC screen;
        if (!memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y))
            return Fail(FailureKind::Device, "the screen could not be read");
    }
    // The PNG is made in memory and written here: wx's own complaint about
    // a file it cannot write would be a message box that nobody answers.
    wxInitAllImageHandlers();
    wxMemoryOutputStream png;
    {
        wxLogNull quiet;
        if (!bitmap.ConvertToImage().SaveFile(png, wxBITMAP_TYPE_PNG))
            return Fail(FailureKind::OutOfMemory, "the picture could not be made into a PNG");
    }
    const std::string target = path.utf8_string();
    files::DurableReplace replace(target, 0644);
    if (!replace.Create()) return CannotWrite(target, replace, replace.Error());
    const wxStreamBuffer& buffer = *png.GetOutputStreamBuffer();
    const char* data = static_cast<const char*>(buffer.GetBufferStart());
    size_t left = png.GetLength();
    while (left > 0) {
        const ssize_t n = ::write(replace.Descriptor(), data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            replace.Abandon();
            return CannotWrite(target, replace, error);
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    if (!replace.Commit()) return CannotWrite(target, replace, replace.Error());
    return {};
}

}  // namespace miravel
