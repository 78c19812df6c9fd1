// A cue sheet file read from or written to the disk, for the window and
// the tool alike: reading is bounded in size and parsed whole
// (operations/cue_sheet.h); writing goes through a temporary file that then
// replaces the target in one step, so a sheet is never left half written.
#pragma once

#include <string>

#include "operations/cue_sheet.h"
#include "resources/result.h"

namespace miravel {

// The sheet in the file at `path`; a failure whose reason is a few words
// (the system's error text or the parser's line) when the file cannot be
// read or is no sheet this program reads.
Result<CueSheet> LoadCueSheet(const std::string& path);

// Writes `text` whole to `path`; a failure with the system's error text
// when it could not, and the file there is then as it was.
Status SaveCueSheet(const std::string& path, const std::string& text);

}  // namespace miravel
