// The level range of one waveform view: which frame level is drawn as a bar
// of zero height (low) and which as a bar of full height (high), and how the
// level slider in the view's left column maps handle positions to levels.
//
// The slider only reports where the user drags a handle; these functions
// decide whether the level is taken.  The two levels never come closer than
// three apart (low + 2 < high), so the bar scale never divides by zero and
// never turns upside down.  The range belongs to the view, is not saved, and
// starts at 130..220 in every new window.
//
// Slider positions y run from 0 at the top to drawH at the bottom of the
// drawing area; level = trunc(256 * (drawH - y) / drawH) - 1, so the top is
// 255 and the bottom -1.
#pragma once

namespace miravel {

inline constexpr int kInitialLevelLow = 130;
inline constexpr int kInitialLevelHigh = 220;
// The levels must stay more than this far apart.
inline constexpr int kLevelGap = 2;

struct LevelRange {
    int low = kInitialLevelLow;    // drawn as zero height
    int high = kInitialLevelHigh;  // drawn as full height
};

// What a handle drag did.  When the level was taken, the caller moves that
// handle to y and repaints the visible bars (without clearing the rest of
// the strip); when it was refused, nothing changed and the handle stays.
struct LevelDragResult {
    bool accepted = false;
    // When refused: the limit that was enforced (low + 2 for the high handle,
    // high - 2 for the low one); the dragged level must lie beyond it.
    int limit = 0;
};

// The level at slider position y in a slider drawH pixels high.  A slider
// of no height reads as the bottom (-1).
int LevelFromY(int y, int drawH);

// Where a handle for `level` sits: drawH - (int)((level + 1) * k) with
// k = drawH / 256 in single precision.
int HandleY(int level, int drawH);

// The high handle dragged to y: taken only when its level lies above
// low + 2.
LevelDragResult SetHighFromY(LevelRange& range, int y, int drawH);
// The low handle dragged to y: taken only when its level lies below
// high - 2.
LevelDragResult SetLowFromY(LevelRange& range, int y, int drawH);

}  // namespace miravel
