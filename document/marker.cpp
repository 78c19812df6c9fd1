/*
 * Converts markers to and from their little-endian record: position at offset 0, kind at 4, number
 * at 6, name from 8.
 */
#include "document/marker.h"

#include "stream/little_endian.h"

namespace miravel {

Marker DecodeMarker(const uint8_t* in) {
    Marker m;
    m.position = GetLE32(in);
    m.kind = static_cast<int16_t>(GetLE16(in + 4));
    m.number = static_cast<int16_t>(GetLE16(in + 6));
    size_t n = 0;
    while (n < kMarkerNameBytes - 1 && in[8 + n] != 0) ++n;
    std::memcpy(m.name, in + 8, n);
    m.name[n] = '\0';
    return m;
}

void EncodeMarker(const Marker& m, uint8_t* out) {
    PutLE32(out, m.position);
    PutLE16(out + 4, static_cast<uint16_t>(m.kind));
    PutLE16(out + 6, static_cast<uint16_t>(m.number));
    // Zeroing first pads the name field past the text.
    std::memset(out + 8, 0, kMarkerNameBytes);
    std::memcpy(out + 8, m.name, strnlen(m.name, kMarkerNameBytes - 1));
}

}  // namespace miravel
