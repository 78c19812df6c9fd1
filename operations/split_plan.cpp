/*
 * Plans how a document is cut into parts and what each part's file is called. Each Parts* function
 * turns a source of cuts (markers, silences, a fixed interval or a cue sheet) into frame starts
 * for PartsFromStarts. PartsFromStarts makes inclusive ranges that cover every frame without
 * overlap. Markers and sheets also supply titles. PartFileNames then fills a name pattern for each
 * part, cleans it with SanitizePartName and keeps the names distinct under CaseFoldedName.
 */
#include "operations/split_plan.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "document/audio_document.h"

namespace miravel {

namespace {

// `text` cut to at most `max` bytes without splitting a UTF-8 sequence.
void CutOnCharacter(std::string& text, size_t max) {
    if (text.size() <= max) return;
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    text.resize(n);
}

// The small letter of a capital code point (see CaseFoldedName); the code
// point itself for any other.
char32_t SmallLetter(char32_t c) {
    // Matches the even offsets of a range where capitals and small letters alternate, capital
    // first.
    const auto evenUp = [c](char32_t first, char32_t last) { return c >= first && c <= last && (c - first) % 2 == 0; };
    // Basic Latin and Latin-1 capitals sit 0x20 below their small letters; 0xD7, the
    // multiplication sign, is left as it is.
    if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
    // Latin Extended-A: pairs, capital first.
    if (evenUp(0x100, 0x12F) || evenUp(0x132, 0x137) || evenUp(0x139, 0x148) || evenUp(0x14A, 0x177) ||
        evenUp(0x179, 0x17E))
        return c + 1;
    if (c == 0x178) return 0xFF;
    // Greek.
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return c + 0x25;
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return c + 0x3F;
    // Cyrillic.
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    if (evenUp(0x460, 0x481) || evenUp(0x48A, 0x4BF) || evenUp(0x4D0, 0x52F)) return c + 1;
    return c;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void ReplaceAll(std::string& s, std::string_view what, std::string_view with) {
    // The search resumes after the inserted text, so a replacement that holds `what` is not
    // replaced again.
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
}

}  // namespace

std::vector<PartPlan> PartsFromStarts(uint32_t frameCount, std::vector<uint32_t> starts) {
    std::vector<PartPlan> parts;
    if (frameCount == 0) return parts;
    // Frame 0 is always a start; duplicates and starts at or past the end are dropped. With 100
    // frames and starts {50, 50, 120}, the parts become 0-49 and 50-99.
    starts.push_back(0);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    while (!starts.empty() && starts.back() >= frameCount) starts.pop_back();
    for (size_t i = 0; i < starts.size(); ++i) {
        // Each part ends just before the next start, and the last part ends at the final frame.
        const uint32_t last = i + 1 < starts.size() ? starts[i + 1] - 1 : frameCount - 1;
        parts.push_back({{starts[i], last}, {}, {}});
    }
    return parts;
}

std::vector<PartPlan> PartsAtMarkers(const AudioDocument& doc) {
    std::vector<uint32_t> starts;
    for (const Marker& m : doc.Markers()) starts.push_back(m.position);
    std::vector<PartPlan> parts = PartsFromStarts(doc.GetFrameCount(), starts);
    // A part takes the name of the first marker on its first frame, in the document's order; a
    // part with no such marker keeps an empty title.
    for (PartPlan& p : parts)
        for (const Marker& m : doc.Markers())
            if (m.position == p.frames.first) {
                p.title.assign(m.name, strnlen(m.name, kMarkerNameBytes - 1));
                break;
            }
    return parts;
}

std::vector<PartPlan> PartsAtSilences(uint32_t frameCount, const std::vector<FrameRange>& silences) {
    std::vector<uint32_t> starts;
    for (const FrameRange& s : silences) {
        // A silence at the very start, or one that reaches the last frame, makes no cut. Any other
        // silence cuts at its middle, so frames 10 to 19 start a part at 15.
        if (s.first == 0 || s.last + 1 >= frameCount) continue;
        starts.push_back(s.first + (s.last - s.first + 1) / 2);
    }
    return PartsFromStarts(frameCount, starts);
}

std::vector<PartPlan> PartsEvery(const AudioDocument& doc, int minutes) {
    std::vector<uint32_t> starts;
    const uint32_t n = doc.GetFrameCount();
    // Zero or fewer minutes give a single part. Otherwise a cut falls at each multiple of the
    // interval before the end, on the frame playing at that time.
    if (minutes > 0) {
        const int64_t step = int64_t{minutes} * 60'000;
        for (int64_t at = step; at < doc.FrameToMs(n); at += step) starts.push_back(FrameAtMs(doc, at));
    }
    return PartsFromStarts(n, starts);
}

Result<std::vector<PartPlan>> PartsFromCueSheet(const CueSheet& sheet, const AudioDocument& doc) {
    Result<std::vector<Marker>> found = CueSheetMarkers(sheet, doc);
    if (!found) return std::move(found).failure();
    const std::vector<Marker>& markers = *found;
    std::vector<uint32_t> starts;
    // The first track's start is not a cut, so any audio before it joins the first part.
    for (size_t i = 1; i < markers.size(); ++i) starts.push_back(markers[i].position);
    std::vector<PartPlan> made = PartsFromStarts(doc.GetFrameCount(), starts);
    // A part is named by the first track that starts in its first frame
    // (the first part by the first track); tracks that start in one frame
    // fold into one part.
    for (PartPlan& p : made) {
        size_t t = 0;
        while (t + 1 < markers.size() && markers[t].position < p.frames.first) ++t;
        p.title = sheet.tracks[t].title;
        p.performer = sheet.tracks[t].performer.empty() ? sheet.performer : sheet.tracks[t].performer;
    }
    return made;
}

std::string SanitizePartName(std::string_view name) {
    std::string out;
    for (char ch : name) {
        const auto b = static_cast<unsigned char>(ch);
        // Control bytes and both kinds of slash become underscores, so a name holds no path
        // separator.
        out += (b < 0x20 || b == 0x7F || ch == '/' || ch == '\\') ? '_' : ch;
    }
    size_t lead = 0;
    while (lead < out.size() && (out[lead] == '.' || out[lead] == ' ')) ++lead;
    out.erase(0, lead);
    // Trailing dots and blanks are trimmed after the cut, which can expose new ones; a name left
    // empty becomes "part".
    CutOnCharacter(out, kMaxPartNameBytes);
    while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
    if (out.empty()) out = "part";
    return out;
}

std::string CaseFoldedName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size();) {
        const auto b = static_cast<unsigned char>(name[i]);
        // Only one- and two-byte sequences hold letters that change here.
        if (b < 0x80) {
            AppendUtf8(out, SmallLetter(b));
            ++i;
            continue;
        }
        // A two-byte sequence with a valid lead (0xC2 and up) and a continuation byte is decoded,
        // lowered and re-encoded: É (C3 89) becomes é (C3 A9). Longer or broken sequences are
        // copied byte by byte.
        if ((b & 0xE0) == 0xC0 && b >= 0xC2 && i + 1 < name.size() &&
            (static_cast<unsigned char>(name[i + 1]) & 0xC0) == 0x80) {
            const char32_t c = (char32_t{b & 0x1Fu} << 6) | (static_cast<unsigned char>(name[i + 1]) & 0x3Fu);
            AppendUtf8(out, SmallLetter(c));
            i += 2;
            continue;
        }
        out += name[i++];
    }
    return out;
}

std::vector<std::string> PartFileNames(const std::vector<PartPlan>& parts, std::string_view pattern,
                                       std::string_view tagTitle, std::string_view fileStem,
                                       std::string_view extension) {
    std::vector<std::string> names;
    std::set<std::string> taken;
    for (size_t i = 0; i < parts.size(); ++i) {
        char number[24];
        std::snprintf(number, sizeof number, "%02zu", i + 1);
        // An untitled part takes the tag title, then the file stem.
        const std::string title = !parts[i].title.empty() ? parts[i].title
                                  : !tagTitle.empty()     ? std::string(tagTitle)
                                                          : std::string(fileStem);
        std::string name(pattern);
        ReplaceAll(name, "{n}", number);
        ReplaceAll(name, "{title}", title);
        ReplaceAll(name, "{performer}", parts[i].performer);
        ReplaceAll(name, "{file}", fileStem);
        std::string safe = SanitizePartName(name);
        std::string unique = safe + std::string(extension);
        // Names are compared case-folded. After "intro.mp3", a second name "Intro.mp3" becomes
        // "Intro (2).mp3".
        for (int k = 2; taken.count(CaseFoldedName(unique)); ++k)
            unique = safe + " (" + std::to_string(k) + ")" + std::string(extension);
        taken.insert(CaseFoldedName(unique));
        names.push_back(unique);
    }
    return names;
}

}  // namespace miravel
