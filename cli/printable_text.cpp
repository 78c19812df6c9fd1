/*
 * Escapes text for a terminal one byte or one UTF-8 character at a time. Printable ASCII is copied
 * and a backslash is doubled. A well-formed UTF-8 sequence of a printable character is copied
 * whole. Every other byte is written as \xNN. PrintableSequence decodes and checks a single
 * sequence.
 */
#include "cli/printable_text.h"

#include <cstdint>

namespace miravel::cli {

namespace {

// The length of the well-formed UTF-8 sequence of a printable character
// at the start of `s`; 0 when it does not start with one.
size_t PrintableSequence(std::string_view s) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    const uint8_t lead = byte(0);
    size_t n;
    uint32_t code;
    // C0 and C1 leads are left out because they could only encode ASCII in two bytes, and leads
    // above F4 would pass U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text is rejected, so its lead byte is escaped on its
    // own.
    if (s.size() < n) return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u) return 0;
        code = (code << 6) | (byte(i) & 0x3Fu);
    }
    // The least code per length rejects overlong forms: E0 80 80 decodes to 0, below 0x800.
    const uint32_t least = n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    // C2 80 to C2 9F pass the checks above but decode to U+0080..U+009F.
    if (code < 0xA0) return 0;  // the C1 control characters
    return n;
}

}  // namespace

std::string Printable(std::string_view bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (size_t at = 0; at < bytes.size();) {
        const uint8_t c = static_cast<uint8_t>(bytes[at]);
        if (c == '\\') {
            out += "\\\\";
            ++at;
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            ++at;
        } else if (const size_t n = c >= 0x80 ? PrintableSequence(bytes.substr(at)) : 0) {
            out.append(bytes.substr(at, n));
            at += n;
        } else {
            // Only the current byte is escaped; the next loop pass looks at the byte after it
            // afresh.
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15u];
            ++at;
        }
    }
    return out;
}

}  // namespace miravel::cli
