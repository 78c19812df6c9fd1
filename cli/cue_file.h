// Reading a cue sheet file for `miravel split --cue` and `miravel edit
// --cue-in`, and writing one for `--cue-out`: the file's bytes (a bounded
// size), the sheet parsed, and the one-line errors of both.
#pragma once

#include <string>

#include "operations/cue_sheet.h"

namespace miravel::cli {

// Reads and parses the sheet at `path`; false after printing
// "COMMAND: PATH: WHY".
bool ReadCueSheetFile(const char* command, const std::string& path, CueSheet& sheet);

// Writes `text` to `path` through a temporary file that then replaces it;
// false after printing the error.
bool WriteCueSheetFile(const char* command, const std::string& path, const std::string& text);

}  // namespace miravel::cli
