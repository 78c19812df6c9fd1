// The pictures of the tool buttons and the logo, drawn in code at the
// sizes the bars use (standard bar 16 x 15, play and zoom bars 19 x 27,
// fade bar 63 x 27): a plain glyph per command in a normal, a highlighted
// (pointer over the button) and a greyed (disabled) version.  The fade
// bar's pictures carry a word in the window's language beside the glyph.
#pragma once

#include <wx/bitmap.h>

namespace miravel {

struct ToolPictures {
    wxBitmap normal, hot, disabled;
};

// The three pictures of `command`'s button (an editor command number or a
// wx standard id) at `size`; a command without a glyph of its own gets a
// plain box.
ToolPictures PicturesOf(int command, const wxSize& size);

// The word the fade bar's picture of `command` shows (fade in, out, auto,
// delete, level down, up), from the catalogs in the window's language;
// empty for a command whose picture has none.
wxString PictureWord(int command);

// The logo bar's picture, drawn for the dark background.
wxBitmap LogoPicture();

}  // namespace miravel
