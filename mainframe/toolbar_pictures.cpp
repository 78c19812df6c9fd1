// Tool button pictures drawn with wx's vector drawing into images with an
// alpha channel, so the toolbar's own background shows around each glyph.
#include "mainframe/toolbar_pictures.h"

#include <cmath>
#include <functional>
#include <memory>

#include <wx/brush.h>
#include <wx/defs.h>
#include <wx/font.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/pen.h>

#include "editor/commands.h"
#include "editor/play_modes.h"

namespace miravel {

namespace {

// Draws one glyph; `ink` is the colour of its lines and fills.
using Painter = std::function<void(wxGraphicsContext&, double w, double h)>;

// Each picture starts as a fully transparent image. The context draws into it and is destroyed at
// the end of the inner block, which is when wx writes the drawing back into the wxImage, so the
// bitmap must be built only after that block.
wxBitmap Draw(const wxSize& size, const wxColour& ink, const Painter& paint) {
    wxImage image(size);
    image.InitAlpha();
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) image.SetAlpha(x, y, 0);
    {
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
        gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
        gc->SetPen(wxPen(ink, 1));
        gc->SetBrush(wxBrush(ink));
        // Every glyph starts with a 1 px pen and a solid brush, both in `ink`. A glyph that
        // changes them changes only this context, which is new for each picture.
        paint(*gc, size.x, size.y);
    }
    return wxBitmap(image);
}

// A filled isosceles triangle in the box (x, y, w, h). When pointsRight is true its apex is at the
// middle of the right side; otherwise it is at the middle of the left side. For example,
// Triangle(gc, 6, 8, 10, 11) has corners at (6, 8), (16, 13.5) and (6, 19).
void Triangle(wxGraphicsContext& gc, double x, double y, double w, double h, bool pointsRight = true) {
    wxGraphicsPath p = gc.CreatePath();
    if (pointsRight) {
        p.MoveToPoint(x, y);
        p.AddLineToPoint(x + w, y + h / 2);
        p.AddLineToPoint(x, y + h);
    } else {
        p.MoveToPoint(x + w, y);
        p.AddLineToPoint(x, y + h / 2);
        p.AddLineToPoint(x + w, y + h);
    }
    p.CloseSubpath();
    gc.FillPath(p);
}

void VerticalArrow(wxGraphicsContext& gc, double cx, double top, double bottom, bool up) {
    gc.StrokeLine(cx, top, cx, bottom);
    // `back` places the head's base 4 px behind the tip, below it for an up arrow and above it for
    // a down arrow. The head is 8 px wide.
    const double tip = up ? top : bottom, back = up ? 4 : -4;
    wxGraphicsPath p = gc.CreatePath();
    p.MoveToPoint(cx - 4, tip + back);
    p.AddLineToPoint(cx, tip);
    p.AddLineToPoint(cx + 4, tip + back);
    p.CloseSubpath();
    gc.FillPath(p);
}

// A fade curve from (x0, bottom) to (x1, top): f maps 0..1 onto 0..1.
void Curve(wxGraphicsContext& gc, double x0, double x1, double top, double bottom,
           const std::function<double(double)>& f) {
    wxGraphicsPath p = gc.CreatePath();
    p.MoveToPoint(x0, bottom);
    // Twenty straight segments, with t = i / 20 and y = bottom - (bottom - top) * f(t), so f = 0
    // lies on the bottom and f = 1 on the top. For the fade-in line in a 27-high picture (top 4,
    // bottom 23), t = 0.5 gives the point (14, 13.5).
    for (int i = 1; i <= 20; ++i) {
        const double t = i / 20.0;
        p.AddLineToPoint(x0 + (x1 - x0) * t, bottom - (bottom - top) * f(t));
    }
    gc.StrokePath(p);
}

void Label(wxGraphicsContext& gc, const wxString& text, const wxColour& ink, double x, double y, int points) {
    gc.SetFont(wxFont(wxFontInfo(points).Family(wxFONTFAMILY_SWISS).Bold()), ink);
    gc.DrawText(text, x, y);
}

// A word beside a fade bar glyph, from `x` to the picture's right edge
// less a pixel: a word too long for it at 8 points is drawn smaller (down
// to 6), and lower by half the height it lost, so it stays on the glyph's
// middle.
void Word(wxGraphicsContext& gc, const wxString& text, const wxColour& ink, double x, double w) {
    // The font shrinks one point per pass and stops at the first size that fits, or at 6 points
    // even if the word still overflows. On the fade bar, w = 63 and x = 30, so the word fits when
    // it is at most 32 px wide.
    int points = 8;
    double width = 0, height = 0, heightAt8 = 0;
    for (;; --points) {
        gc.SetFont(wxFont(wxFontInfo(points).Family(wxFONTFAMILY_SWISS).Bold()), ink);
        gc.GetTextExtent(text, &width, &height);
        if (points == 8) heightAt8 = height;
        if (x + width <= w - 1 || points == 6) break;
    }
    // Text that shrank from 8 to 6 points and lost 2 px of height is drawn at y = 8 instead of 7.
    gc.DrawText(text, x, 7 + (heightAt8 - height) / 2);
}

// The English words of the fade bar's pictures; the catalogs translate
// them in their own context, apart from the menu items of the same words.
struct PictureWordText {
    int command;
    const char* word;
};
constexpr const char* kPictureWordContext = "fade bar picture";
// wxTRANSLATE only marks these words for the catalog extractor. PictureWord translates them at run
// time in kPictureWordContext.
constexpr PictureWordText kPictureWords[] = {
    {kCmdFadeIn, wxTRANSLATE("in")},       {kCmdFadeOut, wxTRANSLATE("out")},
    {kCmdFadeAuto, wxTRANSLATE("auto")},   {kCmdFadeDelete, wxTRANSLATE("del")},
    {kCmdLevelDown, wxTRANSLATE("down")}, {kCmdLevelUp, wxTRANSLATE("up")},
};

// The glyph of `command` in a box of w x h.
Painter GlyphOf(int command, const wxColour& ink) {
    // Play and zoom buttons are 19 x 27: the glyph sits in the middle band.
    const double m = 8;  // top of the glyph band in a 27 high picture
    // Each lambda captures `command`, `ink` and `m` by value, because the Painter is called after
    // GlyphOf has returned. The width and height parameters are used only by glyphs that scale to
    // their picture.
    switch (command) {
        // The glyphs here are 11 px high, from y = 8 to 19, which leaves 8 px above and 8 px below
        // in a 27-high picture.
        case kCmdPlayFromBeginning:
            return [=](wxGraphicsContext& gc, double, double) {
                gc.DrawRectangle(2, m, 2, 11);
                Triangle(gc, 6, m, 10, 11);
            };
        case kCmdPlayBehindSelection:
            return [=](wxGraphicsContext& gc, double, double) {
                gc.StrokeLine(2, m, 5, m);
                gc.StrokeLine(5, m, 5, m + 11);
                gc.StrokeLine(2, m + 11, 5, m + 11);
                Triangle(gc, 8, m, 9, 11);
            };
        case kCmdPlaySelected:
            return [=](wxGraphicsContext& gc, double, double) {
                gc.StrokeLine(2, m, 2, m + 11);
                gc.StrokeLine(17, m, 17, m + 11);
                Triangle(gc, 5, m + 1, 9, 9);
            };
        case kCmdPlayUnselected:
            return [=](wxGraphicsContext& gc, double, double) {
                Triangle(gc, 1, m + 2, 6, 7);
                gc.StrokeLine(9, m, 9, m + 11);
                gc.StrokeLine(11, m, 11, m + 11);
                Triangle(gc, 12, m + 2, 6, 7);
            };
        case kCmdPlayFromPosition:
            return [=](wxGraphicsContext& gc, double, double) {
                gc.StrokeLine(4, m - 3, 4, m + 14);
                Triangle(gc, 7, m, 10, 11);
            };
        case kCmdPlayComplete:
            return [=](wxGraphicsContext& gc, double, double) {
                Triangle(gc, 1, m, 8, 11);
                Triangle(gc, 9, m, 8, 11);
            };
        case kCmdPlayStop:
            return [=](wxGraphicsContext& gc, double, double) { gc.DrawRectangle(4, m, 11, 11); };
        case kCmdPlayPause:
            return [=](wxGraphicsContext& gc, double, double) {
                gc.DrawRectangle(4, m, 4, 11);
                gc.DrawRectangle(11, m, 4, 11);
            };
        case kCmdPlayLoop:
            return [=](wxGraphicsContext& gc, double, double) {
                wxGraphicsPath p = gc.CreatePath();
                // An open ring of radius 6 with a 0.3 radian gap on each side of angle 0. The
                // small triangle sits near the gap as the arrowhead.
                p.AddArc(9.5, m + 5.5, 6, 0.3, 2 * M_PI - 0.3, true);
                gc.StrokePath(p);
                Triangle(gc, 13, m - 2, 5, 6);
            };
        case kCmdZoomIn:
        case kCmdZoomOut:
        case kCmdZoomNormal:
            // A ring drawn with a 2 px pen and no fill, plus a handle towards the lower right. The
            // pen then returns to 1 px for the sign inside. Zoom in gets both strokes (a plus),
            // zoom out only the level stroke, and zoom normal only the upright stroke.
            return [=](wxGraphicsContext& gc, double, double) {
                gc.SetBrush(*wxTRANSPARENT_BRUSH);
                gc.SetPen(wxPen(ink, 2));
                gc.DrawEllipse(2, m - 2, 11, 11);
                gc.StrokeLine(11.5, m + 7.5, 17, m + 13);
                gc.SetPen(wxPen(ink, 1));
                if (command != kCmdZoomNormal) gc.StrokeLine(5, m + 3.5, 10, m + 3.5);
                if (command == kCmdZoomIn) gc.StrokeLine(7.5, m + 1, 7.5, m + 6);
                if (command == kCmdZoomNormal) gc.StrokeLine(7.5, m + 1, 7.5, m + 6);
            };
        // The fade bar's pictures are 63 x 27: a curve on the left, a word
        // on the right.
        case kCmdFadeIn:
            return [=](wxGraphicsContext& gc, double w, double h) {
                Curve(gc, 3, 25, 4, h - 4, [](double t) { return t; });
                Word(gc, PictureWord(kCmdFadeIn), ink, 30, w);
            };
        case kCmdFadeOut:
            return [=](wxGraphicsContext& gc, double w, double h) {
                Curve(gc, 3, 25, 4, h - 4, [](double t) { return 1 - t; });
                Word(gc, PictureWord(kCmdFadeOut), ink, 30, w);
            };
        case kCmdFadeAuto:
            return [=](wxGraphicsContext& gc, double w, double h) {
                // A fade that rises over the first 0.3 of the width, stays flat to 0.7, then
                // falls. For example, t = 0.15 gives 0.5 and t = 0.85 gives 0.5.
                Curve(gc, 3, 25, 4, h - 4, [](double t) { return t < 0.3 ? t / 0.3 : t > 0.7 ? (1 - t) / 0.3 : 1; });
                Word(gc, PictureWord(kCmdFadeAuto), ink, 30, w);
            };
        case kCmdFadeDelete:
            return [=](wxGraphicsContext& gc, double w, double h) {
                Curve(gc, 3, 25, 4, h - 4, [](double t) { return t; });
                gc.SetPen(wxPen(ink, 2));
                gc.StrokeLine(8, 7, 20, h - 7);
                gc.StrokeLine(20, 7, 8, h - 7);
                Word(gc, PictureWord(kCmdFadeDelete), ink, 30, w);
            };
        case kCmdFadeCurve1:
        case kCmdFadeCurve2:
        case kCmdFadeCurve3:
        case kCmdFadeCurve4: {
            // n runs from 1 to 4, which relies on the four curve ids being consecutive and in this
            // order; shapes[n - 1] depends on it. The shapes are, in order: a straight line, sqrt
            // (fast rise, then flattening), a square (slow rise, then steep) and a raised cosine
            // (an S shape). The picture is labelled with the curve's digit.
            const int n = command - kCmdFadeCurve1 + 1;
            return [=](wxGraphicsContext& gc, double, double h) {
                const std::function<double(double)> shapes[] = {
                    [](double t) { return t; },
                    [](double t) { return std::sqrt(t); },
                    [](double t) { return t * t; },
                    [](double t) { return (1 - std::cos(M_PI * t)) / 2; },
                };
                Curve(gc, 3, 25, 4, h - 4, shapes[n - 1]);
                Label(gc, wxString::Format("%d", n), ink, 34, 7, 8);
            };
        }
        case kCmdLevelDown:
        case kCmdLevelUp:
            return [=](wxGraphicsContext& gc, double w, double h) {
                // The arrow spans 4 px from the top to 4 px from the bottom at x = 12. It points
                // up only for kCmdLevelUp, and its word starts at x = 24.
                VerticalArrow(gc, 12, 4, h - 4, command == kCmdLevelUp);
                Word(gc, PictureWord(command), ink, 24, w);
            };
        // The standard bar's pictures are 16 x 15.
        case wxID_NEW:
            return [=](wxGraphicsContext& gc, double, double) {
                gc.SetBrush(*wxWHITE_BRUSH);
                gc.DrawRectangle(3, 1, 9, 12);
            };
        case wxID_OPEN:
            return [=](wxGraphicsContext& gc, double, double) {
                gc.SetBrush(wxBrush(wxColour(230, 190, 80)));
                gc.DrawRectangle(1, 4, 13, 9);
                gc.DrawRectangle(1, 2, 5, 2);
            };
        case wxID_SAVE:
            return [=](wxGraphicsContext& gc, double, double) {
                gc.DrawRectangle(2, 1, 12, 13);
                gc.SetBrush(*wxWHITE_BRUSH);
                gc.DrawRectangle(4, 2, 8, 5);
            };
        case kCmdCut:
            return [=](wxGraphicsContext& gc, double, double) {
                gc.StrokeLine(4, 1, 11, 10);
                gc.StrokeLine(11, 1, 4, 10);
                gc.SetBrush(*wxTRANSPARENT_BRUSH);
                gc.DrawEllipse(1, 9, 5, 5);
                gc.DrawEllipse(9, 9, 5, 5);
            };
        case kCmdCopy:
            return [=](wxGraphicsContext& gc, double, double) {
                gc.SetBrush(*wxWHITE_BRUSH);
                gc.DrawRectangle(1, 1, 8, 9);
                gc.DrawRectangle(6, 5, 8, 9);
            };
        case kCmdPaste:
            return [=](wxGraphicsContext& gc, double, double) {
                gc.SetBrush(wxBrush(wxColour(200, 150, 80)));
                gc.DrawRectangle(2, 2, 10, 12);
                gc.SetBrush(*wxWHITE_BRUSH);
                gc.DrawRectangle(7, 6, 8, 8);
            };
        case kCmdUndo:
            return [=](wxGraphicsContext& gc, double, double) {
                gc.SetBrush(*wxTRANSPARENT_BRUSH);
                wxGraphicsPath p = gc.CreatePath();
                p.AddArc(8, 8, 5, M_PI, 2 * M_PI + 0.5 * M_PI, true);
                gc.StrokePath(p);
                gc.SetBrush(wxBrush(ink));
                // The brush goes back to `ink` because Triangle fills with the current brush. The
                // arrowhead points left, at the arc's left end.
                Triangle(gc, 0, 4, 6, 6, false);
            };
        case wxID_PRINT:
            return [=](wxGraphicsContext& gc, double, double) {
                gc.SetBrush(*wxWHITE_BRUSH);
                gc.DrawRectangle(4, 1, 8, 5);
                gc.SetBrush(wxBrush(ink));
                gc.DrawRectangle(1, 6, 14, 6);
            };
        case wxID_ABOUT:
            return [=](wxGraphicsContext& gc, double, double) { Label(gc, "i", ink, 5, 0, 9); };
        case wxID_CONTEXT_HELP:
            return [=](wxGraphicsContext& gc, double, double) {
                Triangle(gc, 1, 1, 6, 10);
                Label(gc, "?", ink, 8, 0, 9);
            };
        default:
            // A 1 px outlined box inset by one pixel, drawn for any command without a glyph of its
            // own. It uses w and h, so it fits any picture size.
            return [=](wxGraphicsContext& gc, double w, double h) {
                gc.SetBrush(*wxTRANSPARENT_BRUSH);
                gc.DrawRectangle(1, 1, w - 3, h - 3);
            };
    }
}

}  // namespace

// A linear search of the six entries. A command not in the table gets an empty string, and the
// found word is translated in the fade bar picture context.
wxString PictureWord(int command) {
    for (const PictureWordText& t : kPictureWords)
        if (t.command == command) return wxGetTranslation(t.word, wxString(), kPictureWordContext);
    return wxString();
}

ToolPictures PicturesOf(int command, const wxSize& size) {
    const wxColour normalInk(32, 32, 40), hotInk(0, 84, 190);
    ToolPictures pictures;
    // The normal and hot pictures are each drawn from their own GlyphOf call, because the ink is
    // captured in the Painter. The disabled picture is wx's greyed conversion of the normal one.
    pictures.normal = Draw(size, normalInk, GlyphOf(command, normalInk));
    pictures.hot = Draw(size, hotInk, GlyphOf(command, hotInk));
    pictures.disabled = pictures.normal.ConvertToDisabled();
    return pictures;
}

wxBitmap LogoPicture() {
    const wxColour ink(220, 220, 228), wave(120, 190, 255);
    // A 96 x 22 picture: eleven bars, one every 2 px over the first 22 px, then the name from x =
    // 26. The capture by reference is enough because Draw calls the lambda before returning.
    return Draw({96, 22}, ink, [&](wxGraphicsContext& gc, double, double h) {
        gc.SetPen(wxPen(wave, 1));
        for (int x = 0; x < 22; x += 2) {
            // The half-height runs from 3 to 10 around h / 2 = 11, so a bar spans at most y = 1 to
            // 21. For x = 4, sin(1.8) ≈ 0.97 gives a ≈ 9.8.
            const double a = 3 + 7 * std::fabs(std::sin(x * 0.45));
            gc.StrokeLine(x + 1, h / 2 - a, x + 1, h / 2 + a);
        }
        Label(gc, "Miravel", ink, 26, 3, 11);
    });
}

}  // namespace miravel
