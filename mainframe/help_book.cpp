// The program's files, its help books and the help controller around one.
#include "mainframe/help_book.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpdata.h>
#include <wx/image.h>
#include <wx/stdpaths.h>

#include "editor/command_ids.h"

namespace miravel {
namespace {

// The books' common base name: "miravel-editor.hhp" in English, and "miravel-editor(german).hhp"
// or "miravel-editor(french).hhp" for the variants.
constexpr const char* kBookName = "miravel-editor";

// PREFIX/share when the program runs from PREFIX/bin and its files are
// installed there; empty otherwise.
wxString InstalledShareDir() {
    wxFileName exe(wxStandardPaths::Get().GetExecutablePath());
    // The count check comes first because Last() needs at least one folder. A program at
    // /opt/x/bin/editor gives /opt/x/share, which is kept only when its miravel-editor/help folder
    // exists.
    if (exe.GetDirCount() == 0 || exe.GetDirs().Last() != "bin") return wxString();
    exe.RemoveLastDir();
    exe.AppendDir("share");
    const wxString share = exe.GetPath();
    return wxDirExists(share + "/miravel-editor/help") ? share : wxString();
}

// Both checks must pass: a file that exists but cannot be read counts as missing.
bool Readable(const wxString& path) { return wxFileName::FileExists(path) && wxFileName::IsFileReadable(path); }

struct ContextPage {
    int context;
    const char* page;
};

// The pages are the same in every book; their folder differs.
constexpr ContextPage kContextPages[] = {
    {kCmdConfiguration, "config.html"},
    {kCmdUndo, "edit.html"},
    {kCmdCut, "edit.html"},
    {kCmdCopy, "edit.html"},
    {kCmdPaste, "edit.html"},
    {kCmdEraseSelection, "edit.html"},
    {kCmdClearUnselected, "edit.html"},
    {kCmdUnselect, "edit.html"},
    {kCmdZoomIn, "view.html"},
    {kCmdZoomNormal, "view.html"},
    {kCmdZoomOut, "view.html"},
    {kCmdNewWindow, "view.html"},
    {kCmdCascade, "view.html"},
    {kCmdTile, "view.html"},
    {kCmdArrangeIcons, "view.html"},
    {kCmdPlayFromBeginning, "play.html"},
    {kCmdPlayBehindSelection, "play.html"},
    {kCmdPlaySelected, "play.html"},
    {kCmdPlayUnselected, "play.html"},
    {kCmdPlayFromPosition, "play.html"},
    {kCmdPlayComplete, "play.html"},
    {kCmdPlayStop, "play.html"},
    {kCmdPlayPause, "play.html"},
    {kCmdPlayLoop, "play.html"},
    {kCmdFadeIn, "fade.html"},
    {kCmdFadeOut, "fade.html"},
    {kCmdFadeAuto, "fade.html"},
    {kCmdFadeDelete, "fade.html"},
    {kCmdFadeCurve1, "fade.html"},
    {kCmdFadeCurve2, "fade.html"},
    {kCmdFadeCurve3, "fade.html"},
    {kCmdFadeCurve4, "fade.html"},
    {kCmdLevelDown, "fade.html"},
    {kCmdLevelUp, "fade.html"},
    {kCmdColourStreamAmplitude, "colors.html"},
    {kCmdColourStreamBackground, "colors.html"},
    {kCmdColourSelectionAmplitude, "colors.html"},
    {kCmdColourSelectionBackground, "colors.html"},
    {kCmdColourPlayhead, "colors.html"},
    {kCmdColourCutEdge, "colors.html"},
    {kCmdAbout, "index.html"},
};

}  // namespace

wxString HelpDir() {
    const wxString share = InstalledShareDir();
    // Outside the installed layout, the help comes from the source tree's help folder, which is
    // fixed when the program is built.
    return share.empty() ? wxString(MIRAVEL_HELP_SOURCE_DIR) : share + "/miravel-editor/help";
}

wxString HelpBookFile(const wxString& dir, Language language) {
    const wxString english = dir + "/" + kBookName + ".hhp";
    const char* variant = language == Language::German ? "(german)" : language == Language::French ? "(french)" : "";
    // English, and any language other than German or French, goes straight to the English book
    // without checking that it exists.
    if (!*variant) return english;
    const wxString candidate = dir + "/" + kBookName + variant + ".hhp";
    return Readable(candidate) ? candidate : english;
}

wxBitmap ProgramIcon(int size) {
    const wxString share = InstalledShareDir();
    // A size of 48 gives the folder "48x48". The installed path follows the hicolor icon theme
    // layout, while the source tree keeps the size folders directly under its icon folder.
    const wxString sizeDir = wxString::Format("%dx%d", size, size);
    const wxString file = share.empty()
                              ? wxString(MIRAVEL_ICON_SOURCE_DIR) + "/" + sizeDir + "/miravel-editor.png"
                              : share + "/icons/hicolor/" + sizeDir + "/apps/miravel-editor.png";
    if (!Readable(file)) return wxBitmap();
    // The PNG loader must be registered before wxImage can read the file; a missing file returns
    // above and registers nothing.
    wxInitAllImageHandlers();
    return wxBitmap(wxImage(file, wxBITMAP_TYPE_PNG));
}

wxString HelpPageOfContext(int context) {
    // The table is searched in order and the first entry with the number decides; any number not
    // in it falls through to the contents page.
    for (const ContextPage& entry : kContextPages)
        if (entry.context == context) return entry.page;
    return "index.html";
}

HelpBook::HelpBook(wxWindow* parent, const wxString& bookFile)
    : controller_(std::make_unique<wxHtmlHelpController>(wxHF_DEFAULT_STYLE, parent)), bookFile_(bookFile) {
    // The controller's own settings (window place, fonts) stay in memory:
    // the program's settings live in its own store.
    controller_->UseConfig(nullptr);
    // The order matters: an unreadable file is never handed to AddBook, and a book that loads but
    // lists no contents still counts as not loaded.
    loaded_ = Readable(bookFile_) && controller_->AddBook(wxFileName(bookFile_)) &&
              !controller_->GetHelpData()->GetContentsArray().empty();
}

// The controller destroys its help frame, if it made one.
HelpBook::~HelpBook() = default;

void HelpBook::ShowContents() { controller_->DisplayContents(); }

void HelpBook::ShowHelpContext(int context) {
    const wxString page = HelpPageOfContext(context);
    // The contents entry whose page is `page` in this book's own folder.
    const wxHtmlHelpDataItems& contents = controller_->GetHelpData()->GetContentsArray();
    for (size_t i = 0; i < contents.GetCount(); ++i) {
        const wxHtmlHelpDataItem& item = contents[i];
        // A contents entry may carry an anchor, as in "sub/edit.html#cut". The anchor is dropped
        // for the comparison but kept for Display, so the page opens at that spot.
        const wxString local = item.page.BeforeFirst('#');
        // The "/" lets "sub/edit.html" match "edit.html" while keeping "myedit.html" from matching
        // it.
        if (local == page || local.EndsWith("/" + page)) {
            controller_->Display(item.page);
            return;
        }
    }
    // A page the contents never list falls back to the contents view.
    controller_->DisplayContents();
}

}  // namespace miravel
