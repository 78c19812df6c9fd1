// The core's German and French tables come from the message catalogs:
// reading a catalog msgfmt compiled the way gettext reads it, the C++
// literals the tables are written in, the failures that stop the build,
// and the built tables against gettext's own lookup in the built catalogs.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "resources/catalog_tables.h"
#include "resources/string_entries.h"
#include "tests/support/file_bytes.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

namespace miravel::catalog {
namespace {

using test::RunProgram;
using test::RunResult;
using test::ScratchDir;

// The header entry every test catalog starts with: an empty msgid whose translation declares the
// character set as UTF-8, which the reader requires (a catalog declaring ISO-8859-1 is refused
// below).
constexpr const char* kHeader = R"(msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"

)";

// `po` compiled by msgfmt into `mo`; false (and a test failure) when
// msgfmt refuses it.
bool Compile(const ScratchDir& dir, const std::string& po, const std::string& mo,
             const std::vector<std::string>& options = {}) {
    // Every call writes its source to the same catalog.po in `dir`, so a later Compile overwrites
    // the earlier source; only the `.mo` paths differ.
    const std::string source = dir.File("catalog.po");
    test::WriteAll(source, std::vector<uint8_t>(po.begin(), po.end()));
    // Extra options such as --endianness go between the output and the source path.
    std::vector<std::string> argv = {MIRAVEL_MSGFMT, "-o", mo};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(source);
    const RunResult r = RunProgram(argv);
    // The EXPECT records msgfmt's output on failure, and the returned flag lets callers stop with
    // ASSERT_TRUE.
    EXPECT_EQ(r.exitStatus, 0) << test::Describe(r);
    return r.exitStatus == 0;
}

// The whole compiled file as a byte string, in the form ReadCompiledCatalog takes.
std::string Bytes(const std::string& path) {
    const std::vector<uint8_t> bytes = test::ReadAll(path);
    return std::string(bytes.begin(), bytes.end());
}

// The catalog covers escapes, continued lines, non-ASCII text, octal and hex escapes, a fuzzy
// entry, an empty translation, a context, plural forms and an obsolete entry, so each way msgfmt
// stores (or drops) a message is read back.
TEST(CompiledCatalog, FindsWhatGettextFindsForEachMessageId) {
    const std::string po = std::string(kHeader) + R"(msgid "Plain"
msgstr "Schlicht"

msgid "a\"b\\c\td\n"
msgstr "x\"y\\z\tw\n"

msgid ""
"%1\n"
"two lines"
msgstr ""
"%1\n"
"zwei "
"Zeilen"

msgid "can´t"
msgstr "können"

msgid "Octal\101\x42"
msgstr "Oktal\101\x42"

#, fuzzy
msgid "Fuzzy"
msgstr "Unscharf"

msgid "Empty"
msgstr ""

msgctxt "menu"
msgid "Context"
msgstr "Kontext"

msgid "One file"
msgid_plural "%d files"
msgstr[0] "Eine Datei"
msgstr[1] "%d Dateien"

#~ msgid "Old"
#~ msgstr "Alt"
)";
    struct Case {
        std::string id;
        std::optional<std::string> translation;
    };
    // A nullopt translation means the read map must have no entry for that id; the plural entry is
    // found only under its singular id, with the first form.
    const Case cases[] = {
        {"Plain", "Schlicht"},
        {"a\"b\\c\td\n", "x\"y\\z\tw\n"},
        {"%1\ntwo lines", "%1\nzwei Zeilen"},
        {"can´t", "können"},
        {"OctalAB", "OktalAB"},
        {"One file", "Eine Datei"},
        // gettext answers these with the English text.
        {"Fuzzy", std::nullopt},
        {"Empty", std::nullopt},
        {"Context", std::nullopt},
        {"%d files", std::nullopt},
        {"Old", std::nullopt},
        {"", std::nullopt},
    };
    ScratchDir dir;
    // msgfmt can write either byte order, and the reader must tell them apart from the file's
    // magic number, so both orders are read.
    for (const char* endianness : {"little", "big"}) {
        SCOPED_TRACE(endianness);
        const std::string mo = dir.File("catalog.mo");
        ASSERT_TRUE(Compile(dir, po, mo, {std::string("--endianness=") + endianness}));
        const Result<Translations> read = ReadCompiledCatalog(Bytes(mo));
        ASSERT_TRUE(read.ok()) << read.failure().reason;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.id);
            const auto found = read->find(c.id);
            // Comparing optionals keeps a missing entry distinct from an entry with an empty
            // translation.
            EXPECT_EQ(found == read->end() ? std::nullopt : std::optional<std::string>(found->second), c.translation);
        }
    }
}

// Each case must fail with a reason that is not empty.
TEST(CompiledCatalog, RefusesWhatIsNoCatalogOrNoUtf8Catalog) {
    ScratchDir dir;
    const std::string mo = dir.File("catalog.mo");
    ASSERT_TRUE(Compile(dir, std::string(kHeader) + "msgid \"Plain\"\nmsgstr \"Schlicht\"\n", mo));
    const std::string good = Bytes(mo);
    ASSERT_TRUE(ReadCompiledCatalog(good).ok());
    const std::string latin1 = dir.File("latin1.mo");
    ASSERT_TRUE(Compile(dir,
                        "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n\n"
                        "msgid \"Plain\"\nmsgstr \"Schlicht\"\n",
                        latin1));
    std::string wrongRevision = good;
    // The revision is the second 32-bit word, at offset 4, with the major number in its upper
    // half; in little-endian order that half starts at byte 6.
    wrongRevision[6] = 2;  // major revision 2 (little-endian words)
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The cases are: the same length as a good file but no magic number; only the 28-byte fixed
    // header of seven words; a file 4 bytes short, so its string tables run past the end.
    const Case cases[] = {
        {"empty", ""},
        {"no magic", std::string(good.size(), 'x')},
        {"header only", good.substr(0, 28)},
        {"strings cut off", good.substr(0, good.size() - 4)},
        {"unknown revision", wrongRevision},
        {"another character set", Bytes(latin1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<Translations> read = ReadCompiledCatalog(c.bytes);
        ASSERT_FALSE(read.ok());
        EXPECT_FALSE(read.failure().reason.empty());
    }
}

TEST(CatalogTables, WritesEveryByteAsACppLiteralThatMeansIt) {
    struct Case {
        std::string text;
        std::string literal;
    };
    const Case cases[] = {
        {"Lade ", R"("Lade ")"},
        {"a\"b\\c", R"("a\"b\\c")"},
        {"%1\nzwei\tZeilen", R"("%1\nzwei\tZeilen")"},
        {std::string("\x01" "7\r\x7f", 4), R"("\0017\015\177")"},
        {std::string("a\0b", 3), R"("a\000b")"},
        {"Wer?" "?/Was?", R"("Wer?\?/Was?")"},
        {"können ´", "\"können ´\""},
        {"", R"("")"},
    };
    for (const Case& c : cases) EXPECT_EQ(CppStringLiteral(c.text), c.literal) << c.literal;
}

// GenerateTables checks each language against every English entry and names all problems at once,
// each prefixed by its catalog's path. A translation must be valid UTF-8 and keep exactly the
// English text's %n placeholders.
TEST(CatalogTables, StopTheBuildForEveryMessageACatalogDoesNotTranslateRightly) {
    const StringEntry english[] = {{StringId{7}, "%1 cannot open"}, {StringId{8}, "Saving "}};
    const Translations complete = {{"%1 cannot open", "%1 lässt sich nicht öffnen"}, {"Saving ", "Speicher "}};
    struct Case {
        const char* name;
        Translations german;
        Translations french;
        std::vector<std::string> named;  // in the failure; none: no failure
    };
    const Case cases[] = {
        {"complete", complete, complete, {}},
        {"missing", {{"%1 cannot open", "%1 non"}}, complete, {"po/de.po: no translation of \"Saving \""}},
        {"missing in both", complete, {},
         {"po/fr.po: no translation of \"%1 cannot open\"", "po/fr.po: no translation of \"Saving \""}},
        {"placeholder lost", complete, {{"%1 cannot open", "impossible"}, {"Saving ", "Enregistrement "}},
         {"po/fr.po: the translation of \"%1 cannot open\" has other placeholders"}},
        {"placeholder added", {{"%1 cannot open", "%1 %2 nicht"}, {"Saving ", "Speicher "}}, complete,
         {"po/de.po: the translation of \"%1 cannot open\" has other placeholders"}},
        {"no UTF-8", {{"%1 cannot open", "%1 l\xE4sst"}, {"Saving ", "Speicher "}}, complete,
         {"po/de.po: the translation of \"%1 cannot open\" is not UTF-8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<LanguageCatalog> languages = {{"German", "po/de.po", c.german},
                                                        {"French", "po/fr.po", c.french}};
        // 2 is the number of entries in `english`.
        const Result<std::string> source = GenerateTables(english, 2, languages);
        if (c.named.empty()) {
            ASSERT_TRUE(source.ok()) << source.failure().reason;
            // On success the generated source declares the German table and writes each entry as
            // its numeric id cast to StringId, with the translation as a C++ literal.
            EXPECT_NE(source->find("const StringEntry kGermanStrings[]"), std::string::npos);
            EXPECT_NE(source->find("{static_cast<StringId>(8), \"Speicher \"}"), std::string::npos);
            continue;
        }
        ASSERT_FALSE(source.ok());
        for (const std::string& named : c.named)
            EXPECT_NE(source.failure().reason.find(named), std::string::npos) << source.failure().reason;
    }
}

// Both catalogs translate only "Saving ", so every other core message is missing: the program must
// exit with 1, name both catalogs on stderr and not create the output file.
TEST(CatalogTables, GeneratorFailsAndWritesNothingWhenACatalogLacksACoreMessage) {
    ScratchDir dir;
    const std::string german = dir.File("de.mo");
    const std::string french = dir.File("fr.mo");
    ASSERT_TRUE(Compile(dir, std::string(kHeader) + "msgid \"Saving \"\nmsgstr \"Speicher \"\n", german));
    ASSERT_TRUE(Compile(dir, std::string(kHeader) + "msgid \"Saving \"\nmsgstr \"Enregistrement \"\n", french));
    const std::string output = dir.File("tables.cpp");
    const RunResult r = RunProgram({MIRAVEL_CATALOG_TABLES_PROGRAM, output, "de=" + german, "fr=" + french});
    EXPECT_EQ(r.exitStatus, 1) << test::Describe(r);
    // The failure quotes the English text as a C++ literal, so the expectation is built with
    // CppStringLiteral from the core's English string.
    EXPECT_NE(r.err.find("po/de.po: no translation of " + CppStringLiteral(LoadString(kStrLoading, Language::English))),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("po/fr.po: no translation of "), std::string::npos) << r.err;
    EXPECT_FALSE(test::Exists(output));
}

// gettext's own lookup (the C library's, run by the gettext program) in the
// catalogs the build compiled, for every core message, against the tables
// built from them.
TEST(CatalogTables, BuiltTablesHoldWhatGettextFindsInTheBuiltCatalogs) {
    const struct {
        const char* code;
        Language language;
    } languages[] = {{"de", Language::German}, {"fr", Language::French}};
    for (const auto& l : languages) {
        for (size_t i = 0; i < kEnglishStringCount; ++i) {
            const StringId id = kEnglishStrings[i].id;
            // env sets LC_ALL to a UTF-8 locale and LANGUAGE to the catalog's code, and
            // TEXTDOMAINDIR to the build's catalog directory. "--" stops gettext from reading a
            // message that begins with '-' as an option.
            const RunResult r = RunProgram({"env", "LC_ALL=C.UTF-8", std::string("LANGUAGE=") + l.code,
                                            std::string("TEXTDOMAINDIR=") + MIRAVEL_CATALOG_DIR, "gettext", "-d",
                                            "miravel-editor", "--", kEnglishStrings[i].text});
            ASSERT_EQ(r.exitStatus, 0) << test::Describe(r);
            // The built table must give, for each id, what gettext prints for the English text,
            // including the English text itself where the catalog has no translation.
            EXPECT_EQ(LoadString(id, l.language), r.out) << "string " << id << " language " << l.code;
        }
    }
}

}  // namespace
}  // namespace miravel::catalog
