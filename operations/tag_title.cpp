/*
 * Reads a file's tags and takes a title from them. Id3v2Title walks the ID3v2 frames until it
 * finds TIT2 and decodes its text, which is Latin-1 or UTF-8. TagTitle falls back to the ID3v1
 * title field when that gives nothing. Both paths end in Trimmed, so trailing blanks and NULs
 * never reach a part's file name.
 */
#include "operations/tag_title.h"

#include "stream/tags.h"

namespace miravel {

namespace {

// Latin-1 text as UTF-8.
std::string FromLatin1(const uint8_t* p, size_t n) {
    std::string out;
    for (size_t i = 0; i < n && p[i] != 0; ++i) {
        if (p[i] < 0x80) {
            out += static_cast<char>(p[i]);
        } else {
            // A byte of 0x80 or more becomes two UTF-8 bytes: 0xE9 gives 0xC3 (0xC0 | 3) and 0xA9
            // (0x80 | 0x29).
            out += static_cast<char>(0xC0 | (p[i] >> 6));
            out += static_cast<char>(0x80 | (p[i] & 0x3F));
        }
    }
    return out;
}

std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

// TIT2 of an ID3v2.3 or 2.4 tag without unsynchronisation.
std::string Id3v2Title(const std::vector<uint8_t>& tag) {
    // Only versions 3 and 4 are read, and a tag whose header flags unsynchronisation (bit 0x80)
    // gives no title.
    if (tag.size() < kId3v2HeaderBytes || (tag[3] != 3 && tag[3] != 4) || (tag[5] & 0x80)) return {};
    size_t at = kId3v2HeaderBytes;
    while (at + 10 <= tag.size()) {
        const uint8_t* f = tag.data() + at;
        if (f[0] == 0) break;  // padding
        // Version 4 sizes use seven bits per byte, so bytes 00 00 01 00 give 128; version 3 sizes
        // are plain big-endian.
        const uint32_t size = tag[3] == 4 ? (uint32_t{f[4]} << 21 | uint32_t{f[5]} << 14 | uint32_t{f[6]} << 7 | f[7])
                                          : (uint32_t{f[4]} << 24 | uint32_t{f[5]} << 16 | uint32_t{f[6]} << 8 | f[7]);
        // Stops at a frame that claims more bytes than the tag holds; the loop test keeps the
        // subtraction from wrapping.
        if (size > tag.size() - at - 10) break;
        if (f[0] == 'T' && f[1] == 'I' && f[2] == 'T' && f[3] == '2' && size > 1 && f[9] == 0) {
            const uint8_t* text = f + 10;
            // The first text byte names the encoding: 0 is Latin-1 and 3 is UTF-8, and any other
            // encoding gives no title.
            if (text[0] == 0) return Trimmed(FromLatin1(text + 1, size - 1));
            if (text[0] == 3) return Trimmed(std::string(reinterpret_cast<const char*>(text + 1), size - 1));
            return {};
        }
        at += 10 + size;
    }
    return {};
}

}  // namespace

std::string TagTitle(const std::string& path) {
    const FileTags tags = ReadTags(path.c_str());
    std::string title = Id3v2Title(tags.id3v2);
    if (title.empty() && tags.id3v1.size() == kId3v1Bytes) title = Trimmed(FromLatin1(tags.id3v1.data() + 3, 30));
    return title;
}

}  // namespace miravel
