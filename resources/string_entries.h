// The string tables, one per language: English in strings_en.cpp, German
// and French generated at build time from the message catalogs
// (catalog_tables.h).
#pragma once

#include <cstddef>

#include "resources/string_table.h"

namespace miravel {

struct StringEntry {
    StringId id;
    const char* text;
};

extern const StringEntry kGermanStrings[];
extern const size_t kGermanStringCount;
extern const StringEntry kEnglishStrings[];
extern const size_t kEnglishStringCount;
extern const StringEntry kFrenchStrings[];
extern const size_t kFrenchStringCount;

}  // namespace miravel
