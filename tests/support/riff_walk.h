// A RIFF file walked the way a general RIFF reader walks it, for tests that
// check what the program writes: the form size is the file size - 8, each
// chunk is its 8-byte header and its declared size, an odd size is followed
// by one pad byte, and the next chunk starts right after.  Nothing else is
// stepped over, so any byte between chunks that no size accounts for ends
// the walk with a fault.  Written apart from the program's own reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace miravel::test {

struct WalkedChunk {
    std::string id;
    uint64_t headerOffset = 0;
    uint32_t size = 0;  // as declared
};

struct RiffWalk {
    std::vector<WalkedChunk> chunks;
    std::string fault;  // empty when the file is a well-formed RIFF file

    // The chunks other than `skipped` (the 'JUNK' filler by default), in order.
    std::vector<std::string> Ids(const std::string& skipped = "JUNK") const {
        std::vector<std::string> ids;
        for (const WalkedChunk& c : chunks)
            if (c.id != skipped) ids.push_back(c.id);
        return ids;
    }
    const WalkedChunk* Find(const std::string& id) const {
        for (const WalkedChunk& c : chunks)
            if (c.id == id) return &c;
        return nullptr;
    }
};

inline uint32_t WalkLE32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

inline RiffWalk WalkRiff(const std::vector<uint8_t>& f) {
    RiffWalk w;
    if (f.size() < 12 || std::string(f.begin(), f.begin() + 4) != "RIFF") {
        w.fault = "no RIFF header";
        return w;
    }
    if (WalkLE32(f.data() + 4) != f.size() - 8) {
        w.fault = "RIFF size " + std::to_string(WalkLE32(f.data() + 4)) + ", file size - 8 is " +
                  std::to_string(f.size() - 8);
        return w;
    }
    uint64_t at = 12;
    while (at < f.size()) {
        if (at + 8 > f.size()) {
            w.fault = "a chunk header at " + std::to_string(at) + " runs past the end of the file";
            return w;
        }
        WalkedChunk c;
        c.id.assign(reinterpret_cast<const char*>(f.data() + at), 4);
        c.headerOffset = at;
        c.size = WalkLE32(f.data() + at + 4);
        for (char ch : c.id)
            if (ch < 0x20 || ch > 0x7E) {
                w.fault = "no chunk identifier at " + std::to_string(at);
                return w;
            }
        const uint64_t end = at + 8 + c.size, padded = end + (c.size & 1u);
        w.chunks.push_back(c);
        if (padded > f.size()) {
            w.fault = "chunk '" + c.id + "' at " + std::to_string(at) + " (" + std::to_string(c.size) +
                      " bytes and pad) runs past the end of the file";
            return w;
        }
        at = padded;
    }
    return w;
}

}  // namespace miravel::test
