// The language of the window: menus, prompts and tooltips come from our
// message catalogs (po/*.po, compiled at build time) through wx's
// translations; the messages of the core come from the string table in
// the same language.  German and French have catalogs; any other language
// gets the English source texts.
#pragma once

#include <wx/string.h>

#include "resources/string_table.h"

namespace miravel {

// Where the build put the compiled catalogs (<dir>/<lang>/LC_MESSAGES/).
wxString CatalogDir();

// Installs the catalogs of `language` for every text built afterwards;
// false when its catalog could not be loaded (the texts stay English).
bool UseLanguage(Language language, const wxString& catalogDir = CatalogDir());

// The start-up's choice: the language of the locale that names the
// language of messages (LocaleOfMessages: LANGUAGE, LC_ALL, LC_MESSAGES,
// LANG): German and French get their catalogs and wx's own (its standard
// dialogs) in the locale's form of the language, any other language the
// English texts, wx's included (wx's catalog of another language would
// translate those of ours that it shares).  Returns the language installed.
Language UseLocaleLanguage(const wxString& catalogDir = CatalogDir());

// The start-up's locale: the process's own, from the environment (the C
// library's, and with it the toolkit's texts: the file chooser, the colour
// dialog, the names of keys in the menus), then UseLocaleLanguage.  wx
// leaves the process in the C locale unless it is asked for the user's.
// A locale the machine does not have leaves the process in the C locale,
// without a message: the toolkit's texts stay English, ours come in the
// language chosen all the same.  Called once, before the first window.
Language UseEnvironmentLocale(const wxString& catalogDir = CatalogDir());

// The language UseLanguage or UseLocaleLanguage installed last; before that, the locale's.
Language WindowLanguage();

}  // namespace miravel
