// The splash window shown while the editor starts: the program's name on a
// framed picture with a dark shadow along its right and bottom edges,
// centred on the screen, gone when start-up ends.  A start that hands its
// file to a running instance shows none.
#pragma once

class wxSplashScreen;

namespace miravel {

// Shows the splash and paints it at once; the caller destroys it.
wxSplashScreen* ShowSplashWindow();

}  // namespace miravel
