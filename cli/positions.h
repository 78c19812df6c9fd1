// Frame positions and ranges on the command line: inclusive frame numbers
// from 0, or times "mm:ss.mmm" / "hh:mm:ss.mmm" meaning the frame playing
// at that time.
#pragma once

#include <cstdint>
#include <string>

namespace miravel {
class AudioDocument;
}

namespace miravel::cli {

// A time in milliseconds; -1 when `text` is not one.
int64_t ParseTime(const std::string& text);
// A frame number or a time; false when it is neither or lies past the end.
bool ParsePosition(const AudioDocument& doc, const std::string& text, uint32_t& frame);
// "A-B" with A <= B inside the document.
bool ParseRange(const AudioDocument& doc, const std::string& text, uint32_t& a, uint32_t& b);

}  // namespace miravel::cli
