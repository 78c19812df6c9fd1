// The level slider in a real window: where its owner places the handles,
// what the strip paints, dragging a handle with the pointer against the
// level rules (the gap between the levels, the strip's edges), a press on
// the strip that grabs nothing, and the scale's top label following the
// upper handle.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <algorithm>
#include <vector>

#include "editor/level_range.h"
#include "view/level_slider.h"

namespace miravel {
namespace {

// Lets the display deliver what the pointer did and the window handle it.
void Settle(int rounds = 4) {
    for (int i = 0; i < rounds; ++i) {
        wxTheApp->Yield();
        wxMilliSleep(1);
    }
}

// The view's part: the editor layer's level rules, and the handle moved
// back when a level is taken.
class TestOwner : public LevelSliderOwner {
public:
    LevelDragResult SetLevelHighFromY(int y) override {
        ++asks;
        const LevelDragResult r = SetHighFromY(range, y, drawH);
        if (r.accepted) slider->SetHighHandle(y);
        return r;
    }
    LevelDragResult SetLevelLowFromY(int y) override {
        ++asks;
        const LevelDragResult r = SetLowFromY(range, y, drawH);
        if (r.accepted) slider->SetLowHandle(y);
        return r;
    }
    void PlaceHandles() {
        slider->SetHighHandle(HandleY(range.high, drawH));
        slider->SetLowHandle(HandleY(range.low, drawH));
    }

    CLevelSlider* slider = nullptr;
    LevelRange range;
    int drawH = 0;
    int asks = 0;
};

// A frame with a panel holding the slider at (0, 0, 50, drawH), as in a
// view's left column.
class SliderWindow {
public:
    explicit SliderWindow(int drawH) {
        frame_ = new wxFrame(nullptr, wxID_ANY, "slider", wxPoint(40, 40), wxSize(240, drawH + 120));
        auto* panel = new wxPanel(frame_);
        owner.slider = new CLevelSlider;
        owner.drawH = drawH;
        created = owner.slider->Create(panel, &owner, 50, drawH, -1, 255);
        frame_->Show();
        frame_->Raise();
        Settle();
        owner.PlaceHandles();
        Settle();
    }
    ~SliderWindow() {
        frame_->Destroy();
        Settle();
    }
    CLevelSlider& Slider() { return *owner.slider; }
    wxPoint OnScreen(int x, int y) { return owner.slider->ClientToScreen(wxPoint(x, y)); }

    // Press at slider point (x, fromY), move the pointer one pixel at a
    // time to (x, toY), release.
    void Drag(int x, int fromY, int toY) {
        wxUIActionSimulator sim;
        sim.MouseMove(OnScreen(x, fromY));
        Settle();
        sim.MouseDown();
        Settle();
        pressCaptured = owner.slider->HasCapture();
        const int step = toY > fromY ? 1 : -1;
        for (int y = fromY + step; y != toY + step; y += step) {
            sim.MouseMove(OnScreen(x, y));
            Settle(2);
        }
        sim.MouseUp();
        Settle();
    }

    TestOwner owner;
    bool created = false;
    bool pressCaptured = false;

private:
    wxFrame* frame_;
};

// The painted strip, through the same drawing the paint handler uses.
wxImage Picture(CLevelSlider& slider) {
    const wxSize size = slider.GetClientSize();
    wxBitmap bitmap(size.x, size.y, 24);
    {
        wxMemoryDC dc(bitmap);
        slider.Draw(dc);
    }
    return bitmap.ConvertToImage();
}

bool IsBlack(const wxImage& image, int x, int y) {
    return image.GetRed(x, y) == 0 && image.GetGreen(x, y) == 0 && image.GetBlue(x, y) == 0;
}
bool IsWhite(const wxImage& image, int x, int y) {
    return image.GetRed(x, y) == 255 && image.GetGreen(x, y) == 255 && image.GetBlue(x, y) == 255;
}

TEST(LevelSlider, InitialLevelsPlaceAndPaintTheHandles) {
    SliderWindow window(256);
    ASSERT_TRUE(window.created);
    CLevelSlider& slider = window.Slider();
    ASSERT_EQ(slider.GetClientSize(), wxSize(50, 256));
    EXPECT_EQ(slider.HighHandleY(), 35);
    EXPECT_EQ(slider.LowHandleY(), 125);
    EXPECT_EQ(slider.HighValue(), 220);
    EXPECT_EQ(slider.LowValue(), 130);

    const wxImage picture = Picture(slider);
    for (const int y : {35, 125}) {
        SCOPED_TRACE(testing::Message() << "handle at " << y);
        // The outline's left column spans y - 6 .. y + 4 at x = 10; the tip
        // is at x = 17 on the centre line.
        for (int row = y - 6; row <= y + 4; ++row) EXPECT_TRUE(IsWhite(picture, 10, row)) << "row " << row;
        EXPECT_TRUE(IsBlack(picture, 10, y - 7));
        EXPECT_TRUE(IsBlack(picture, 10, y + 5));
        EXPECT_TRUE(IsBlack(picture, 9, y));
        EXPECT_TRUE(IsWhite(picture, 17, y));
        EXPECT_TRUE(IsBlack(picture, 18, y));
        EXPECT_FALSE(IsBlack(picture, 12, y));  // the fill
    }
    // Ticks every 20 pixels at the right edge, five pixels long, on black.
    for (const int y : {0, 20, 240}) {
        SCOPED_TRACE(testing::Message() << "tick at " << y);
        EXPECT_TRUE(IsWhite(picture, 49, y));
        EXPECT_TRUE(IsWhite(picture, 46, y));
        EXPECT_TRUE(IsBlack(picture, 44, y));
        EXPECT_TRUE(IsBlack(picture, 49, y + 1));
    }
    EXPECT_TRUE(IsBlack(picture, 3, 200));
}

TEST(LevelSlider, TopLabelIsTheUpperHandlesLevel) {
    struct Case {
        int drawH, high, low;
    };
    // Heights where the handle for a level reads back one lower (300)
    // and where ticks do not reach the bottom evenly (130, 97).
    const Case cases[] = {{256, 220, 130}, {300, 220, 130}, {300, 255, -1}, {130, 133, 130},
                          {97, 180, 20},   {256, 3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "levels " << c.low << ".." << c.high << " in " << c.drawH);
        SliderWindow window(c.drawH);
        ASSERT_TRUE(window.created);
        window.owner.range = {c.low, c.high};
        window.owner.PlaceHandles();
        CLevelSlider& slider = window.Slider();
        const int highY = HandleY(c.high, c.drawH), lowY = HandleY(c.low, c.drawH);
        const std::vector<CLevelSlider::ScaleMark> marks = slider.ScaleMarks();
        ASSERT_EQ(static_cast<int>(marks.size()), (c.drawH + 19) / 20);
        EXPECT_EQ(marks.front().label, LevelFromY(highY, c.drawH));
        for (size_t i = 0; i < marks.size(); ++i) {
            EXPECT_EQ(marks[i].y, static_cast<int>(i) * 20);
            if (i > 0) {
                EXPECT_LE(marks[i].label, marks[i - 1].label);
            }
            EXPECT_GE(marks[i].label, LevelFromY(lowY, c.drawH));
        }
    }
}

// The painted top label, told apart without knowing the font: the rows
// above the second tick's label, right of the handles.
wxImage TopLabel(int drawH, int highLevel) {
    SliderWindow window(drawH);
    window.owner.range.high = highLevel;
    window.owner.PlaceHandles();
    return Picture(window.Slider()).GetSubImage(wxRect(20, 0, 24, 16));
}

bool SamePixels(const wxImage& a, const wxImage& b) {
    return a.GetSize() == b.GetSize() &&
           std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
}

TEST(LevelSlider, PaintedTopLabelShowsTheUpperHandlesLevel) {
    // 220 placed in 256 and in 512 pixels both read 220 at the handle; in
    // 300 pixels the handle for 220 reads 219, as does 219 in 256.
    const wxImage at220 = TopLabel(256, 220);
    int lit = 0;
    for (int i = 0; i < at220.GetWidth() * at220.GetHeight() * 3; ++i) lit += at220.GetData()[i] != 0;
    EXPECT_GT(lit, 0);
    EXPECT_TRUE(SamePixels(at220, TopLabel(512, 220)));
    EXPECT_FALSE(SamePixels(at220, TopLabel(256, 221)));
    EXPECT_FALSE(SamePixels(at220, TopLabel(300, 220)));
    EXPECT_TRUE(SamePixels(TopLabel(300, 220), TopLabel(256, 219)));
}

TEST(LevelSlider, DraggingAHandleFollowsTheLevelRules) {
    // In a 256-pixel slider the level at y is 255 - y; the handles start
    // at 35 (220) and 125 (130).
    struct Case {
        const char* what;
        bool high;        // which handle is grabbed
        int grabOffset;   // pointer below the centre line
        int toY;          // where the pointer goes
        int handleY;      // where the handle ends
        int low, highLevel;
    };
    const Case cases[] = {
        {"upper handle down onto the lower", true, 2, 170, 122, 130, 133},
        {"lower handle up onto the upper", false, -3, 20, 38, 217, 220},
        {"lower handle down past the bottom", false, 0, 300, 255, 0, 220},
        {"upper handle grabbed low, up past the top", true, 4, -30, 0, 130, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SliderWindow window(256);
        ASSERT_TRUE(window.created);
        CLevelSlider& slider = window.Slider();
        const int startY = c.high ? slider.HighHandleY() : slider.LowHandleY();
        window.Drag(14, startY + c.grabOffset, c.toY);
        EXPECT_TRUE(window.pressCaptured);
        EXPECT_EQ(slider.Dragging(), CLevelSlider::DragMode::None);
        EXPECT_FALSE(slider.HasCapture());
        EXPECT_EQ(c.high ? slider.HighHandleY() : slider.LowHandleY(), c.handleY);
        EXPECT_EQ(window.owner.range.low, c.low);
        EXPECT_EQ(window.owner.range.high, c.highLevel);
        // The other handle stayed.
        EXPECT_EQ(c.high ? slider.LowHandleY() : slider.HighHandleY(), c.high ? 125 : 35);
        EXPECT_EQ(slider.ScaleMarks().front().label, window.owner.range.high);
    }
}

TEST(LevelSlider, APressOnTheStripGrabsNothing) {
    // Beside a handle, just above and below one, and on the scale.
    const wxPoint presses[] = {{9, 35}, {18, 35}, {14, 28}, {14, 130}, {30, 80}, {47, 20}};
    for (const wxPoint& at : presses) {
        SCOPED_TRACE(testing::Message() << "press at " << at.x << "," << at.y);
        SliderWindow window(256);
        ASSERT_TRUE(window.created);
        window.Drag(at.x, at.y, at.y + 30);
        EXPECT_FALSE(window.pressCaptured);
        EXPECT_EQ(window.owner.asks, 0);
        EXPECT_EQ(window.Slider().HighHandleY(), 35);
        EXPECT_EQ(window.Slider().LowHandleY(), 125);
    }
}

}  // namespace
}  // namespace miravel
