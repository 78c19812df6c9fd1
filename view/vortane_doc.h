// The wx document of the editor's one document template: it owns a core
// AudioDocument (it does not derive from it), opens and saves through it,
// and listens to its change funnel so that every view on it follows each
// change.  The views reach the core document, the process's clipboard and
// the user-interface services through it.
#pragma once

#include <functional>
#include <memory>

#include <wx/docview.h>

#include "document/audio_document.h"
#include "document/document_listener.h"
#include "view/window_services.h"

namespace miravel {

class CVortaneDoc;

// Makes the document window around a new view; the application supplies
// it, because the frames live above the views.
using DocumentFrameFactory = std::function<wxFrame*(wxDocument& doc, wxView& view)>;

// What closing a changed document asks: wxID_YES (save first), wxID_NO
// (discard the changes) or wxID_CANCEL (keep the window), given the
// document's name.
using SaveChangesQuestion = std::function<int(const wxString& documentName)>;


// The document template, holding what every document and view shares.
class VortaneDocTemplate : public wxDocTemplate {
public:
    VortaneDocTemplate(wxDocManager* manager, WindowServices services, DocumentFrameFactory makeFrame);
    const WindowServices& Services() const { return services_; }
    wxFrame* MakeFrame(wxDocument& doc, wxView& view) const { return makeFrame_(doc, view); }
    // The one template takes every file, whatever its name: the core
    // decides what it can read and says so when it cannot.
    bool FileMatchesTemplate(const wxString&) override { return true; }

    // The question on closing a changed document; a message box unless
    // replaced (the tests answer it themselves).
    int AskSaveChanges(const wxString& documentName) const;
    void SetSaveChangesQuestion(SaveChangesQuestion question) { askSaveChanges_ = std::move(question); }

private:
    WindowServices services_;
    DocumentFrameFactory makeFrame_;
    SaveChangesQuestion askSaveChanges_;
};

class CVortaneDoc : public wxDocument, private DocumentListener {
public:
    CVortaneDoc();
    ~CVortaneDoc() override;

    AudioDocument& Core() { return *core_; }
    const AudioDocument& Core() const { return *core_; }
    const WindowServices& Services() const;
    UserInterface& Ui() const { return Services().ui; }
    FrameClipboard& Clipboard() const { return Services().clipboard; }

    // Indexes the opened file's frames, with the wait cursor, once per
    // opened file: the first view calls it when it is set up, and opening
    // calls it too, so whichever comes first scans and the other finds it
    // done.  False when there is nothing to scan (no file opened, or it was
    // scanned already) or the scan failed.
    bool LoadFrames();

    bool OnCreate(const wxString& path, long flags) override;
    bool OnOpenDocument(const wxString& path) override;
    // wx's Save: the document's own file, in its form.  When that file
    // was deleted or moved away while it was open, asks whether to save
    // under another name and opens Save As on yes; nothing is written
    // otherwise.  Any other `path` is saved as SaveInForm saves it.
    bool OnSaveDocument(const wxString& path) override;
    // Offers the raw bitstream (.mp3, or .mp2 for Layer II) and the RIFF
    // MPEG file (.wav), the document's own form preselected.
    bool SaveAs() override;
    // Saves to `path` as a raw bitstream or as a RIFF MPEG file; on
    // failure the document keeps the form it had.
    bool SaveInForm(const wxString& path, bool raw);
    bool OnSaveModified() override;
    // The core's modified flag, unless the user chose to discard the
    // changes while closing.
    bool IsModified() const override;
    void Modify(bool modified) override;

private:
    void OnDocumentChanged(AudioDocument& document, DocumentChange change) override;
    // The document is the file at `path` now, unmodified.
    void DocumentSaved(const wxString& path);

    std::unique_ptr<AudioDocument> core_;
    bool scanPending_ = false;      // a file was opened and its frames are not indexed yet
    bool changesDiscarded_ = false; // Modify(false) while the core still holds changes

    wxDECLARE_DYNAMIC_CLASS(CVortaneDoc);
};

}  // namespace miravel
