// A cue sheet file read from or written to the disk, for the window and
// the tool alike: reading is bounded in size and parsed whole
// (operations/cue_sheet.h); writing goes through a temporary file that then
// replaces the target in one step, so a sheet is never left half written.
#pragma once

#include <string>

#include "operations/cue_sheet.h"

namespace miravel {

// False with `error` (a few words: the system's error text or the parser's
// line) when the file cannot be read or is no sheet this program reads.
bool LoadCueSheet(const std::string& path, CueSheet& sheet, std::string& error);

// False with `error` (the system's error text) when `text` could not be
// written whole to `path`; the file there is then as it was.
bool SaveCueSheet(const std::string& path, const std::string& text, std::string& error);

}  // namespace miravel
