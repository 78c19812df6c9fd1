// The pictures of the level slider's two handles: 8 x 11 pixels each, a
// small arrow pointing right at the scale.  Its tip is on row 6, the
// handle's centre line, so a handle drawn with its top at y - 6 points at
// position y.  The upper handle is amber, the lower one blue, both with a
// white outline that shows on the slider's black strip; the pixels around
// the arrow are transparent.
#pragma once

#include <wx/bitmap.h>

namespace miravel {

inline constexpr int kHandleWidth = 8;
inline constexpr int kHandleHeight = 11;
// Rows of the picture above its centre line.
inline constexpr int kHandleRowsAbove = 6;

wxBitmap UpperHandleBitmap();
wxBitmap LowerHandleBitmap();

}  // namespace miravel
