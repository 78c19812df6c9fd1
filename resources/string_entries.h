// The string tables, one per language (strings_de.cpp, strings_en.cpp,
// strings_fr.cpp).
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
