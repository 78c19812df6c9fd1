// The waveform's columns when zoomed out: each column shows the largest
// peak and RMS of all the frames it covers, so a loud frame among quiet
// ones shows in its column at every zoom and scroll position, and a fade
// on it lowers that column.  The max tree behind it answers every range
// like reading each frame would, also after figures arrive for some
// frames; and arriving source entries are found wherever they stand in
// the document.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "editor/column_peaks.h"
#include "editor/view_geometry.h"
#include "editor/waveform_display.h"
#include "editor/waveform_peaks.h"
#include "operations/faded_peaks.h"
#include "tests/document/document_fixture.h"

namespace miravel {
namespace {

constexpr FramePeak kQuiet{0.01f, 0.005f};
constexpr FramePeak kLoud{0.8f, 0.4f};

// The largest figures of frames first..last, read one by one.
std::optional<FramePeak> EveryFrame(const FrameFiguresOf& figuresOf, uint32_t first, uint32_t last) {
    std::optional<FramePeak> m;
    for (uint32_t f = first; f <= last; ++f) {
        const std::optional<FramePeak> x = figuresOf(f);
        if (!x) continue;
        if (!m) m = x;
        m->peak = std::max(m->peak, x->peak);
        m->rms = std::max(m->rms, x->rms);
    }
    return m;
}

TEST(ColumnPeaks, EveryRangeMatchesReadingEveryFrameBeforeAndAfterFiguresArrive) {
    // 133 frames: eight whole blocks and a ragged ninth.  Frames come to
    // be known in three rounds, as chunks of a measuring would.
    constexpr uint32_t kFrames = 133;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> level(0.0f, 1.0f);
    std::vector<FramePeak> figures(kFrames);
    for (FramePeak& f : figures) f = {level(random), level(random) / 2};
    uint32_t known = 0;  // frames 0 .. known - 1 have figures
    const FrameFiguresOf figuresOf = [&](uint32_t f) -> std::optional<FramePeak> {
        if (f >= known) return std::nullopt;
        return figures[f];
    };

    ColumnPeaks columns;
    for (const uint32_t arrived : {0u, 40u, 41u, 133u}) {
        const uint32_t before = known;
        known = arrived;
        if (arrived > before) columns.Refresh(before, arrived - 1, figuresOf);
        SCOPED_TRACE(known);
        for (uint32_t first = 0; first < kFrames; ++first)
            for (uint32_t last = first; last < kFrames; ++last)
                ASSERT_EQ(columns.Figures(kFrames, first, last, figuresOf), EveryFrame(figuresOf, first, last))
                    << first << ".." << last;
    }
    // A range beyond the end is cut there; nothing past it.
    EXPECT_EQ(columns.Figures(kFrames, 120, 500, figuresOf), EveryFrame(figuresOf, 120, kFrames - 1));
    EXPECT_EQ(columns.Figures(kFrames, kFrames, kFrames + 9, figuresOf), std::nullopt);
    EXPECT_EQ(columns.Figures(0, 0, 9, figuresOf), std::nullopt);
}

// A document of quiet frames with one loud one, the figures a window would
// hold for it (scaled by each frame's fade), and the columns of a view.
class LoudFrameView : public ::testing::Test {
protected:
    static constexpr uint32_t kFrames = 4000;
    static constexpr int kDrawW = 100;

    void SetUp() override { doc_.Add(source_, 0, kFrames - 1); }

    FrameFiguresOf FiguresOf() const {
        return [this](uint32_t f) -> std::optional<FramePeak> {
            const FrameEntry* e = doc_.Frame(f);
            if (!e) return std::nullopt;
            return ScaledByFade(doc_, f, e->entry == loud_ ? kLoud : kQuiet);
        };
    }
    // A view `zoomOuts` steps out from one frame per column, scrolled to
    // `thumb` (aligned to its columns as the scroll bar does).
    static ViewGeometry View(int zoomOuts, uint32_t thumb) {
        ViewGeometry g = InitialViewGeometry(kDrawW + kLevelColumnWidth, 200 + kScrollBandHeight);
        UpdateForFrameCount(g, kFrames);
        for (int i = 0; i < zoomOuts; ++i) EXPECT_TRUE(ZoomOut(g));
        Scroll(g, ScrollCode::ThumbPosition, thumb);
        return g;
    }

    Source source_{kFrames, "a.mp3", 120};
    TestDocument doc_;
    uint32_t loud_ = 0;  // the source entry (and, unedited, the frame) that is loud
    ColumnPeaks columns_;
};

TEST_F(LoudFrameView, TheLoudFrameShowsInItsColumnAtEveryZoomAndScrollAndAFadeLowersIt) {
    struct Case {
        int zoomOuts;      // frames per column: 2^zoomOuts
        uint32_t thumb;    // scroll position asked for
        uint32_t inView;   // the loud frame, counted from the first frame shown
    };
    const Case cases[] = {
        {0, 0, 37},      {1, 0, 37},       {3, 0, 37},       {3, 1000, 5},    {4, 123, 250},
        {5, 900, 31},    {5, 0, 1},        {6, 0, 3999},     {6, 0, 2047},    {6, 0, 16},
        {2, 2222, 399},  {4, 1601, 1},
    };
    for (const Case& c : cases) {
        const ViewGeometry g = View(c.zoomOuts, c.thumb);
        const FramePaint plan = PlanViewPaint(g);
        ASSERT_TRUE(plan.any);
        ASSERT_EQ(plan.step, 1u << c.zoomOuts);
        loud_ = g.firstVisible + c.inView;
        ASSERT_LE(loud_, plan.last) << "the case's loud frame is not in view";
        SCOPED_TRACE(testing::Message() << plan.step << " frames per column from frame " << g.firstVisible
                                        << ", loud frame " << loud_);
        columns_.Invalidate();  // another document as far as the tree knows

        for (const bool faded : {false, true}) {
            if (faded) {
                doc_.GainDown(loud_, loud_);
                columns_.Invalidate();  // what the window does on every change
            }
            const FramePeak shown = ScaledByFade(doc_, loud_, kLoud);
            if (faded) {
                EXPECT_LT(shown.peak, kLoud.peak);
                EXPECT_GT(shown.peak, kQuiet.peak);
            }
            int loudColumns = 0;
            plan.ForEachColumn([&](uint32_t frame, int x) {
                const uint32_t last = ColumnLastFrame(plan, frame);
                const std::optional<FramePeak> figures = columns_.Figures(kFrames, frame, last, FiguresOf());
                ASSERT_TRUE(figures) << "column at x " << x;
                if (frame <= loud_ && loud_ <= last) {
                    ++loudColumns;
                    EXPECT_EQ(x, FrameToX(g, loud_)) << "the column drawn where the frame is";
                    EXPECT_EQ(*figures, shown) << "faded " << faded;
                } else {
                    EXPECT_EQ(*figures, kQuiet) << "column at x " << x << " frames " << frame << ".." << last;
                }
            });
            EXPECT_EQ(loudColumns, 1);
        }
        doc_.GainUp(loud_, loud_);
    }
}

TEST_F(LoudFrameView, OneLoudFrameInEveryFiftyShowsInEveryWideColumnWhereverTheViewStarts) {
    // Frames 0, 50, 100, ... are loud.  Columns of 64 frames each hold at
    // least one; columns of 32 show loud exactly where they hold one.
    const FrameFiguresOf periodic = [this](uint32_t f) -> std::optional<FramePeak> {
        if (f >= doc_.GetFrameCount()) return std::nullopt;
        return ScaledByFade(doc_, f, f % 50 == 0 ? kLoud : kQuiet);
    };
    for (const auto& [zoomOuts, thumb] : std::vector<std::pair<int, uint32_t>>{{6, 0}, {5, 0}, {5, 64}, {5, 1500}}) {
        const ViewGeometry g = View(zoomOuts, thumb);
        const FramePaint plan = PlanViewPaint(g);
        plan.ForEachColumn([&](uint32_t frame, int) {
            const uint32_t last = ColumnLastFrame(plan, frame);
            const bool holdsOne = frame % 50 == 0 || frame / 50 != last / 50;
            const std::optional<FramePeak> figures = columns_.Figures(kFrames, frame, last, periodic);
            ASSERT_TRUE(figures);
            EXPECT_EQ(figures->peak, holdsOne ? kLoud.peak : kQuiet.peak) << frame << ".." << last;
            if (last - frame + 1 >= 50) {
                EXPECT_EQ(figures->peak, kLoud.peak) << "a column of " << last - frame + 1 << " frames";
            }
        });
    }
}

TEST(WaveformArrivals, ArrivedEntriesAreFoundWhereverTheyStandInTheDocument) {
    Source a{100, "a.mp3"};
    Source b{20, "b.mp3"};
    TestDocument doc;
    doc.Add(a, 0, 49);    // frames 0..49
    doc.Add(b, 0, 19);    // frames 50..69
    doc.Add(a, 40, 99);   // frames 70..129: entries 40..49 a second time
    using Ranges = std::vector<std::pair<uint32_t, uint32_t>>;
    struct Case {
        const FrameIndex* index;
        uint32_t first, count;
        Ranges frames;
    };
    const Case cases[] = {
        {a.index, 0, 10, {{0, 9}}},
        {a.index, 45, 10, {{45, 49}, {75, 84}}},  // both copies, and past the first copy's end
        {a.index, 95, 10, {{125, 129}}},           // entries beyond the index's end ignored
        {a.index, 60, 0, {}},
        {b.index, 5, 3, {{55, 57}}},
        {b.index, 20, 5, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FramesOfEntries(doc, c.index, c.first, c.count), c.frames)
            << c.index->SourceName() << " " << c.first << " +" << c.count;
}

}  // namespace
}  // namespace miravel
