// The wx document: opening and saving go through the core document, and
// every change the core reports becomes an update of all views.
#include "view/vortane_doc.h"

#include "document/frame_clipboard.h"
#include "view/vortane_view.h"

namespace miravel {

VortaneDocTemplate::VortaneDocTemplate(wxDocManager* manager, WindowServices services,
                                       DocumentFrameFactory makeFrame)
    : wxDocTemplate(manager, "MPEG audio files (*.mp3;*.wav)|*.mp3;*.MP3;*.wav;*.WAV", "", "", "mp3",
                    "CVortaneDoc", "CVortaneView", CLASSINFO(CVortaneDoc), CLASSINFO(CVortaneView)),
      services_(services),
      makeFrame_(std::move(makeFrame)) {}

wxIMPLEMENT_DYNAMIC_CLASS(CVortaneDoc, wxDocument);

CVortaneDoc::CVortaneDoc() = default;

CVortaneDoc::~CVortaneDoc() {
    if (core_) core_->RemoveListener(this);
}

const WindowServices& CVortaneDoc::Services() const {
    return static_cast<VortaneDocTemplate*>(GetDocumentTemplate())->Services();
}

bool CVortaneDoc::OnCreate(const wxString& path, long flags) {
    const WindowServices& s = Services();
    core_ = std::make_unique<AudioDocument>(s.ui, &s.settings, &s.clipboard);
    core_->AddListener(this);
    return wxDocument::OnCreate(path, flags);
}

bool CVortaneDoc::OnOpenDocument(const wxString& path) {
    if (!core_->OnOpenDocument(path.utf8_string())) return false;
    SetFilename(path, true);
    Modify(false);
    return true;
}

bool CVortaneDoc::OnSaveDocument(const wxString& path) {
    if (!core_->OnSaveDocument(path.utf8_string())) return false;
    Modify(false);
    return true;
}

bool CVortaneDoc::IsModified() const { return core_ && core_->IsModified(); }

void CVortaneDoc::Modify(bool modified) { wxDocument::Modify(modified); }

void CVortaneDoc::OnDocumentChanged(AudioDocument&, DocumentChange) { UpdateAllViews(); }

}  // namespace miravel
