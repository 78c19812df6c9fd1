#include "cli/positions.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "document/audio_document.h"

namespace miravel::cli {

// "mm:ss.mmm" or "hh:mm:ss.mmm".
int64_t ParseTime(const std::string& text) {
    int64_t parts[3] = {0, 0, 0};
    int n = 0;
    size_t at = 0;
    for (;;) {
        size_t end = at;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        if (end == at || n == 3) return -1;
        parts[n++] = std::strtoll(text.substr(at, end - at).c_str(), nullptr, 10);
        if (end < text.size() && text[end] == ':') {
            at = end + 1;
            continue;
        }
        if (end >= text.size() || text[end] != '.' || n < 2) return -1;
        const std::string fraction = text.substr(end + 1);
        if (fraction.size() != 3 || !std::all_of(fraction.begin(), fraction.end(), ::isdigit)) return -1;
        const int64_t ms = std::strtoll(fraction.c_str(), nullptr, 10);
        const int64_t h = n == 3 ? parts[0] : 0, m = parts[n - 2], s = parts[n - 1];
        if (m > 59 || s > 59) return -1;
        return ((h * 60 + m) * 60 + s) * 1000 + ms;
    }
}

// A frame number or a time; false when it is neither or lies past the end.
bool ParsePosition(const AudioDocument& doc, const std::string& text, uint32_t& frame) {
    if (text.find(':') != std::string::npos) {
        const int64_t ms = ParseTime(text);
        if (ms < 0 || doc.GetFrameCount() == 0) return false;
        // The last frame starting at or before that time.
        uint32_t lo = 0, hi = doc.GetFrameCount() - 1;
        while (lo < hi) {
            const uint32_t mid = lo + (hi - lo + 1) / 2;
            if (doc.FrameToMs(mid) <= ms)
                lo = mid;
            else
                hi = mid - 1;
        }
        if (ms >= doc.FrameToMs(doc.GetFrameCount())) return false;
        frame = lo;
        return true;
    }
    if (text.empty() || !std::all_of(text.begin(), text.end(), ::isdigit)) return false;
    const unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
    if (v > UINT32_MAX) return false;
    frame = static_cast<uint32_t>(v);
    return true;
}

bool ParseRange(const AudioDocument& doc, const std::string& text, uint32_t& a, uint32_t& b) {
    // Times contain no '-', so the first '-' separates the two ends.
    const size_t dash = text.find('-');
    if (dash == std::string::npos) return false;
    if (!ParsePosition(doc, text.substr(0, dash), a) || !ParsePosition(doc, text.substr(dash + 1), b)) return false;
    return a <= b && b < doc.GetFrameCount();
}

}  // namespace miravel::cli
