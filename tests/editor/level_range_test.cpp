// The level slider's arithmetic: levels at slider positions, where the
// handles sit for a level, and the two handle drags that refuse to bring
// the levels within two of each other.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "editor/level_range.h"

namespace miravel {
namespace {

TEST(LevelRange, LevelAtSliderPosition) {
    // (y, drawH, level)
    const std::vector<std::tuple<int, int, int>> cases = {
        {0, 256, 255}, {256, 256, -1}, {35, 256, 220}, {125, 256, 130},
        {50, 100, 127}, {99, 100, 1},  // trunc(2.56) - 1
        {42, 300, 219},  // trunc(220.16) - 1
        {0, 0, -1},      // a slider of no height reads as the bottom
    };
    for (const auto& [y, drawH, level] : cases) {
        SCOPED_TRACE(testing::Message() << "y " << y << " of " << drawH);
        EXPECT_EQ(LevelFromY(y, drawH), level);
    }
}

TEST(LevelRange, HandlePositions) {
    // (level, drawH, y): k = drawH / 256 in single precision, truncated.
    const std::vector<std::tuple<int, int, int>> cases = {
        {220, 256, 35}, {130, 256, 125},  // the initial handles in a 256-pixel slider
        {220, 300, 42},                   // 300 - (int)(221 * 1.171875)
        {130, 300, 147},                  // 300 - (int)(131 * 1.171875)
        {255, 100, 0},  {-1, 100, 100},
    };
    for (const auto& [level, drawH, y] : cases) {
        SCOPED_TRACE(testing::Message() << "level " << level << " in " << drawH);
        EXPECT_EQ(HandleY(level, drawH), y);
    }
    // The handle for 220 in a 300-pixel slider reads back one lower.
    EXPECT_EQ(LevelFromY(HandleY(220, 300), 300), 219);
}

TEST(LevelRange, StartsAt130To220) {
    const LevelRange range;
    EXPECT_EQ(range.low, 130);
    EXPECT_EQ(range.high, 220);
}

TEST(LevelRange, HandlesStayMoreThanTwoLevelsApart) {
    // In a 256-pixel slider the level at y is 255 - y.
    struct Case {
        bool high;  // dragging the high handle, else the low one
        int y;
        bool accepted;
        int limit;
        int low;
        int high_after;
    };
    const std::vector<Case> cases = {
        {true, 35, true, 0, 130, 220},    {true, 0, true, 0, 130, 255},
        {true, 122, true, 0, 130, 133},   // low + 3
        {true, 123, false, 132, 130, 220},  // low + 2: refused
        {true, 200, false, 132, 130, 220},  // below low
        {false, 155, true, 0, 100, 220},  {false, 256, true, 0, -1, 220},
        {false, 38, true, 0, 217, 220},   // high - 3
        {false, 37, false, 218, 130, 220},  // high - 2: refused
        {false, 10, false, 218, 130, 220},  // above high
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.high ? "high" : "low") << " handle to y " << c.y);
        LevelRange range;
        const LevelDragResult r = c.high ? SetHighFromY(range, c.y, 256) : SetLowFromY(range, c.y, 256);
        EXPECT_EQ(r.accepted, c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(r.limit, c.limit);
        }
        EXPECT_EQ(range.low, c.low);
        EXPECT_EQ(range.high, c.high_after);
    }
}

TEST(LevelRange, EachLimitFollowsTheOtherHandle) {
    LevelRange range;
    ASSERT_TRUE(SetLowFromY(range, 55, 256).accepted);  // low 200
    const LevelDragResult r = SetHighFromY(range, 53, 256);  // 202
    EXPECT_FALSE(r.accepted);
    EXPECT_EQ(r.limit, 202);
    EXPECT_EQ(range.high, 220);
    ASSERT_TRUE(SetHighFromY(range, 52, 256).accepted);  // 203
    EXPECT_EQ(SetLowFromY(range, 54, 256).limit, 201);    // 201 refused now
    EXPECT_EQ(range.low, 200);
}

}  // namespace
}  // namespace miravel
