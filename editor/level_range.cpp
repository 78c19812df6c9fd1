/*
 * Converts slider positions to levels and back, and moves a handle's level only while the two
 * levels stay more than kLevelGap apart.
 */
#include "editor/level_range.h"

#include <cstdint>

namespace miravel {

int LevelFromY(int y, int drawH) {
    if (drawH <= 0) return -1;
    // Integer division truncates toward zero, as the mapping asks.
    const int64_t scaled = 256 * (static_cast<int64_t>(drawH) - y) / drawH;
    // With drawH 100, y 0 gives 256 - 1 = 255, y 50 gives 128 - 1 = 127, and y 100 gives -1.
    return static_cast<int>(scaled) - 1;
}

int HandleY(int level, int drawH) {
    const float k = static_cast<float>(drawH) * (1.0f / 256.0f);
    return drawH - static_cast<int>(static_cast<float>(level + 1) * k);
}

LevelDragResult SetHighFromY(LevelRange& range, int y, int drawH) {
    const int level = LevelFromY(y, drawH);
    const int limit = range.low + kLevelGap;
    // With low 130 the limit is 132, so level 132 is refused and 133 is taken.
    if (level <= limit) return {false, limit};
    range.high = level;
    return {true, 0};
}

LevelDragResult SetLowFromY(LevelRange& range, int y, int drawH) {
    const int level = LevelFromY(y, drawH);
    const int limit = range.high - kLevelGap;
    if (level >= limit) return {false, limit};
    range.low = level;
    return {true, 0};
}

}  // namespace miravel
