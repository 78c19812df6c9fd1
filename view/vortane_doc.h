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

// The document template, holding what every document and view shares.
class VortaneDocTemplate : public wxDocTemplate {
public:
    VortaneDocTemplate(wxDocManager* manager, WindowServices services, DocumentFrameFactory makeFrame);
    const WindowServices& Services() const { return services_; }
    wxFrame* MakeFrame(wxDocument& doc, wxView& view) const { return makeFrame_(doc, view); }

private:
    WindowServices services_;
    DocumentFrameFactory makeFrame_;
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

    bool OnCreate(const wxString& path, long flags) override;
    bool OnOpenDocument(const wxString& path) override;
    bool OnSaveDocument(const wxString& path) override;
    bool IsModified() const override;
    void Modify(bool modified) override;

private:
    void OnDocumentChanged(AudioDocument& document, DocumentChange change) override;

    std::unique_ptr<AudioDocument> core_;

    wxDECLARE_DYNAMIC_CLASS(CVortaneDoc);
};

}  // namespace miravel
