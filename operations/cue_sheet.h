// Cue sheets: the text files that list the tracks of one audio file by
// start time.  A sheet becomes the document's markers (one per track, at
// the frame playing at the track's start), and the markers of a saved
// document become a sheet for its file.
//
// Read: FILE, TRACK nn AUDIO, TITLE, PERFORMER and INDEX 01 mm:ss:ff (75
// sheet frames to the second) are taken; REM, INDEX 00 and the other
// commands of a track (FLAGS, ISRC, PREGAP, ...) are passed over.  A
// marker's name is the track's title, or "PERFORMER / TITLE" when the
// track names a performer of its own, cut to the marker's 99 bytes on a
// character boundary.  A sheet is taken whole or not at all: anything that
// is not a sheet this reader understands (binary bytes, a quote that does
// not close, a number too large, a track without a start, starts out of
// order or past the end of the document, more tracks than a document
// holds markers) gives one line saying what and where, and nothing
// changes.
//
// Written: one TRACK per marker in the order of their frames, with the
// marker's name as TITLE (split back into PERFORMER and TITLE at the first
// " / ") and INDEX 01 at the frame's start rounded up to the next sheet
// frame, which reads back as the same document frame.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/marker.h"
#include "resources/result.h"

namespace miravel {

class AudioDocument;

inline constexpr size_t kMaxCueSheetBytes = 1 << 20;
inline constexpr int kCueFramesPerSecond = 75;

struct CueTrack {
    int number = 0;
    std::string title;
    std::string performer;
    int64_t startSheetFrames = -1;  // INDEX 01 in 1/75 s; -1 until given
};

struct CueSheet {
    std::string file;  // FILE's name as given
    std::string title;
    std::string performer;
    std::vector<CueTrack> tracks;
};

// The sheet `text` holds; a BadInput failure whose reason is one line
// (with the line number) when it is not a sheet this reader takes.
Result<CueSheet> ParseCueSheet(std::string_view text);

// A track start in milliseconds.
int64_t CueStartMs(const CueTrack& t);

// The marker name of a track (see the top of the file).
std::string CueMarkerName(const CueTrack& t);

// The markers of `sheet` on `doc`; a BadInput failure (one line) when a
// start lies at or past the end of the document or there are more tracks
// than markers a document holds.
Result<std::vector<Marker>> CueSheetMarkers(const CueSheet& sheet, const AudioDocument& doc);

// The first frame of `doc` playing at `ms`; the frame count when `ms` is at
// or past the end.
uint32_t FrameAtMs(const AudioDocument& doc, int64_t ms);

// A sheet naming `fileName` with the markers of `doc` as tracks.
std::string WriteCueSheet(const AudioDocument& doc, std::string_view fileName);

}  // namespace miravel
