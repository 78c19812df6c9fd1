// Hand-built RIFF files for tests: a form type and a list of chunks written
// exactly as given (sizes may be made to lie), independent of the program's
// own RIFF writer.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace miravel::test {

// Appends raw bytes (resize and copy: GCC 12 warns wrongly about
// vector::insert of small ranges at -O2).
inline void PutBytes(std::vector<uint8_t>& out, const void* data, size_t n) {
    const size_t at = out.size();
    out.resize(at + n);
    if (n) std::memcpy(out.data() + at, data, n);
}

inline void PutLE(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

struct RawChunk {
    std::string id;               // four characters
    std::vector<uint8_t> data;
    int64_t declaredSize = -1;    // size field to write; -1 = data.size()
};

// "RIFF" size form, then the chunks, each followed by a pad byte when odd.
inline std::vector<uint8_t> BuildRiff(const std::string& form, const std::vector<RawChunk>& chunks) {
    std::vector<uint8_t> out;
    PutBytes(out, "RIFF\0\0\0\0", 8);
    PutBytes(out, form.data(), 4);
    for (const RawChunk& c : chunks) {
        PutBytes(out, c.id.data(), 4);
        PutLE(out, c.declaredSize >= 0 ? static_cast<uint64_t>(c.declaredSize) : c.data.size(), 4);
        PutBytes(out, c.data.data(), c.data.size());
        if (c.data.size() % 2) out.push_back(0);
    }
    const uint32_t size = static_cast<uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(size >> (8 * i));
    return out;
}

// A chunk as earlier versions of the program wrote one before a 4-aligned
// chunk: `data` followed by 1 to 3 spaces up to a multiple of 4, the size
// counting those spaces (`sizeCountsSpaces`, as the 'data' chunk did) or
// not (as for the chunks copied from a source file).  BuildRiff adds no pad
// byte after it: the bytes given are a multiple of 4.
inline RawChunk SpacedChunk(const std::string& id, std::vector<uint8_t> data, bool sizeCountsSpaces) {
    const size_t size = data.size();
    while (data.size() % 4) data.push_back(' ');
    return {id, data, static_cast<int64_t>(sizeCountsSpaces ? data.size() : size)};
}

// A 'fmt ' payload: format tag and the word at offset 18 (layer or id),
// flags at 30; `size` bytes long (40 for tag 0x0050, 30 for 0x0055).
inline std::vector<uint8_t> FormatChunk(uint16_t tag, uint16_t word18, uint16_t flags = 0x10, size_t size = 40) {
    std::vector<uint8_t> f(size < 32 ? 32 : size, 0);
    f[0] = static_cast<uint8_t>(tag);
    f[1] = static_cast<uint8_t>(tag >> 8);
    f[2] = 2;
    f[18] = static_cast<uint8_t>(word18);
    f[19] = static_cast<uint8_t>(word18 >> 8);
    f[30] = static_cast<uint8_t>(flags);
    f[31] = static_cast<uint8_t>(flags >> 8);
    f.resize(size);
    return f;
}

// One index record, 24 bytes ('syn1') or 20 bytes ('sync').
inline std::vector<uint8_t> IndexRecord(uint64_t bitOffset, uint16_t level, bool wide = true) {
    std::vector<uint8_t> r;
    PutLE(r, bitOffset, wide ? 8 : 4);
    PutLE(r, level, 2);
    PutLE(r, 44100, 4);
    PutLE(r, 1, 2);
    PutLE(r, 128, 2);
    PutLE(r, 26, 2);
    PutLE(r, 26, 4);
    return r;
}

// A 108-byte marker record.
inline std::vector<uint8_t> MarkerRecord(uint32_t position, uint16_t kind, uint16_t number, const char* name) {
    std::vector<uint8_t> r;
    PutLE(r, position, 4);
    PutLE(r, kind, 2);
    PutLE(r, number, 2);
    char text[100] = {};
    std::memcpy(text, name, std::strlen(name) < 99 ? std::strlen(name) : 99);
    PutBytes(r, text, sizeof text);
    return r;
}

}  // namespace miravel::test
