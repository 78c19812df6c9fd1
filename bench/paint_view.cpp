// What painting a waveform view costs over a long document: a full repaint
// of a 1,000-pixel-wide view over ten hours of frames at the widest zoom
// out, and one playhead step, at the widest zoom and at one frame per
// column.  Each figure comes with the number of document level reads it
// took and the columns it painted; the level words are in memory, so the
// time is the view's own (plan, bar arithmetic and the two fills per
// column into an off-screen bitmap).
//
//   paint_view [--runs N]
//
// Needs a display for the toolkit (scripts/xvfb-display.sh or DISPLAY).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/init.h>

#include "settings/colour_set.h"
#include "view/waveform_canvas.h"

namespace {

using namespace miravel;
using Clock = std::chrono::steady_clock;

constexpr int kClientWidth = kLevelColumnWidth + 1000;
constexpr int kClientHeight = 400 + kScrollBandHeight;
// Ten hours at 44.1 kHz in frames of 1152 samples.
constexpr uint32_t kFrames = 10u * 3600u * 44100u / 1152u;

struct Figure {
    double bestMs = 1e300;
    uint64_t reads = 0;
    uint32_t columns = 0;
};

template <class Paint>
Figure Measure(int runs, Paint paint) {
    Figure f;
    for (int i = 0; i < runs; ++i) {
        uint64_t reads = 0;
        const auto start = Clock::now();
        const uint32_t columns = paint(reads);
        f.bestMs = std::min(f.bestMs, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        f.reads = reads;
        f.columns = columns;
    }
    return f;
}

void Report(const char* what, const ViewGeometry& g, const Figure& f) {
    std::printf("%-34s zoom %-10g columns %5u  level reads %5llu  best %.3f ms\n", what, g.zoom, f.columns,
                static_cast<unsigned long long>(f.reads), f.bestMs);
}

int Run(int runs) {
    std::vector<uint16_t> levels(kFrames);
    for (uint32_t i = 0; i < kFrames; ++i) levels[i] = static_cast<uint16_t>(120 + (i * 37) % 120);
    levels[0] |= 0x8000;
    levels[kFrames - 1] |= 0x8000;

    ViewGeometry g = InitialViewGeometry(kClientWidth, kClientHeight);
    UpdateForFrameCount(g, kFrames);
    while (ZoomOut(g)) {
    }

    ColourSet colours;
    const WaveformBrushes brushes = WaveformBrushes::From(colours);
    ColumnStyle style{brushes, LevelRange{}, kFrames / 3, kFrames / 3 + kFrames / 10};
    wxBitmap bitmap(kClientWidth, kClientHeight);
    wxMemoryDC dc(bitmap);
    const wxRect everything(0, 0, kClientWidth, kClientHeight);

    auto fullPaint = [&](uint64_t& reads) {
        const LevelReader read = [&](uint32_t f) {
            ++reads;
            return levels[f];
        };
        return PaintFrameColumns(dc, PlanViewPaint(g), style, read, everything);
    };
    // The playhead moves by one column from the middle of the view; only
    // the invalidated rectangles are repainted, as the window does.
    auto playheadStep = [&](uint64_t& reads) {
        const LevelReader read = [&](uint32_t f) {
            ++reads;
            return levels[f];
        };
        uint32_t playhead = g.firstVisible + g.visibleFrames / 2;
        const PlayheadRepaint r = MovePlayhead(g, playhead, playhead + FramesPerColumn(g));
        // The window joins what was invalidated into one paint.
        wxRect invalid;
        for (const wxRect& rect : PlayheadRepaintRects(g, r)) invalid.Union(rect);
        const uint32_t columns = PaintFrameColumns(dc, PlanViewPaint(g), style, read, invalid);
        if (r.playheadRect) PaintPlayhead(dc, *r.playheadRect, brushes);
        return columns;
    };

    std::printf("document: %u frames (ten hours); view: %d x %d waveform pixels; %d runs\n", kFrames, g.drawW,
                g.drawH, runs);
    Report("full repaint, widest zoom out", g, Measure(runs, fullPaint));
    Report("playhead step, widest zoom out", g, Measure(runs, playheadStep));
    ZoomNormal(g);
    Report("full repaint, one frame a column", g, Measure(runs, fullPaint));
    Report("playhead step, one frame a column", g, Measure(runs, playheadStep));
    dc.SelectObject(wxNullBitmap);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 20;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "paint_view: the toolkit did not start (no display?)\n");
        return 1;
    }
    const int result = Run(runs);
    wxEntryCleanup();
    return result;
}
