/*
 * Turns command-line text into frame numbers of a document. Text containing a colon is read as a
 * time and mapped to the last frame starting at or before it. Any other text must be all digits
 * and is a frame number checked against the frame count. ParseRange splits "A-B" at its first dash
 * and parses each end through ParsePosition. Digit runs and time arithmetic saturate at kTooLarge
 * rather than wrap, so a huge number is refused as past the end. Each refusal is a BadInput
 * failure carrying a reason for the user.
 */
#include "cli/positions.h"

#include <limits>
#include <utility>

#include "document/audio_document.h"
#include "document/format_time.h"

namespace miravel::cli {

namespace {

constexpr uint64_t kTooLarge = std::numeric_limits<uint64_t>::max();

// The decimal digits of text[at..end) as a number; kTooLarge past what 64
// bits hold.
uint64_t Digits(const std::string& text, size_t at, size_t end) {
    uint64_t value = 0;
    for (; at < end; ++at) {
        const uint64_t digit = static_cast<uint64_t>(text[at] - '0');
        // Testing before multiplying keeps value * 10 + digit within 64 bits;
        // "18446744073709551616" therefore yields kTooLarge. Callers check that every byte is a
        // digit first.
        if (value > (kTooLarge - digit) / 10) return kTooLarge;
        value = value * 10 + digit;
    }
    return value;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// a * b + c, or kTooLarge when it does not fit.
uint64_t MulAdd(uint64_t a, uint64_t b, uint64_t c) {
    uint64_t product, sum;
    // Once an input is kTooLarge, multiplying it by 60 or 1000 overflows too, so saturation
    // carries through ParseTime's nested calls.
    if (__builtin_mul_overflow(a, b, &product) || __builtin_add_overflow(product, c, &sum)) return kTooLarge;
    return sum;
}

std::string NotAPosition(const std::string& text) {
    return "'" + text + "' is neither a frame number nor a time (mm:ss.mmm or hh:mm:ss.mmm)";
}

std::string PastTheEnd(const DocumentName& d, const std::string& text, bool endAllowed) {
    const uint32_t n = d.doc.GetFrameCount();
    const std::string frames = std::to_string(n) + (n == 1 ? " frame" : " frames");
    // With 250 frames this reads "0 to 249", or "positions 0 to 250" when the append position
    // counts.
    const std::string span = endAllowed ? "positions 0 to " + std::to_string(n) : "0 to " + std::to_string(n - 1);
    return text + " lies past the end of " + d.name + " (" + frames + ", " + span + ", " +
           FormatTime(d.doc.FrameToMs(n)) + " long)";
}

// What is wrong with a position or a range, in words for the user.
Failure Refused(std::string why) { return miravel::Fail(FailureKind::BadInput, std::move(why)); }

}  // namespace

// "mm:ss.mmm" or "hh:mm:ss.mmm".
std::optional<int64_t> ParseTime(const std::string& text) {
    uint64_t parts[3] = {0, 0, 0};
    int n = 0;
    size_t at = 0;
    // Each pass reads one run of digits. A colon continues with the next group; otherwise the text
    // must end in '.' and three digits, after two or three groups. E.g. "1:02:03.456" gives parts
    // {1, 2, 3} and ((1*60+2)*60+3)*1000+456 = 3723456 ms.
    for (;;) {
        size_t end = at;
        while (end < text.size() && IsDigit(text[end])) ++end;
        // An empty group ("1::02.000") or a fourth group is not a time.
        if (end == at || n == 3) return std::nullopt;
        parts[n++] = Digits(text, at, end);
        if (end < text.size() && text[end] == ':') {
            at = end + 1;
            continue;
        }
        // "12.345" fails because there is only one group; "1:02" fails for lack of the
        // milliseconds.
        if (end >= text.size() || text[end] != '.' || n < 2) return std::nullopt;
        // Exactly three millisecond digits are taken, so "1:02.5" is refused rather than read as
        // 500 ms.
        if (text.size() - (end + 1) != 3) return std::nullopt;
        for (size_t i = end + 1; i < text.size(); ++i)
            if (!IsDigit(text[i])) return std::nullopt;
        const uint64_t ms = Digits(text, end + 1, text.size());
        const uint64_t h = n == 3 ? parts[0] : 0, m = parts[n - 2], s = parts[n - 1];
        // In the short form the first group is minutes and is also capped at 59, so 75 minutes
        // must be written "01:15:00.000"; hours have no cap.
        if (m > 59 || s > 59) return std::nullopt;
        const uint64_t total = MulAdd(MulAdd(MulAdd(h, 60, m), 60, s), 1000, ms);
        // A saturated total lies above INT64_MAX and so reads as INT64_MAX, which ParsePosition
        // then finds past the end of any file.
        if (total > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return std::numeric_limits<int64_t>::max();
        return static_cast<int64_t>(total);
    }
}

Result<uint32_t> ParsePosition(const DocumentName& d, const std::string& text, bool endAllowed) {
    const AudioDocument& doc = d.doc;
    const uint32_t count = doc.GetFrameCount();
    if (text.find(':') != std::string::npos) {
        const std::optional<int64_t> ms = ParseTime(text);
        if (!ms) return Refused(NotAPosition(text));
        // The end of the last frame is the file's length, so a time equal to it is already past
        // the end; an empty document is refused here, before count - 1 below.
        if (count == 0 || *ms >= doc.FrameToMs(count)) return Refused(PastTheEnd(d, text, false));
        // The last frame starting at or before that time.
        uint32_t lo = 0, hi = count - 1;
        // The midpoint rounds up so that setting lo = mid always moves forward: with lo 3 and hi
        // 4, mid is 4. This relies on FrameToMs growing with the frame number.
        while (lo < hi) {
            const uint32_t mid = lo + (hi - lo + 1) / 2;
            if (doc.FrameToMs(mid) <= *ms)
                lo = mid;
            else
                hi = mid - 1;
        }
        return lo;
    }
    if (text.empty()) return Refused("a frame number or a time is missing");
    for (const char c : text)
        if (!IsDigit(c)) return Refused(NotAPosition(text));
    const uint64_t v = Digits(text, 0, text.size());
    // An overflowed v is kTooLarge, above any count, so it is refused the same way. With 250
    // frames, "250" passes only when endAllowed is set.
    if (v > count || (v == count && !endAllowed)) return Refused(PastTheEnd(d, text, endAllowed));
    return static_cast<uint32_t>(v);
}

Result<FrameRange> ParseRange(const DocumentName& d, const std::string& text) {
    // Times contain no '-', so the first '-' separates the two ends.
    const size_t dash = text.find('-');
    if (dash == std::string::npos) return Refused("not a range A-B (two frame numbers or times joined by -)");
    // "10-" leaves `last` empty, which ParsePosition refuses as a missing frame number or time.
    const std::string first = text.substr(0, dash), last = text.substr(dash + 1);
    // Both ends use the default endAllowed of false, so a range names existing frames only.
    Result<uint32_t> a = ParsePosition(d, first);
    if (!a) return std::move(a).failure();
    Result<uint32_t> b = ParsePosition(d, last);
    if (!b) return std::move(b).failure();
    if (*a > *b) return Refused("not a range: its end " + last + " lies before its start " + first);
    return FrameRange{*a, *b};
}

}  // namespace miravel::cli
