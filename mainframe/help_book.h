// Where the program finds its own files and its help book, and the help
// book itself: HTML pages with a contents file (help/), shown by wx's HTML
// help controller.  Each language has a book of its own; the German and
// French books are named after the English one with "(german)" or
// "(french)" before the extension, and a language whose book is missing
// gets the English one.
//
// The files come from the installed tree (the program in PREFIX/bin, its
// files under PREFIX/share) or, for a program run from its build folder,
// from the source tree.
#pragma once

#include <memory>

#include <wx/bitmap.h>
#include <wx/string.h>

#include "resources/string_table.h"

class wxHtmlHelpController;
class wxWindow;

namespace miravel {

// The folder holding the help books.
wxString HelpDir();

// The book of `language` in `dir`: the language's variant when it can be
// opened for reading, else the English book.
wxString HelpBookFile(const wxString& dir, Language language);

// The program's icon at `size` pixels (one of the sizes installed), or an
// invalid bitmap when its file is missing.
wxBitmap ProgramIcon(int size);

// The help page that explains `context`, a command number; the contents
// page for anything else.
wxString HelpPageOfContext(int context);

// One help controller on one book; its frame is made on the first show.
class HelpBook {
public:
    HelpBook(wxWindow* parent, const wxString& bookFile);
    ~HelpBook();
    HelpBook(const HelpBook&) = delete;
    HelpBook& operator=(const HelpBook&) = delete;

    // Whether the controller read the book and its contents.
    bool Loaded() const { return loaded_; }
    const wxString& BookFile() const { return bookFile_; }
    wxHtmlHelpController& Controller() { return *controller_; }

    void ShowContents();
    void ShowHelpContext(int context);

private:
    std::unique_ptr<wxHtmlHelpController> controller_;
    wxString bookFile_;
    bool loaded_ = false;
};

}  // namespace miravel
