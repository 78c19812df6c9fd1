// Frame positions and ranges on the command line: inclusive frame numbers
// from 0, or times "mm:ss.mmm" / "hh:mm:ss.mmm" meaning the frame playing
// at that time.
//
// Numbers are read with overflow checks: a frame number or a time too large
// to hold lies past the end of every file and is refused as such, never
// wrapped round to a small one.  A refusal comes with the reason, in words
// for the user: what is not a position, or which end lies past the end of
// the file (and how long the file is).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "operations/silence_finder.h"
#include "resources/result.h"

namespace miravel {
class AudioDocument;
}

namespace miravel::cli {

// A time in milliseconds; nothing when `text` is not one.  A time beyond
// what 64 bits hold reads as INT64_MAX.
std::optional<int64_t> ParseTime(const std::string& text);

// What the messages call the document: its file's name, or "FILE as edited
// so far" once operations have changed it.
struct DocumentName {
    const AudioDocument& doc;
    std::string name;
};

// A frame number or a time naming a frame of the document; with
// `endAllowed` the frame number one past the last (where a paste appends)
// is a position too.  When `text` names none, a failure (BadInput) whose
// reason says why.
Result<uint32_t> ParsePosition(const DocumentName& doc, const std::string& text, bool endAllowed = false);
// "A-B" with A <= B inside the document, or a failure saying why not.
Result<FrameRange> ParseRange(const DocumentName& doc, const std::string& text);

}  // namespace miravel::cli
