// The window's language through wxTranslations and our own catalog.
#include "mainframe/translations.h"

#include <optional>

#include <wx/translation.h>

#include "view/wx_user_interface.h"

namespace miravel {
namespace {

constexpr const char* kCatalogName = "miravel-editor";

std::optional<Language> g_language;

}  // namespace

wxString CatalogDir() { return MIRAVEL_CATALOG_DIR; }

bool UseLanguage(Language language, const wxString& catalogDir) {
    g_language = language;
    auto* translations = new wxTranslations;
    wxTranslations::Set(translations);  // owns it, and drops the previous one
    if (language == Language::English) return true;
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(catalogDir);
    translations->SetLanguage(language == Language::German ? "de" : "fr");
    return translations->AddCatalog(kCatalogName, wxLANGUAGE_ENGLISH_US);
}

Language WindowLanguage() { return g_language ? *g_language : LanguageOfLocale(); }

}  // namespace miravel
