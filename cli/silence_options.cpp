#include "cli/silence_options.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "cli/command_line.h"
#include "cli/positions.h"

namespace miravel::cli {

namespace {

// Seconds with up to three decimals ("0.5", "2"), or a time mm:ss.mmm.
std::optional<int64_t> ParseLength(const std::string& text) {
    if (text.find(':') != std::string::npos) return ParseTime(text);
    if (text.empty() || text.size() > 12) return std::nullopt;
    int64_t whole = 0, fraction = 0, scale = 1000;
    size_t i = 0;
    for (; i < text.size() && text[i] != '.'; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        whole = whole * 10 + (text[i] - '0');
    }
    if (i < text.size()) {
        if (++i == text.size()) return std::nullopt;
        for (; i < text.size(); ++i) {
            if (text[i] < '0' || text[i] > '9' || scale == 1) return std::nullopt;
            scale /= 10;
            fraction += (text[i] - '0') * scale;
        }
    }
    return whole * 1000 + fraction;
}

}  // namespace

SilenceOptionResult TakeSilenceOption(const char* command, int argc, char** argv, int& i, SilenceOptions& options,
                                      bool& fast) {
    const std::string a = argv[i];
    if (a == "--fast") {
        fast = true;
        return SilenceOptionResult::Taken;
    }
    if (a != "--threshold" && a != "--min-length") return SilenceOptionResult::NotOurs;
    std::string v;
    if (!TakeValue(argc, argv, i, v)) {
        MissingValue(command, a);
        return SilenceOptionResult::Failed;
    }
    if (a == "--threshold") {
        char* end = nullptr;
        const double db = std::strtod(v.c_str(), &end);
        if (v.empty() || *end != '\0' || !std::isfinite(db) || db < -200 || db > 0) {
            BadValue(command, a, v, "not a level in dBFS from -200 to 0");
            return SilenceOptionResult::Failed;
        }
        options.thresholdDb = static_cast<float>(db);
    } else {
        const std::optional<int64_t> ms = ParseLength(v);
        if (!ms || *ms <= 0 || *ms > 24LL * 3600 * 1000) {
            BadValue(command, a, v, "not a length in seconds (0.5) or mm:ss.mmm, above 0 and at most a day");
            return SilenceOptionResult::Failed;
        }
        options.minLengthMs = *ms;
    }
    return SilenceOptionResult::Taken;
}

}  // namespace miravel::cli
