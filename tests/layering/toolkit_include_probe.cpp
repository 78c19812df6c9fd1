// Must not compile: the editor layer, like everything below the window, has
// no wxWidgets include path.
#include <wx/window.h>
