// miravel_catalog_tables OUTPUT de=DE.mo fr=FR.mo
//
// Writes the core's German and French string tables to OUTPUT (C++), from
// the compiled catalogs of po/de.po and po/fr.po and the English texts of
// strings_en.cpp.  Every problem goes to stderr and fails the run, and so
// the build: a core message without a translation is never shipped.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "resources/catalog_tables.h"

namespace {

using miravel::catalog::LanguageCatalog;

struct Known {
    const char* code;
    const char* name;  // of the table: k<name>Strings
};
constexpr Known kLanguages[] = {{"de", "German"}, {"fr", "French"}};

int Usage() {
    std::fputs("usage: miravel_catalog_tables OUTPUT de=DE.mo fr=FR.mo\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 1 + 1 + static_cast<int>(std::size(kLanguages))) return Usage();
    const std::string output = argv[1];
    std::vector<LanguageCatalog> languages;
    for (const Known& known : kLanguages) {
        const std::string prefix = std::string(known.code) + "=";
        std::string path;
        for (int i = 2; i < argc; ++i)
            if (std::string(argv[i]).starts_with(prefix)) path = argv[i] + prefix.size();
        if (path.empty()) return Usage();
        const std::string catalog = "po/" + std::string(known.code) + ".po";
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        if (in) bytes << in.rdbuf();
        if (!in || in.bad()) {
            std::fprintf(stderr, "miravel_catalog_tables: cannot read %s\n", path.c_str());
            return 1;
        }
        auto translations = miravel::catalog::ReadCompiledCatalog(bytes.str());
        if (!translations) {
            std::fprintf(stderr, "miravel_catalog_tables: %s (%s): %s\n", path.c_str(), catalog.c_str(),
                         translations.failure().reason.c_str());
            return 1;
        }
        languages.push_back({known.name, catalog, std::move(translations).value()});
    }
    const auto source = miravel::catalog::GenerateTables(miravel::kEnglishStrings, miravel::kEnglishStringCount,
                                                         languages);
    if (!source) {
        std::fprintf(stderr, "miravel_catalog_tables: the catalogs do not translate every core message as they must:\n%s",
                     source.failure().reason.c_str());
        return 1;
    }
    const std::string temporary = output + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << *source;
        if (!out.flush()) {
            std::fprintf(stderr, "miravel_catalog_tables: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0) {
        std::fprintf(stderr, "miravel_catalog_tables: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
