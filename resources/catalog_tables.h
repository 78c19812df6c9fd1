// The making of the core's German and French string tables from the message
// catalogs, at build time.  The catalogs (po/de.po, po/fr.po) are the one
// place a translation is written: msgfmt compiles them for the window, and
// the table generator (catalog_tables_main.cpp) reads the compiled files and
// writes the tables as C++, each core message looked up by its English text
// (strings_en.cpp) the way gettext looks it up.  Nothing here runs in the
// program.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "resources/result.h"
#include "resources/string_entries.h"

namespace miravel::catalog {

// A compiled catalog's translations by message id.
using Translations = std::map<std::string, std::string, std::less<>>;

// The translations in a compiled catalog (the bytes of a .mo file, either
// byte order), as gettext finds them for a message id without a context:
// an entry with a context is another message, a plural entry answers for
// its singular with its first form, and the header and empty translations
// are no translations (msgfmt already leaves fuzzy and untranslated
// entries out).  Fails on bytes that are no compiled catalog, a string
// outside the file, or a catalog whose header names a character set other
// than UTF-8, which the tables hold.
Result<Translations> ReadCompiledCatalog(std::string_view bytes);

// `text` as one C++ string literal, UTF-8 kept as it is: quotes and
// backslashes escaped, a line feed and a tab by name, other control bytes
// in octal (always three digits, so a digit after one stays a digit), and
// a question mark after a question mark escaped, so no trigraph appears.
std::string CppStringLiteral(std::string_view text);

// One language's table: the array `k<name>Strings` of string_entries.h,
// from the translations of the catalog `catalog` (named in failures).
struct LanguageCatalog {
    std::string name;
    std::string catalog;
    Translations translations;
};

// The C++ source of the tables: per language, every entry of `english` in
// its order with its translation.  Fails, naming each one, when a catalog
// has no translation of a core message (it lacks it, leaves it empty or
// marks it fuzzy), when a translation does not hold the same placeholders
// "%1".."%9" as the English text (a lost "%1" would drop the file name),
// or when it is not UTF-8.
Result<std::string> GenerateTables(const StringEntry* english, size_t englishCount,
                                   const std::vector<LanguageCatalog>& languages);

}  // namespace miravel::catalog
