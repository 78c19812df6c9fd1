/*
 * Reads the bytes of a compiled gettext catalog into a map from message id to translation, and
 * writes the C++ source of the per-language string tables from such maps. ReadCompiledCatalog
 * checks the header through CompiledCatalog, walks its entries in order, checks the character set
 * named by the header entry, and skips context entries and empty translations. GenerateTables
 * walks the English entries, looks each one up by its English text, and collects every missing,
 * non-UTF-8 or mismatched translation. If any are found it fails with all of them together.
 * CppStringLiteral quotes every English text and every translation it emits.
 */
#include "resources/catalog_tables.h"

#include <cstdint>
#include <optional>

namespace miravel::catalog {
namespace {

// The magic word as it reads in the file's own byte order. ReadHeader tries it first as
// little-endian and then as big-endian.
constexpr uint32_t kMagic = 0x950412de;
// Files shorter than this fail before any Word is read, so the reads of Word(0) through Word(16)
// stay in range.
constexpr size_t kHeaderSize = 28;

// The .mo layout: a header of 32-bit words (magic, revision, string count,
// offsets of the tables of originals and translations), each table a
// (length, offset) pair per string, sorted by original.
class CompiledCatalog {
public:
    explicit CompiledCatalog(std::string_view bytes) : bytes_(bytes) {}

    // False when the bytes are no compiled catalog gettext reads.
    bool ReadHeader() {
        if (bytes_.size() < kHeaderSize) return false;
        // Word reads with this flag, so the first try reads the file as little-endian.
        bigEndian_ = false;
        if (Word(0) != kMagic) {
            bigEndian_ = true;
            if (Word(0) != kMagic) return false;
        }
        // Major revisions 0 and 1; 1 adds strings for other systems that
        // the ordinary tables leave out.
        if (Word(4) >> 16 > 1) return false;
        count_ = Word(8);
        originals_ = Word(12);
        translations_ = Word(16);
        // Both tables must fit before Count() is trusted. Original and Translation read no further
        // checks of the table bounds.
        return FitsTable(originals_) && FitsTable(translations_);
    }

    uint32_t Count() const { return count_; }
    std::optional<std::string_view> Original(uint32_t i) const { return String(originals_, i); }
    std::optional<std::string_view> Translation(uint32_t i) const { return String(translations_, i); }

private:
    // Precondition: offset + 4 <= size, which the header-size check and FitsTable keep. With
    // bigEndian_ false, k = 0 reads byte offset+3 as the most significant, so the bytes 01 02 03
    // 04 read as 0x04030201.
    uint32_t Word(size_t offset) const {
        uint32_t word = 0;
        for (size_t k = 0; k < 4; ++k) {
            const auto byte = static_cast<uint8_t>(bytes_[offset + (bigEndian_ ? k : 3 - k)]);
            word = word << 8 | byte;
        }
        return word;
    }

    bool FitsTable(uint32_t offset) const {
        // The offset is compared first so that the subtraction cannot wrap. Dividing instead of
        // multiplying count_ by 8 avoids overflow. For example, a size of 100 and an offset of 60
        // allow 40 / 8 = 5 pairs.
        return offset <= bytes_.size() && count_ <= (bytes_.size() - offset) / 8;
    }

    std::optional<std::string_view> String(uint32_t table, uint32_t i) const {
        const uint32_t length = Word(table + size_t{i} * 8);
        const uint32_t offset = Word(table + size_t{i} * 8 + 4);
        // This keeps the same order as FitsTable, so a huge offset or length gives nullopt instead
        // of a wrapped subtraction.
        if (offset > bytes_.size() || length > bytes_.size() - offset) return std::nullopt;
        return bytes_.substr(offset, length);
    }

    std::string_view bytes_;
    bool bigEndian_ = false;
    uint32_t count_ = 0;
    uint32_t originals_ = 0;
    uint32_t translations_ = 0;
};

// What comes before the first zero byte: a plural entry's singular, or its
// first translated form.
std::string_view FirstForm(std::string_view text) { return text.substr(0, text.find('\0')); }

// The character set the header's Content-Type names; empty without one.
std::string_view Charset(std::string_view header) {
    // For example, "Content-Type: text/plain; charset=UTF-8\n" gives "UTF-8". A value that runs to
    // the end of the header is taken whole.
    constexpr std::string_view kKey = "charset=";
    const size_t at = header.find(kKey);
    if (at == std::string_view::npos) return {};
    const std::string_view rest = header.substr(at + kKey.size());
    return rest.substr(0, rest.find_first_of(" \t\r\n;"));
}

bool IsUtf8Name(std::string_view name) {
    constexpr std::string_view kUtf8 = "utf-8";
    // ASCII case is ignored but the hyphen is required, so "UTF-8" passes and "UTF8" fails on its
    // length.
    if (name.size() != kUtf8.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
        if (c != kUtf8[i]) return false;
    }
    return true;
}

// Well-formed UTF-8: no stray or missing continuation bytes, no overlong
// forms, no surrogates, nothing above U+10FFFF.
bool IsUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<uint8_t>(text[i]);
        size_t length = 0;
        uint32_t code = 0;
        uint32_t least = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, code = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, code = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, code = lead & 0x07, least = 0x10000;
        } else {
            // A stray continuation byte (0x80–0xBF) or a lead byte of 0xF8 or above.
            return false;
        }
        // A sequence cut off at the end of the text.
        if (length > text.size() - i) return false;
        for (size_t k = 1; k < length; ++k) {
            const auto byte = static_cast<uint8_t>(text[i + k]);
            if ((byte & 0xC0) != 0x80) return false;
            code = code << 6 | (byte & 0x3F);
        }
        // For example, C0 80 decodes to 0, which is below 0x80, so it is rejected as overlong. ED
        // A0 80 gives 0xD800, a surrogate, and F4 90 80 80 gives 0x110000; both are rejected.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

// The placeholders "%1".."%9" in `text`, one bit each, found as
// ReplacePlaceholders finds them.
unsigned Placeholders(std::string_view text) {
    // A repeated placeholder sets the same bit. "%1 %1" and "%1" therefore compare equal, while
    // "%1 %2" gives 0b11.
    unsigned found = 0;
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '%' && text[i + 1] >= '1' && text[i + 1] <= '9') found |= 1u << (text[i + 1] - '1');
    return found;
}

}  // namespace

Result<Translations> ReadCompiledCatalog(std::string_view bytes) {
    CompiledCatalog compiled(bytes);
    if (!compiled.ReadHeader()) return Fail(FailureKind::BadInput, "not a compiled message catalog");
    Translations translations;
    for (uint32_t i = 0; i < compiled.Count(); ++i) {
        const std::optional<std::string_view> original = compiled.Original(i);
        const std::optional<std::string_view> translation = compiled.Translation(i);
        // One string outside the bytes fails the whole catalog, not just that entry.
        if (!original || !translation)
            return Fail(FailureKind::BadInput, "string " + std::to_string(i) + " lies outside the catalog");
        const std::string_view id = FirstForm(*original);
        const std::string_view text = FirstForm(*translation);
        // The header entry has an empty id. A header with no charset is accepted.
        if (id.empty()) {
            const std::string_view charset = Charset(text);
            if (!charset.empty() && !IsUtf8Name(charset))
                return Fail(FailureKind::BadInput, "the catalog's character set is " + std::string(charset) +
                                                       ", not UTF-8");
            continue;
        }
        // A context goes in front of the message id, ended by byte 4.
        if (id.find('\4') != std::string_view::npos || text.empty()) continue;
        // emplace keeps the first entry on a duplicate id, for example a plural entry whose
        // singular equals an earlier plain id.
        translations.emplace(std::string(id), std::string(text));
    }
    return translations;
}

std::string CppStringLiteral(std::string_view text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<uint8_t>(text[i]);
        switch (byte) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '?': out += i > 0 && text[i - 1] == '?' ? "\\?" : "?"; break;
            default:
                // Three octal digits per byte: 0x01 becomes "\001" and 0x7F becomes "\177". Bytes
                // from 0x80 upward pass through unchanged, so UTF-8 stays as it is.
                if (byte < 0x20 || byte == 0x7F) {
                    out += '\\';
                    out += static_cast<char>('0' + (byte >> 6));
                    out += static_cast<char>('0' + ((byte >> 3) & 7));
                    out += static_cast<char>('0' + (byte & 7));
                } else {
                    out += static_cast<char>(byte);
                }
        }
    }
    return out + "\"";
}

Result<std::string> GenerateTables(const StringEntry* english, size_t englishCount,
                                   const std::vector<LanguageCatalog>& languages) {
    if (englishCount == 0) return Fail(FailureKind::BadInput, "no English texts to translate");
    std::string names;
    // For example, this gives "po/de.po, po/fr.po" for the generated file's heading.
    for (const LanguageCatalog& language : languages) names += (names.empty() ? "" : ", ") + language.catalog;
    std::string source =
        "// The core's translated texts, generated at build time from the message\n"
        "// catalogs " + names + " by miravel_catalog_tables; a translation is\n"
        "// changed in its catalog, not here.\n"
        "#include \"resources/string_entries.h\"\n\nnamespace miravel {\n";
    std::string problems;
    for (const LanguageCatalog& language : languages) {
        const std::string array = "k" + language.name + "Strings";
        source += "\nconst StringEntry " + array + "[] = {\n";
        // Every language array follows the English order and is matched by text, not by id.
        // Changing an English text therefore needs the same change to each catalog's msgid.
        for (size_t i = 0; i < englishCount; ++i) {
            const std::string_view englishText = english[i].text;
            const auto found = language.translations.find(englishText);
            if (found == language.translations.end()) {
                problems += language.catalog + ": no translation of " + CppStringLiteral(englishText) +
                            " (none, an empty one or a fuzzy one)\n";
                // The entry is left out and the run goes on, so a single run reports every
                // problem.
                continue;
            }
            const std::string& text = found->second;
            const std::string what = language.catalog + ": the translation of " + CppStringLiteral(englishText);
            // The entry is still emitted after these checks. Any recorded problem discards the
            // whole source at the end.
            if (!IsUtf8(text)) problems += what + " is not UTF-8\n";
            if (Placeholders(text) != Placeholders(englishText))
                problems += what + " has other placeholders (%1, %2...) than the English text: " +
                            CppStringLiteral(text) + "\n";
            source += "    {static_cast<StringId>(" + std::to_string(english[i].id) + "), " + CppStringLiteral(text) +
                      "},\n";
        }
        // The generated count uses sizeof on the array, so it always matches the entries emitted.
        source += "};\nconst size_t k" + language.name + "StringCount = sizeof " + array + " / sizeof " + array +
                  "[0];\n";
    }
    source += "\n}  // namespace miravel\n";
    // Each problem ends with a newline, and together they form the failure reason.
    if (!problems.empty()) return Fail(FailureKind::BadInput, problems);
    return source;
}

}  // namespace miravel::catalog
