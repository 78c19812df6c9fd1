// The window's language through wxTranslations and our own catalog.
#include "mainframe/translations.h"

#include <optional>

#include <wx/translation.h>
#include <wx/uilocale.h>

#include "view/wx_user_interface.h"

namespace miravel {
namespace {

constexpr const char* kCatalogName = "miravel-editor";

std::optional<Language> g_language;

}  // namespace

wxString CatalogDir() { return MIRAVEL_CATALOG_DIR; }

namespace {

// Our catalog for `language`, and wx's own for `wxLanguage` (a locale name;
// empty: `language`'s).
bool InstallCatalogs(Language language, const wxString& catalogDir, const wxString& wxLanguage) {
    g_language = language;
    auto* translations = new wxTranslations;
    wxTranslations::Set(translations);  // owns it, and drops the previous one
    const wxString ours = language == Language::German ? "de" : language == Language::French ? "fr" : "en";
    translations->SetLanguage(wxLanguage.empty() ? ours : wxLanguage);
    // English texts are looked up in every catalog loaded, and wx's catalog
    // of another language holds some of ours ("&File"): it comes only with
    // a catalog of ours, which is searched first.
    if (language == Language::English) return true;
    // wx's texts where it has them; none is no failure.
    translations->AddStdCatalog();
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(catalogDir);
    // The lookup goes by the language set above, which for our catalog
    // must be ours.
    if (!wxLanguage.empty() && wxLanguage.Left(2) != ours) translations->SetLanguage(ours);
    return translations->AddCatalog(kCatalogName, wxLANGUAGE_ENGLISH_US);
}

}  // namespace

bool UseLanguage(Language language, const wxString& catalogDir) {
    return InstallCatalogs(language, catalogDir, wxString());
}

Language UseLocaleLanguage(const wxString& catalogDir) {
    const std::string locale = LocaleOfMessages();
    const Language language = LanguageForLocale(locale);
    // "de_DE.UTF-8" -> "de_DE": the form wx names its catalogs by.
    const wxString name = wxString::FromUTF8(locale.substr(0, locale.find_first_of(".@")));
    InstallCatalogs(language, catalogDir, name == "C" || name == "POSIX" ? wxString() : name);
    return language;
}

Language UseEnvironmentLocale(const wxString& catalogDir) {
    // setlocale(LC_ALL, "") as wx wants it done; unlike wxLocale::Init it
    // shows no warning when the machine lacks the locale.
    wxUILocale::UseDefault();
    return UseLocaleLanguage(catalogDir);
}

Language WindowLanguage() { return g_language ? *g_language : LanguageOfLocale(); }

}  // namespace miravel
