/*
 * Splits a millisecond count into time fields and prints them zero-padded.
 */
#include "document/format_time.h"

#include <cstdio>

namespace miravel {

std::string FormatTime(int64_t ms) {
    if (ms < 0) return {};
    // Example: 3723004 ms gives h=1, m=2, s=3, f=4, printed as 01:02:03.004.
    const long long h = ms / 3600000, m = ms / 60000 % 60, s = ms / 1000 % 60, f = ms % 1000;
    char buf[48];
    if (h > 0)
        std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld.%03lld", h, m, s, f);
    else
        std::snprintf(buf, sizeof buf, "%02lld:%02lld.%03lld", m, s, f);
    return buf;
}

}  // namespace miravel
