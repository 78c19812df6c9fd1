// The waveform view's client area: painting the columns and the playhead,
// and passing the window's events to the view.
#include "view/waveform_canvas.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/scrolbar.h>

#include "editor/waveform_display.h"
#include "settings/colour_set.h"
#include "view/vortane_view.h"

namespace miravel {

namespace {

// Splits the role's colour with the colour set's helpers into red, green and blue and makes a
// solid brush of it.
wxBrush BrushFor(const ColourSet& colours, ColourRole role) {
    const ColourRef c = colours.Get(role);
    return wxBrush(wxColour(RedOf(c), GreenOf(c), BlueOf(c)), wxBRUSHSTYLE_SOLID);
}

// As BrushFor, but ChangeLightness(60) darkens the colour (values under 100 darken), giving the
// RMS bands that sit inside the lighter peak bands.
wxBrush DarkerBrushFor(const ColourSet& colours, ColourRole role) {
    const ColourRef c = colours.Get(role);
    return wxBrush(wxColour(RedOf(c), GreenOf(c), BlueOf(c)).ChangeLightness(60), wxBRUSHSTYLE_SOLID);
}

}  // namespace

// Aggregate initialisation, so the order must follow the struct's fields: the six role brushes,
// then the two darker RMS brushes made from the two amplitude colours.
WaveformBrushes WaveformBrushes::From(const ColourSet& colours) {
    return {BrushFor(colours, ColourRole::StreamBackground), BrushFor(colours, ColourRole::StreamAmplitude),
            BrushFor(colours, ColourRole::MarkerBackground), BrushFor(colours, ColourRole::MarkerAmplitude),
            BrushFor(colours, ColourRole::Tonkopf),          BrushFor(colours, ColourRole::Cutedge),
            DarkerBrushFor(colours, ColourRole::StreamAmplitude), DarkerBrushFor(colours, ColourRole::MarkerAmplitude)};
}

// Each column gets two fills: the amplitude brush (a cut edge wins over the selection) from the
// bar's top down to the plan's height, and the background above it. top is clamped at 0, so a bar
// with top -5 in a height of 100 fills rows 0 to 100 and draws no background.
uint32_t PaintFrameColumns(wxDC& dc, const FramePaint& plan, const ColumnStyle& style, const LevelReader& read,
                           const wxRect& clip) {
    const WaveformBrushes& b = style.brushes;
    const int clipRight = clip.x + clip.width;  // exclusive
    uint32_t painted = 0;
    dc.SetPen(*wxTRANSPARENT_PEN);
    plan.ForEachColumn([&](uint32_t frame, int x) {
        // A column covers x to x+columnWidth-1. With clip x 40, width 20 and columns 4 wide, a
        // column at 36 is skipped, one at 37 is painted and one at 60 is skipped.
        if (x + plan.columnWidth <= clip.x || x >= clipRight) return;
        ++painted;
        const FrameBar bar = BarFor(read(frame), style.levels, plan.height);
        // Both ends of the selection are inclusive.
        const bool selected = style.selStart <= frame && frame <= style.selEnd;
        const int top = std::max(bar.top, 0);
        dc.SetBrush(bar.cutEdge ? b.cutEdge : selected ? b.markerAmplitude : b.streamAmplitude);
        if (top < plan.height) dc.DrawRectangle(x, top, plan.columnWidth, plan.height - top);
        dc.SetBrush(selected ? b.markerBackground : b.streamBackground);
        if (top > 0) dc.DrawRectangle(x, 0, plan.columnWidth, top);
    });
    // The strip from clearFromX to rightX is cleared in full, whatever the clip, and only when the
    // plan gives a clearFromX left of rightX.
    if (plan.clearFromX && *plan.clearFromX < plan.rightX) {
        dc.SetBrush(b.streamBackground);
        dc.DrawRectangle(*plan.clearFromX, 0, plan.rightX - *plan.clearFromX, plan.height);
    }
    return painted;
}

uint32_t PaintWaveColumns(wxDC& dc, const FramePaint& plan, const ColumnStyle& style, const FigureReader& read,
                          const wxRect& clip) {
    const WaveformBrushes& b = style.brushes;
    const int clipRight = clip.x + clip.width;  // exclusive
    uint32_t painted = 0;
    dc.SetPen(*wxTRANSPARENT_PEN);
    // The check comes after the pen is set; the function returns 0, so the caller sees no columns
    // painted.
    if (plan.height <= 0) return 0;  // a window too low to hold the waveform area
    // The hatch brushes are built once per call from the amplitude colours, not once per column.
    const wxBrush streamHatch(b.streamAmplitude.GetColour(), wxBRUSHSTYLE_BDIAGONAL_HATCH);
    const wxBrush markerHatch(b.markerAmplitude.GetColour(), wxBRUSHSTYLE_BDIAGONAL_HATCH);
    plan.ForEachColumn([&](uint32_t frame, int x) {
        if (x + plan.columnWidth <= clip.x || x >= clipRight) return;
        ++painted;
        const bool selected = style.selStart <= frame && frame <= style.selEnd;
        dc.SetBrush(selected ? b.markerBackground : b.streamBackground);
        dc.DrawRectangle(x, 0, plan.columnWidth, plan.height);
        // The reader gets the column's first frame and ColumnLastFrame, so a zoomed-out column
        // takes its figures from every frame it covers.
        const std::optional<FramePeak> figures = read(frame, ColumnLastFrame(plan, frame));
        if (!figures) {
            // Not measured yet: hatched, so it reads as waiting, not as the
            // end of the file.
            dc.SetBrush(selected ? markerHatch : streamHatch);
            dc.DrawRectangle(x, 0, plan.columnWidth, plan.height);
            return;
        }
        const WaveColumn w = WaveColumnFor(*figures, plan.height);
        dc.SetBrush(selected ? b.markerAmplitude : b.streamAmplitude);
        // Each band is drawn only when it has height. The RMS band is drawn after the peak band,
        // so it lies on top of it.
        if (w.peakBottom > w.peakTop) dc.DrawRectangle(x, w.peakTop, plan.columnWidth, w.peakBottom - w.peakTop);
        dc.SetBrush(selected ? b.markerRms : b.streamRms);
        if (w.rmsBottom > w.rmsTop) dc.DrawRectangle(x, w.rmsTop, plan.columnWidth, w.rmsBottom - w.rmsTop);
    });
    if (plan.clearFromX && *plan.clearFromX < plan.rightX) {
        dc.SetBrush(b.streamBackground);
        dc.DrawRectangle(*plan.clearFromX, 0, plan.rightX - *plan.clearFromX, plan.height);
    }
    return painted;
}

void PaintPlayhead(wxDC& dc, const PixelRect& rect, const WaveformBrushes& brushes) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(brushes.playhead);
    dc.DrawRectangle(ToWxRect(rect));
}

// Gives up to two rectangles, or none when neither part is set. The first runs from the left of
// the first old frame's column to the right edge of the last one, over the full drawH. For
// example, with columns 2 wide and frames at x 10 and 14, it is x 10, width 6.
std::vector<wxRect> PlayheadRepaintRects(const ViewGeometry& g, const PlayheadRepaint& r) {
    std::vector<wxRect> rects;
    if (r.redrawFrames) {
        const int left = FrameToX(g, r.redrawFrames->first);
        const int right = FrameToX(g, r.redrawFrames->second) + ColumnWidth(g);
        rects.emplace_back(left, 0, right - left, g.drawH);
    }
    if (r.playheadRect) rects.push_back(ToWxRect(*r.playheadRect));
    return rects;
}

// The canvas starts at the parent's client size; wxBG_STYLE_PAINT needs the wxPaintDC used in
// OnPaint.
WaveformCanvas::WaveformCanvas(wxWindow* parent, CVortaneView* view)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, parent->GetClientSize(), wxFULL_REPAINT_ON_RESIZE),
      view_(view) {
    // Every pixel of the waveform area is painted by the columns and the
    // cleared rest of the strip; nothing needs erasing first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &WaveformCanvas::OnPaint, this);
    for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_MOTION})
        Bind(type, &WaveformCanvas::OnMouse, this);
    // Wheel events go to the view without Skip, so wx does no further handling of them.
    Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& event) { view_->OnCanvasWheel(event); });
    Bind(wxEVT_SIZE, &WaveformCanvas::OnSize, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &WaveformCanvas::OnCaptureLost, this);
    for (auto type : {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
                      wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK,
                      wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED})
        Bind(type, &WaveformCanvas::OnScroll, this);
}

// The update region's bounding box is the clip. When two separate areas are invalidated, the
// columns between them are repainted as well.
void WaveformCanvas::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    view_->PaintClientArea(dc, GetUpdateRegion().GetBox());
}

void WaveformCanvas::OnMouse(wxMouseEvent& event) {
    // Skip lets wx go on with its own handling of the event as well as the view's.
    event.Skip();
    view_->OnCanvasMouse(event);
}

void WaveformCanvas::OnSize(wxSizeEvent& event) {
    // The view is given the client size read back from the window, not the size carried by the
    // event.
    event.Skip();
    const wxSize size = GetClientSize();
    view_->OnCanvasSize(size.x, size.y);
}

// Maps the wx scroll event types to ScrollCode. wxEVT_SCROLL_CHANGED and any unlisted type become
// EndScroll. The bar's position is passed with every code.
void WaveformCanvas::OnScroll(wxScrollEvent& event) {
    const wxEventType t = event.GetEventType();
    ScrollCode code = ScrollCode::EndScroll;
    if (t == wxEVT_SCROLL_LINEUP) code = ScrollCode::LineLeft;
    else if (t == wxEVT_SCROLL_LINEDOWN) code = ScrollCode::LineRight;
    else if (t == wxEVT_SCROLL_PAGEUP) code = ScrollCode::PageLeft;
    else if (t == wxEVT_SCROLL_PAGEDOWN) code = ScrollCode::PageRight;
    else if (t == wxEVT_SCROLL_THUMBTRACK) code = ScrollCode::ThumbTrack;
    else if (t == wxEVT_SCROLL_THUMBRELEASE) code = ScrollCode::ThumbPosition;
    else if (t == wxEVT_SCROLL_TOP) code = ScrollCode::LeftEnd;
    else if (t == wxEVT_SCROLL_BOTTOM) code = ScrollCode::RightEnd;
    view_->OnScrollBar(code, event.GetPosition());
}

// wx expects this event to be handled while a window holds the mouse capture; the view decides
// what to end.
void WaveformCanvas::OnCaptureLost(wxMouseCaptureLostEvent&) { view_->OnCaptureLost(); }

}  // namespace miravel
