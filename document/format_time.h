// Times as the program shows them: "mm:ss.fff", or "hh:mm:ss.fff" from one
// hour on.  A negative time gives an empty text (an empty display field).
#pragma once

#include <cstdint>
#include <string>

namespace miravel {

std::string FormatTime(int64_t milliseconds);

}  // namespace miravel
