// libFuzzer target for the cue sheet reader (operations/cue_sheet.h): any text
// either becomes a sheet within the reader's limits or is refused with one
// line, and a sheet becomes markers on a document of a given length only
// where every track starts inside it.
//
// The input's first byte picks one of a few documents made in memory (no
// file behind them: frames of 26 ms from a made-up index, from none to
// about two hours); the rest is the sheet's text.  Checked:
//
//   - ParseCueSheet refusing: a one-line reason, of kind BadInput.
//   - ParseCueSheet taking it: at least one track; track numbers 1..99 and
//     increasing; every track with a start, the starts increasing; names
//     and titles free of line breaks and other control bytes.
//   - CueSheetMarkers: on success one marker per track (never more than a
//     document holds), each at the frame playing at its track's start, in
//     order, numbered as its track, named by CueMarkerName: zero-terminated
//     in its field and, where cut, cut to the field and, in UTF-8 text, on
//     the character boundary before it; on failure
//     one line, and some track does start at or past the end of the
//     document.
//   - The markers put on the document and written out with WriteCueSheet
//     read back as a sheet whose markers are at the same frames with the
//     same names; of markers that share a frame only the first is a track.
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "document/audio_document.h"
#include "operations/cue_sheet.h"

#define MIRAVEL_FUZZ_TARGET "cue_sheet_fuzz"
#include "tests/fuzz/fuzz_check.h"

namespace {

using namespace miravel;

constexpr size_t kKnobBytes = 1;
constexpr uint32_t kDocumentFrames[] = {0, 1, 115, 4000, 280000};  // none to about two hours
constexpr size_t kDocuments = sizeof kDocumentFrames / sizeof kDocumentFrames[0];

// A document of `frames` MPEG-1 frames at 44.1 kHz from an index made up
// here; it holds the index's references.
AudioDocument& Document(size_t which) {
    static AudioDocument* documents[kDocuments] = {};
    if (!documents[which]) {
        const uint32_t frames = kDocumentFrames[which];
        const FrameIndexRef index = FrameIndexRef::Create(EntryReferences::None);
        if (!index) std::abort();
        double t = 0;
        for (uint32_t i = 0; i < frames; ++i) {
            t += 1152 / 44.1;
            index->Append(uint64_t{i} * 3336, 100, 44100, 1, 128, 26, static_cast<uint32_t>(t));
        }
        index->SetSourceName("fuzz.mp3");
        index->SetLayerCode(1);
        index->SetVersionCode(1);
        auto* doc = new AudioDocument();
        // The frames hold the index from here on.
        if (frames > 0 && !doc->AppendFramesOf(*index, 0, frames - 1)) std::abort();
        documents[which] = doc;
    }
    return *documents[which];
}

bool OneLine(const std::string& s) {
    return !s.empty() && s.find('\n') == std::string::npos && s.find('\r') == std::string::npos;
}

bool FreeOfControls(const std::string& s) {
    for (char ch : s) {
        const auto b = static_cast<unsigned char>(ch);
        if ((b < 0x20 && b != '\t') || b == 0x7F) return false;
    }
    return true;
}

void CheckSheet(const CueSheet& sheet) {
    CHECK("sheet", !sheet.tracks.empty(), "a sheet without tracks was taken");
    CHECK("sheet-text", FreeOfControls(sheet.file) && FreeOfControls(sheet.title) && FreeOfControls(sheet.performer),
          "the sheet's FILE, TITLE or PERFORMER holds a control byte");
    for (size_t i = 0; i < sheet.tracks.size(); ++i) {
        const CueTrack& t = sheet.tracks[i];
        CHECK("sheet-number", t.number >= 1 && t.number <= 99, "track %zu is numbered %d", i, t.number);
        CHECK("sheet-start", t.startSheetFrames >= 0, "track %d has no start", t.number);
        CHECK("sheet-text", FreeOfControls(t.title) && FreeOfControls(t.performer),
              "track %d's TITLE or PERFORMER holds a control byte", t.number);
        if (i > 0) {
            const CueTrack& p = sheet.tracks[i - 1];
            CHECK("sheet-number", t.number > p.number, "track %d follows track %d", t.number, p.number);
            CHECK("sheet-start", t.startSheetFrames > p.startSheetFrames, "track %d starts at %lld, track %d at %lld",
                  t.number, static_cast<long long>(t.startSheetFrames), p.number,
                  static_cast<long long>(p.startSheetFrames));
        }
    }
}

// Lead bytes followed by as many continuation bytes as they announce.
bool IsUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const size_t more = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 9;
        if (more == 9 || i + more >= s.size()) return false;
        for (size_t k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += 1 + more;
    }
    return true;
}

// The marker name of `t` as the field holds it, checked against the full
// name.
void CheckName(const Marker& m, const CueTrack& t) {
    const size_t n = strnlen(m.name, kMarkerNameBytes);
    CHECK("marker-name", n < kMarkerNameBytes, "track %d's marker name is not zero-terminated", t.number);
    const std::string full = t.performer.empty() ? t.title : t.performer + " / " + t.title;
    const std::string_view name(m.name, n);
    CHECK("marker-name", name == CueMarkerName(t) && full.compare(0, n, name) == 0,
          "track %d's marker is named '%.*s'", t.number, static_cast<int>(n), m.name);
    if (n == full.size()) return;
    CHECK("marker-name", full.size() > kMarkerNameBytes - 1, "track %d's name of %zu bytes is cut at %zu", t.number,
          full.size(), n);
    // A character boundary exists only in UTF-8 text: there the cut loses
    // less than one character (at most four bytes) and splits none.
    if (IsUtf8(full))
        CHECK("marker-name",
              (static_cast<unsigned char>(full[n]) & 0xC0) != 0x80 && n + 4 > kMarkerNameBytes - 1,
              "track %d's name of %zu bytes is cut at %zu", t.number, full.size(), n);
}

void CheckMarkers(const CueSheet& sheet, AudioDocument& doc) {
    const uint32_t frames = doc.GetFrameCount();
    const int64_t endMs = frames > 0 ? doc.FrameToMs(frames) : 0;
    const Result<std::vector<Marker>> made = CueSheetMarkers(sheet, doc);
    bool pastEnd = false;
    for (const CueTrack& t : sheet.tracks) pastEnd = pastEnd || CueStartMs(t) >= endMs;
    if (!made) {
        const std::string& reason = made.failure().reason;
        CHECK("markers-refused", OneLine(reason), "a refusal that is not one line: '%s'", reason.c_str());
        CHECK("markers-refused", pastEnd, "refused (%s), yet every track starts before the end at %lld ms",
              reason.c_str(), static_cast<long long>(endMs));
        return;
    }
    const std::vector<Marker>& markers = *made;
    CHECK("markers", !pastEnd, "taken, yet a track starts at or past the end at %lld ms", static_cast<long long>(endMs));
    CHECK("markers", markers.size() == sheet.tracks.size() && markers.size() <= kMaxMarkers,
          "%zu markers for %zu tracks", markers.size(), sheet.tracks.size());
    if (markers.size() != sheet.tracks.size()) return;
    for (size_t i = 0; i < markers.size(); ++i) {
        const Marker& m = markers[i];
        const CueTrack& t = sheet.tracks[i];
        const int64_t ms = CueStartMs(t);
        CHECK("markers-frame",
              m.position < frames && doc.FrameToMs(m.position) <= ms && ms < doc.FrameToMs(m.position + 1),
              "track %d at %lld ms has its marker at frame %u (%lld ms)", t.number, static_cast<long long>(ms),
              m.position, static_cast<long long>(m.position < frames ? doc.FrameToMs(m.position) : -1));
        CHECK("markers-frame", i == 0 || m.position >= markers[i - 1].position, "marker %zu before marker %zu", i,
              i - 1);
        CHECK("markers-number", m.number == t.number && m.kind == PlainMarker, "track %d's marker: number %d kind %d",
              t.number, m.number, m.kind);
        CheckName(m, t);
    }

    // Written out and read back.  Of markers that share a frame, the sheet
    // holds the first: a track starts after the one before it.
    std::vector<Marker> expected;
    for (const Marker& m : markers)
        if (expected.empty() || m.position != expected.back().position) expected.push_back(m);
    doc.ReplaceMarkers(markers);
    const Result<CueSheet> back = ParseCueSheet(WriteCueSheet(doc, sheet.file.empty() ? "out.mp3" : sheet.file));
    CHECK("round-trip", back.ok(), "the written sheet does not read back: %s", back.failure().reason.c_str());
    const Result<std::vector<Marker>> readBack = back ? CueSheetMarkers(*back, doc) : back.failure();
    CHECK("round-trip", readBack.ok(), "the written sheet's markers are refused: %s",
          readBack.failure().reason.c_str());
    const std::vector<Marker> again = readBack ? *readBack : std::vector<Marker>{};
    CHECK("round-trip", again.size() == expected.size(), "%zu markers back of %zu", again.size(), expected.size());
    for (size_t i = 0; i < again.size() && i < expected.size(); ++i)
        CHECK("round-trip",
              again[i].position == expected[i].position && std::strcmp(again[i].name, expected[i].name) == 0,
              "marker %zu comes back at frame %u named '%s', was at %u named '%s'", i, again[i].position,
              again[i].name, expected[i].position, expected[i].name);
    doc.ReplaceMarkers({});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kKnobBytes) return 0;
    AudioDocument& doc = Document(data[0] % kDocuments);
    const std::string_view text(reinterpret_cast<const char*>(data + kKnobBytes), size - kKnobBytes);

    const Result<CueSheet> sheet = ParseCueSheet(text);
    if (!sheet) {
        const std::string& reason = sheet.failure().reason;
        CHECK("refused", OneLine(reason), "a refusal that is not one line: '%s'", reason.c_str());
        CHECK("refused", sheet.failure().kind == FailureKind::BadInput, "a refusal of kind %d",
              static_cast<int>(sheet.failure().kind));
        return 0;
    }
    CheckSheet(*sheet);
    CheckMarkers(*sheet, doc);
    return 0;
}
