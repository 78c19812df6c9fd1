/*
 * Turns cue sheet text into a CueSheet, turns that into markers on a document, and writes a
 * document's markers back out as sheet text. ParseCueSheet walks the text line by line, splitting
 * each line with LineReader and checking numbers and times with ParseDecimal and ParseCueTime, and
 * it stops at the first line it cannot take. CueSheetMarkers maps each track's start through
 * CueStartMs and FrameAtMs to a document frame and names the marker with CueMarkerName.
 * WriteCueSheet goes the other way, rounding each marker's time up to a sheet frame so that
 * reading the sheet back lands on the same frame.
 */
#include "operations/cue_sheet.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "document/audio_document.h"

namespace miravel {

namespace {

constexpr size_t kMaxLineBytes = 4096;
// Track numbers run from 1 to this, and WriteCueSheet stops after writing this many tracks.
constexpr int kMaxTrackNumber = 99;
constexpr int64_t kMaxMinutes = 99'999;  // far past any file

// Commands a sheet may hold that do not bear on markers.
constexpr const char* kPassedOver[] = {"REM",      "CATALOG", "CDTEXTFILE", "FLAGS",   "ISRC",
                                       "SONGWRITER", "PREGAP", "POSTGAP",    "COMPOSER", "ARRANGER",
                                       "MESSAGE",  "DISC_ID", "GENRE",      "UPC_EAN", "TOC_INFO1"};

// One line split into its command and the rest.
class LineReader {
public:
    explicit LineReader(std::string_view line) : rest_(line) {}

    // The next word (up to blanks); empty at the end.
    std::string_view Word() {
        SkipBlanks();
        size_t n = 0;
        while (n < rest_.size() && rest_[n] != ' ' && rest_[n] != '\t') ++n;
        std::string_view w = rest_.substr(0, n);
        rest_.remove_prefix(n);
        return w;
    }

    // A value: "quoted text" or one word.  False when a quote does not close.
    bool Value(std::string& out) {
        SkipBlanks();
        // A quoted value may hold blanks and ends at the next quote, so it can never contain a
        // quote of its own; this is why Quoted turns quotes into apostrophes.
        if (!rest_.empty() && rest_.front() == '"') {
            const size_t close = rest_.find('"', 1);
            if (close == std::string_view::npos) return false;
            out.assign(rest_.substr(1, close - 1));
            rest_.remove_prefix(close + 1);
            return true;
        }
        const std::string_view w = Word();
        // An unquoted word that holds a quote, such as ab"c, is refused rather than taken as text.
        if (w.find('"') != std::string_view::npos) return false;
        out.assign(w);
        return true;
    }

    bool AtEnd() {
        SkipBlanks();
        return rest_.empty();
    }

private:
    void SkipBlanks() {
        while (!rest_.empty() && (rest_.front() == ' ' || rest_.front() == '\t')) rest_.remove_prefix(1);
    }
    std::string_view rest_;
};

// Digits only, at most `max`.
bool ParseDecimal(std::string_view s, int64_t max, int64_t& value) {
    // At most nine digits, so the value stays below one billion before the `max` test; an empty
    // string, a sign or a blank fails.
    if (s.empty() || s.size() > 9) return false;
    value = 0;
    for (char ch : s) {
        if (ch < '0' || ch > '9') return false;
        value = value * 10 + (ch - '0');
    }
    return value <= max;
}

// mm:ss:ff in sheet frames.
bool ParseCueTime(std::string_view s, int64_t& frames) {
    const size_t a = s.find(':');
    // b stays npos when the first colon is missing, so one test covers both colons; anything after
    // the second colon must be frame digits.
    const size_t b = a == std::string_view::npos ? a : s.find(':', a + 1);
    if (b == std::string_view::npos) return false;
    int64_t mm = 0, ss = 0, ff = 0;
    if (!ParseDecimal(s.substr(0, a), kMaxMinutes, mm) || !ParseDecimal(s.substr(a + 1, b - a - 1), 59, ss) ||
        !ParseDecimal(s.substr(b + 1), kCueFramesPerSecond - 1, ff))
        return false;
    // For example, 03:25:40 gives (3 × 60 + 25) × 75 + 40 = 15415 sheet frames.
    frames = (mm * 60 + ss) * kCueFramesPerSecond + ff;
    return true;
}

// The match is exact and case-sensitive, and a matched line is skipped whole with its arguments
// unchecked.
bool IsPassedOver(std::string_view command) {
    for (const char* c : kPassedOver)
        if (command == c) return true;
    return false;
}

// `text` cut to at most `max` bytes without splitting a UTF-8 sequence.
std::string CutOnCharacter(std::string text, size_t max) {
    if (text.size() <= max) return text;
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    text.resize(n);
    return text;
}

// A value for a quoted field: the quotes that a value cannot hold become
// apostrophes, line breaks blanks.
std::string Quoted(std::string_view value) {
    std::string out = "\"";
    for (char ch : value) out += ch == '"' ? '\'' : (ch == '\n' || ch == '\r') ? ' ' : ch;
    return out + "\"";
}

}  // namespace

Result<CueSheet> ParseCueSheet(std::string_view text) {
    CueSheet parsed;
    if (text.size() > kMaxCueSheetBytes)
        return Fail(FailureKind::BadInput, "the sheet is larger than " + std::to_string(kMaxCueSheetBytes) + " bytes");
    // A byte-order mark is passed over.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    size_t lineNumber = 0;
    auto fail = [&](const std::string& what) {
        return Fail(FailureKind::BadInput, "line " + std::to_string(lineNumber) + ": " + what);
    };
    while (!text.empty()) {
        ++lineNumber;
        // A last line with no newline is read too: end is npos, substr takes the rest and
        // remove_prefix empties text, which ends the loop.
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // The carriage return of a CRLF line end is dropped before the length and byte checks.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() > kMaxLineBytes) return fail("the line is longer than " + std::to_string(kMaxLineBytes) + " bytes");
        for (char ch : line) {
            const auto b = static_cast<unsigned char>(ch);
            // Any control byte other than a tab, or DEL, fails the whole sheet; LineReader treats
            // tabs as blanks.
            if ((b < 0x20 && b != '\t') || b == 0x7F) return fail("binary bytes: this is not a text file");
        }
        LineReader r(line);
        const std::string_view command = r.Word();
        // Blank lines and passed-over commands leave nothing behind. Commands match
        // case-sensitively, so a lower-case command reaches the unknown-command failure.
        if (command.empty() || IsPassedOver(command)) continue;
        // Null before the first TRACK, which sends TITLE and PERFORMER to the sheet itself and
        // makes INDEX fail.
        CueTrack* track = parsed.tracks.empty() ? nullptr : &parsed.tracks.back();
        if (command == "FILE") {
            if (!parsed.file.empty()) return fail("a second FILE: one sheet names one file here");
            if (!r.Value(parsed.file) || parsed.file.empty()) return fail("FILE needs a name in quotes");
            continue;  // the file type after the name is not looked at
        }
        if (command == "TRACK") {
            int64_t n = 0;
            if (!ParseDecimal(r.Word(), kMaxTrackNumber, n) || n == 0)
                return fail("TRACK needs a number from 1 to " + std::to_string(kMaxTrackNumber));
            // Numbers must strictly increase but may skip: TRACK 01 then TRACK 03 is taken, while
            // a repeated 02 is not.
            if (track && n <= track->number) return fail("track numbers must increase");
            if (r.Word() != "AUDIO") return fail("only AUDIO tracks are read");
            // Each track's INDEX 01 is checked here, when the next TRACK begins, and for the last
            // track after the loop. So every earlier track has a start whenever INDEX compares
            // against it.
            if (track && track->startSheetFrames < 0) return fail("track " + std::to_string(track->number) + " has no INDEX 01");
            parsed.tracks.push_back({static_cast<int>(n), {}, {}, -1});
            continue;
        }
        if (command == "TITLE" || command == "PERFORMER") {
            std::string value;
            if (!r.Value(value)) return fail(std::string(command) + ": a quote that does not close");
            if (!r.AtEnd()) return fail(std::string(command) + ": text after the value (missing quotes?)");
            // A repeated TITLE or PERFORMER replaces the earlier value.
            std::string& field = command == "TITLE" ? (track ? track->title : parsed.title)
                                                    : (track ? track->performer : parsed.performer);
            field = std::move(value);
            continue;
        }
        if (command == "INDEX") {
            if (!track) return fail("INDEX before any TRACK");
            int64_t n = 0, at = 0;
            if (!ParseDecimal(r.Word(), 99, n)) return fail("INDEX needs a number from 0 to 99");
            const std::string_view time = r.Word();
            if (!ParseCueTime(time, at))
                return fail("INDEX needs a time mm:ss:ff (seconds below 60, frames below 75), not '" +
                            std::string(time.substr(0, 20)) + "'");
            // Other index numbers pass the checks above and are then dropped; only INDEX 01 sets a
            // start.
            if (n != 1) continue;
            if (track->startSheetFrames >= 0) return fail("a second INDEX 01 in one track");
            // Starts must strictly increase, so two tracks at the same time fail.
            if (parsed.tracks.size() > 1 && at <= parsed.tracks[parsed.tracks.size() - 2].startSheetFrames)
                return fail("track starts must increase");
            track->startSheetFrames = at;
            continue;
        }
        return fail("unknown command '" + std::string(command.substr(0, 20)) + "'");
    }
    // An empty sheet, or one holding only passed-over lines, fails here with the last line number
    // read.
    if (parsed.tracks.empty()) return fail("no TRACK");
    if (parsed.tracks.back().startSheetFrames < 0)
        return fail("track " + std::to_string(parsed.tracks.back().number) + " has no INDEX 01");
    return parsed;
}

// Truncates: 15415 sheet frames give 15415 × 1000 / 75 = 205533 ms.
int64_t CueStartMs(const CueTrack& t) { return t.startSheetFrames * 1000 / kCueFramesPerSecond; }

std::string CueMarkerName(const CueTrack& t) {
    // A performer with an empty title still gives "performer / ".
    std::string name = t.performer.empty() ? t.title : t.performer + " / " + t.title;
    // One byte short of kMarkerNameBytes, the same bound WriteCueSheet and PartsAtMarkers use with
    // strnlen when they read a name back.
    return CutOnCharacter(std::move(name), kMarkerNameBytes - 1);
}

uint32_t FrameAtMs(const AudioDocument& doc, int64_t ms) {
    const uint32_t n = doc.GetFrameCount();
    // An empty document, or a time at or past the end of the last frame, gives the frame count,
    // which callers take as past the end.
    if (n == 0 || ms >= doc.FrameToMs(n)) return n;
    // The last frame that starts at or before `ms`.
    uint32_t lo = 0, hi = n - 1;
    // Binary search for the largest frame starting at or before ms. The mid rounds up, so lo = mid
    // always narrows the range; a time before the second frame ends on frame 0.
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo + 1) / 2;
        if (doc.FrameToMs(mid) <= ms)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

Result<std::vector<Marker>> CueSheetMarkers(const CueSheet& sheet, const AudioDocument& doc) {
    if (sheet.tracks.size() > kMaxMarkers)
        return Fail(FailureKind::BadInput, std::to_string(sheet.tracks.size()) + " tracks: a file holds at most " +
                                               std::to_string(kMaxMarkers) + " markers");
    std::vector<Marker> made;
    for (const CueTrack& t : sheet.tracks) {
        const uint32_t frame = FrameAtMs(doc, CueStartMs(t));
        // FrameAtMs returns the frame count only for a start at or past the document's end.
        if (frame >= doc.GetFrameCount())
            return Fail(FailureKind::BadInput, "track " + std::to_string(t.number) + " starts past the end of the file");
        Marker m;
        m.position = frame;
        m.kind = PlainMarker;
        m.number = static_cast<int16_t>(t.number);
        const std::string name = CueMarkerName(t);
        // CueMarkerName keeps the name to at most kMarkerNameBytes - 1 bytes.
        std::memcpy(m.name, name.data(), name.size());
        made.push_back(m);
    }
    return made;
}

std::string WriteCueSheet(const AudioDocument& doc, std::string_view fileName) {
    // The sort is stable, so among markers on one frame the first in the document's order is the
    // one written.
    std::vector<Marker> markers = doc.Markers();
    std::stable_sort(markers.begin(), markers.end(),
                     [](const Marker& a, const Marker& b) { return a.position < b.position; });
    std::string out = "FILE " + Quoted(fileName) + " MP3\n";
    int number = 0;
    const Marker* previous = nullptr;
    for (const Marker& m : markers) {
        if (number == kMaxTrackNumber) break;
        // A track starts after the one before it: a marker on the same
        // frame as the one before it cannot be a track of its own.
        if (previous && m.position == previous->position) continue;
        previous = &m;
        const std::string name(m.name, strnlen(m.name, kMarkerNameBytes - 1));
        // "performer / title", as reading a sheet names a marker; a name
        // that begins with " / " has no performer and is all title.
        const size_t found = name.find(" / ");
        const size_t split = found == 0 ? std::string::npos : found;
        char line[64];
        // Tracks are numbered 01, 02 and so on over the markers actually written, not by the
        // markers' own numbers.
        std::snprintf(line, sizeof line, "  TRACK %02d AUDIO\n", ++number);
        out += line;
        out += "    TITLE " + Quoted(split == std::string::npos ? name : name.substr(split + 3)) + "\n";
        if (split != std::string::npos) out += "    PERFORMER " + Quoted(name.substr(0, split)) + "\n";
        // Rounded up to a sheet frame: it reads back inside the same frame.
        const int64_t ms = doc.FrameToMs(m.position);
        // A frame at 205533 ms gives (205533 × 75 + 999) / 1000 = 15415, which CueStartMs turns
        // back into 205533 ms.
        const int64_t at = (ms * kCueFramesPerSecond + 999) / 1000;
        // 15415 sheet frames print as 03:25:40.
        std::snprintf(line, sizeof line, "    INDEX 01 %02lld:%02lld:%02lld\n",
                      static_cast<long long>(at / kCueFramesPerSecond / 60),
                      static_cast<long long>(at / kCueFramesPerSecond % 60),
                      static_cast<long long>(at % kCueFramesPerSecond));
        out += line;
    }
    return out;
}

}  // namespace miravel
