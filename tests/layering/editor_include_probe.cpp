// Built only by the layering test, against the operations library: the
// editor layer sits above it, so this include must not be found.
#include "editor/commands.h"

int LayeringEditorProbe() { return 0; }
