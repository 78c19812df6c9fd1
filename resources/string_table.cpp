/*
 * Finds a text by id in the table for a language, falls back to the English table, and fills
 * "%1".."%9" placeholders with arguments. FormatString chains the two steps with a single
 * argument.
 */
#include "resources/string_table.h"

#include "resources/string_entries.h"

namespace miravel {
namespace {

// A linear scan that takes the first entry with the id. Table order does not matter, and a missing
// id gives an empty view.
std::string_view Find(const StringEntry* table, size_t count, StringId id) {
    for (size_t i = 0; i < count; ++i)
        if (table[i].id == id) return table[i].text;
    return {};
}

}  // namespace

std::string_view LoadString(StringId id, Language language) {
    std::string_view text;
    switch (language) {
        case Language::German: text = Find(kGermanStrings, kGermanStringCount, id); break;
        case Language::French: text = Find(kFrenchStrings, kFrenchStringCount, id); break;
        case Language::English: break;
    }
    // An empty translation also falls back to English.
    if (text.empty()) text = Find(kEnglishStrings, kEnglishStringCount, id);
    return text;
}

std::string ReplacePlaceholders(std::string_view text, std::initializer_list<std::string_view> arguments) {
    size_t size = text.size();
    for (std::string_view argument : arguments) size += argument.size();
    std::string out;
    out.reserve(size);
    for (size_t i = 0; i < text.size(); ++i) {
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        // Appended arguments are not scanned again. For example, "%1 %2" with {"a%2"} gives "a%2
        // %2".
        if (text[i] == '%' && next >= '1' && next <= '9' && static_cast<size_t>(next - '1') < arguments.size()) {
            out.append(arguments.begin()[next - '1']);
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::string FormatString(StringId id, Language language, std::string_view argument) {
    return ReplacePlaceholders(LoadString(id, language), {argument});
}

Language LanguageForLocale(std::string_view locale) {
    // Only the first two letters count, so "C" or an empty locale gives English.
    if (locale.substr(0, 2) == "de") return Language::German;
    if (locale.substr(0, 2) == "fr") return Language::French;
    return Language::English;
}

}  // namespace miravel
