/*
 * Turns the text of --threshold, --min-length and --fast into the SilenceOptions and flag that the
 * rows refer to, so both must outlive the returned rows. Each value is checked whole, and a
 * refused value leaves its field as it was.
 */
#include "cli/silence_options.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "cli/command_line.h"
#include "cli/positions.h"

namespace miravel::cli {

namespace {

// Seconds with up to three decimals ("0.5", "2"), or a time mm:ss.mmm.
std::optional<int64_t> ParseLength(const std::string& text) {
    // A colon means mm:ss.mmm and goes to ParseTime. Otherwise the limit of 12 characters keeps
    // whole * 1000 well within int64.
    if (text.find(':') != std::string::npos) return ParseTime(text);
    if (text.empty() || text.size() > 12) return std::nullopt;
    int64_t whole = 0, fraction = 0, scale = 1000;
    size_t i = 0;
    for (; i < text.size() && text[i] != '.'; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        whole = whole * 10 + (text[i] - '0');
    }
    if (i < text.size()) {
        // A point must be followed by digits: "5." is refused, while ".5" gives 0 + 500 = 500 ms.
        if (++i == text.size()) return std::nullopt;
        for (; i < text.size(); ++i) {
            // Each decimal fills the next place of the milliseconds: "0.25" gives 200 + 50 = 250.
            // A fourth decimal finds scale already at 1 and is refused.
            if (text[i] < '0' || text[i] > '9' || scale == 1) return std::nullopt;
            scale /= 10;
            fraction += (text[i] - '0') * scale;
        }
    }
    return whole * 1000 + fraction;
}

}  // namespace

std::vector<Option> SilenceOptionRows(SilenceOptions& options, bool& fast) {
    auto threshold = [&options](const std::string& v) {
        char* end = nullptr;
        const double db = std::strtod(v.c_str(), &end);
        // strtod also leaves end on the terminator for "", which is why the empty check is needed.
        // isfinite turns away inf and nan.
        if (v.empty() || *end != '\0' || !std::isfinite(db) || db < -200 || db > 0)
            return RefuseValue("not a level in dBFS from -200 to 0");
        options.thresholdDb = static_cast<float>(db);
        return Taken();
    };
    auto minLength = [&options](const std::string& v) {
        const std::optional<int64_t> ms = ParseLength(v);
        if (!ms || *ms <= 0 || *ms > 24LL * 3600 * 1000)
            return RefuseValue("not a length in seconds (0.5) or mm:ss.mmm, above 0 and at most a day");
        options.minLengthMs = *ms;
        return Taken();
    };
    // --fast must stay the last row, because silences_command.cpp takes table.options.back() as
    // --fast.
    return {{.name = "--threshold", .value = "DB", .shown = Shown::InText, .set = threshold},
            {.name = "--min-length", .value = "TIME", .shown = Shown::InText, .set = minLength},
            {.name = "--fast", .shown = Shown::InText, .set = SetFlag(fast)}};
}

}  // namespace miravel::cli
