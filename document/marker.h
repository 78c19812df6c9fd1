// A marker names a document frame: a cue-in point, a cue-out point or a
// plain marker, with a short text.  The record has the same 108-byte
// little-endian layout in memory and in a file's 'mark' chunk.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace miravel {

enum MarkerKind : int16_t { CueIn = 0, CueOut = 1, PlainMarker = 2 };

inline constexpr size_t kMarkerRecordBytes = 108;
inline constexpr size_t kMarkerNameBytes = 100;
inline constexpr size_t kMaxMarkers = 100;

struct Marker {
    uint32_t position = 0;  // document frame number
    int16_t kind = PlainMarker;
    int16_t number = 0;
    char name[kMarkerNameBytes] = {};  // zero-terminated, at most 99 characters
};

// The record at `in` (fields as stored; the name up to its terminating
// zero, cut at 99 characters), and the record of `m`.
Marker DecodeMarker(const uint8_t* in);
void EncodeMarker(const Marker& m, uint8_t* out);

}  // namespace miravel
