// Built only by the layering test, against the stream library: the
// document layer sits above it, so this include must not be found.
#include "document/audio_document.h"

int LayeringBackProbe() { return 0; }
