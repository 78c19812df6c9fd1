// The level slider's handle pictures, as XPM data of our own.
#include "view/handle_bitmaps.h"

namespace miravel {
namespace {

// 'o' is the outline, 'x' the fill, ' ' transparent.  Row 6 holds the tip.
#define MIRAVEL_HANDLE_ROWS                                                                                   \
    "oooooo  ", "oxxxxo  ", "oxxxxo  ", "oxxxxoo ", "oxxxxxo ", "oxxxxxoo", "oxxxxxxo", "oxxxxxoo", "oxxxxoo ", \
        "oxxxxo  ", "oooooo  "

const char* const kUpperHandle[] = {"8 11 3 1", "  c None", "o c #FFFFFF", "x c #E8A020", MIRAVEL_HANDLE_ROWS};
const char* const kLowerHandle[] = {"8 11 3 1", "  c None", "o c #FFFFFF", "x c #3088E0", MIRAVEL_HANDLE_ROWS};

#undef MIRAVEL_HANDLE_ROWS

}  // namespace

wxBitmap UpperHandleBitmap() { return wxBitmap(kUpperHandle); }
wxBitmap LowerHandleBitmap() { return wxBitmap(kLowerHandle); }

}  // namespace miravel
