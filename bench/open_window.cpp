// How long the window takes from opening a file to its first painted
// waveform: EditorSession::Open (the core opens the file and indexes every
// frame), the view's set-up, then one synchronous paint of the document
// window.  Best of N runs, the file warm in the page cache.
//
//   open_window [--runs N] FILE
//
// Needs a display for the toolkit (scripts/xvfb-display.sh or DISPLAY).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include <wx/app.h>
#include <wx/init.h>

#include "document/audio_document.h"
#include "mainframe/editor_session.h"
#include "mainframe/main_frame.h"
#include "settings/settings_store.h"
#include "view/vortane_doc.h"
#include "view/vortane_view.h"
#include "view/waveform_canvas.h"

namespace {

using namespace miravel;
using Clock = std::chrono::steady_clock;

int Run(int runs, const std::string& path) {
    SettingsStore settings{kSettingsInMemory};
    double best = 1e300;
    uint32_t frames = 0;
    for (int run = 0; run < runs; ++run) {
        auto session = std::make_unique<EditorSession>(settings);
        session->MainFrame().SetSize(1100, 500);
        session->MainFrame().Show();
        wxTheApp->Yield(true);
        const auto start = Clock::now();
        CVortaneDoc* doc = session->Open(path);
        if (!doc) {
            std::fprintf(stderr, "open_window: %s did not open\n", path.c_str());
            return 1;
        }
        auto* view = static_cast<CVortaneView*>(doc->GetFirstView());
        wxTheApp->ProcessPendingEvents();
        view->Canvas()->Refresh(false);
        view->Canvas()->Update();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        best = std::min(best, ms);
        frames = doc->Core().GetFrameCount();
        session->Documents().CloseDocuments(true);
        session->MainFrame().Destroy();
        wxTheApp->ProcessIdle();
        session.reset();
    }
    std::printf("open to first painted waveform: %u frames, best of %d: %.1f ms\n", frames, runs, best);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else
            path = argv[i];
    }
    if (path.empty()) {
        std::fprintf(stderr, "usage: open_window [--runs N] FILE\n");
        return 2;
    }
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "open_window: the toolkit did not start (no display?)\n");
        return 1;
    }
    const int result = Run(runs, path);
    wxEntryCleanup();
    return result;
}
