// The window while it measures a file's peaks in the background: the file
// is opened, the waveform chosen, and a 10 ms timer on the window's event
// loop records the longest stretch between two of its ticks until the
// worker is done (and, for comparison, over two seconds of the idle window
// before).  A stretch much longer than the timer's period is
// time the window could not answer events.  Also reports how long the
// background measuring took, as a multiple of real time.  The cache goes to
// a scratch folder, so every run decodes.
//
//   peaks_window [--runs N] FILE
//
// Needs a display for the toolkit (scripts/xvfb-display.sh or DISPLAY).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/timer.h>

#include "document/audio_document.h"
#include "editor/waveform_display.h"
#include "mainframe/editor_session.h"
#include "mainframe/main_frame.h"
#include "settings/settings_store.h"
#include "view/vortane_doc.h"
#include "view/vortane_view.h"

namespace {

using namespace miravel;
using Clock = std::chrono::steady_clock;

struct LoopFigures {
    double seconds = 0;
    double longestMs = 0;
    long ticks = 0;
};

// Runs the window's own event loop with a 10 ms timer until `done` says so
// (checked at each tick) and measures the longest time the loop took to
// come back to the timer.
template <class Done>
LoopFigures RunLoop(Done done) {
    LoopFigures f;
    wxGUIEventLoop loop;
    wxTimer timer;
    const auto start = Clock::now();
    Clock::time_point last = start;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        const auto now = Clock::now();
        f.longestMs = std::max(f.longestMs, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
        ++f.ticks;
        if (done(now - start)) loop.Exit(0);
    });
    timer.Start(10);
    loop.Run();
    timer.Stop();
    f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return f;
}

int Run(int runs, const std::string& path) {
    char scratch[] = "/tmp/peaks-window-XXXXXX";
    if (!mkdtemp(scratch)) return 1;
    for (int run = 0; run < runs; ++run) {
        const std::string cache = std::string(scratch) + "/cache" + std::to_string(run);
        setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        SettingsStore settings{kSettingsInMemory};
        auto session = std::make_unique<EditorSession>(settings);
        session->MainFrame().SetSize(1100, 500);
        session->MainFrame().Show();
        wxTheApp->Yield(true);
        CVortaneDoc* doc = session->Open(path);
        if (!doc) {
            std::fprintf(stderr, "peaks_window: %s did not open\n", path.c_str());
            return 1;
        }
        auto* view = static_cast<CVortaneView*>(doc->GetFirstView());
        // The window set up and idle, with the level bars: the loop's own
        // longest wait on this machine, over two seconds.
        for (int i = 0; i < 20 && !view->IsInitialised(); ++i) wxTheApp->Yield(true);
        const LoopFigures idle = RunLoop([](Clock::duration d) { return d > std::chrono::seconds(2); });
        // Then View > Waveform: the worker starts, the loop runs until it is done.
        view->SetDisplay(WaveformDisplay::Waveform);
        const LoopFigures busy = RunLoop([&](Clock::duration) { return view->Peaks() && view->Peaks()->Complete(); });
        const double audioSeconds = static_cast<double>(doc->Core().FrameToMs(doc->Core().GetFrameCount())) / 1000.0;
        std::printf("run %d: %u frames (%.0f s of audio) measured in the background in %.2f s (%.0fx real time); "
                    "10 ms timer: %ld ticks, longest wait %.1f ms (idle window: %.1f ms)\n",
                    run + 1, doc->Core().GetFrameCount(), audioSeconds, busy.seconds, audioSeconds / busy.seconds,
                    busy.ticks, busy.longestMs, idle.longestMs);
        session->Documents().CloseDocuments(true);
        session->MainFrame().Destroy();
        wxTheApp->ProcessIdle();
        session.reset();
    }
    std::string rm = std::string("rm -rf ") + scratch;
    return std::system(rm.c_str()) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 3;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else
            path = argv[i];
    }
    if (path.empty()) {
        std::fprintf(stderr, "usage: peaks_window [--runs N] FILE\n");
        return 2;
    }
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "peaks_window: the toolkit did not start (no display?)\n");
        return 1;
    }
    const int status = Run(runs, path);
    wxEntryCleanup();
    return status;
}
