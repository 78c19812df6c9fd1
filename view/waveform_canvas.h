// The client area of a waveform view and how it is painted.  The canvas is
// the one wx window inside a document window: it holds the level slider
// (left column) and the frame scroll bar (bottom band) as children, paints
// the waveform area and hands every mouse, size and scroll event to its
// view.  The paint functions draw a paint plan of the editor layer
// (editor/view_geometry.h) with two solid fills per column, reading the
// document only for the columns inside the area being repainted, so that a
// playhead step costs two columns and a full repaint one level read per
// column.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/window.h>

#include "editor/level_range.h"
#include "editor/view_geometry.h"
#include "peaks/frame_peaks.h"

namespace miravel {

class ColourSet;
class CVortaneView;

// The six brushes of the waveform, from the process's colours.
struct WaveformBrushes {
    wxBrush streamBackground;
    wxBrush streamAmplitude;
    wxBrush markerBackground;
    wxBrush markerAmplitude;
    wxBrush playhead;
    wxBrush cutEdge;
    // The waveform's RMS bands: the amplitude colours, darker.
    wxBrush streamRms;
    wxBrush markerRms;

    static WaveformBrushes From(const ColourSet& colours);
};

// The level word of a document frame (bits 0-14 level, bit 15 cut edge).
using LevelReader = std::function<uint16_t(uint32_t frame)>;

// What the columns of a paint need besides the plan.
struct ColumnStyle {
    const WaveformBrushes& brushes;
    LevelRange levels;
    uint32_t selStart = 0;  // inclusive
    uint32_t selEnd = 0;
};

// Paints the plan's columns that reach into `clip` (and the empty part of
// the strip right of them): the bar from its top to the plan's height,
// the background above it.  Returns the number of columns painted.
uint32_t PaintFrameColumns(wxDC& dc, const FramePaint& plan, const ColumnStyle& style, const LevelReader& read,
                           const wxRect& clip);
// The decoded figures of the column covering document frames first ..
// last, scaled by their fade gains: the largest peak and RMS among them;
// nothing while none has been measured.
using FigureReader = std::function<std::optional<FramePeak>(uint32_t first, uint32_t last)>;

// Paints the plan's columns that reach into `clip` as the decoded
// waveform: the background, and over it the peak band with the RMS band
// inside (editor/waveform_display.h), from the figures of all the frames
// each column covers; a column whose figures have not arrived is hatched
// in the amplitude colour (not measured yet).  Returns the number of
// columns painted.
uint32_t PaintWaveColumns(wxDC& dc, const FramePaint& plan, const ColumnStyle& style, const FigureReader& read,
                          const wxRect& clip);
// Fills the playhead's column.
void PaintPlayhead(wxDC& dc, const PixelRect& rect, const WaveformBrushes& brushes);

// The window areas a playhead move invalidates: the column(s) under the
// old position and the new playhead's column.
std::vector<wxRect> PlayheadRepaintRects(const ViewGeometry& g, const PlayheadRepaint& r);

inline wxRect ToWxRect(const PixelRect& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

class WaveformCanvas : public wxWindow {
public:
    WaveformCanvas(wxWindow* parent, CVortaneView* view);

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnScroll(wxScrollEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

    CVortaneView* view_;
};

}  // namespace miravel
