// The wx document: opening and saving go through the core document, and
// every change the core reports becomes an update of all views.
#include "view/vortane_doc.h"

#include "document/document_playback.h"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "document/frame_clipboard.h"
#include "view/vortane_view.h"

namespace miravel {
namespace {

// The wait cursor for as long as this lives.
class WaitCursor {
public:
    // Begin and end pair up on every way out of the enclosing scope, including early returns;
    // copying is deleted so the end runs exactly once.
    explicit WaitCursor(UserInterface& ui) : ui_(ui) { ui_.BeginWaitCursor(); }
    ~WaitCursor() { ui_.EndWaitCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    UserInterface& ui_;
};

// Layer code of a Layer II document.
constexpr uint16_t kLayerTwo = 2;

// Whether to save under another name the document whose file `path` was
// deleted or moved away while it was open.
bool AskSaveElsewhere(const wxString& path, wxWindow* parent) {
    const int answer = wxMessageBox(
        wxString::Format(_("The file %s was deleted or moved away while it was open.\n\nSave the document under "
                           "another name?"),
                         path),
        wxTheApp ? wxTheApp->GetAppDisplayName() : wxString("Miravel Editor"), wxYES_NO | wxICON_QUESTION, parent);
    return answer == wxYES;
}

}  // namespace

// One filter lists upper- and lower-case extensions; mp3 is the default extension for new files.
VortaneDocTemplate::VortaneDocTemplate(wxDocManager* manager, WindowServices services,
                                       DocumentFrameFactory makeFrame)
    : wxDocTemplate(manager, _("MPEG audio files (*.mp3;*.wav)") + "|*.mp3;*.MP3;*.l3;*.wav;*.WAV;*.rif", "", "",
                    "mp3", "CVortaneDoc", "CVortaneView", CLASSINFO(CVortaneDoc), CLASSINFO(CVortaneView)),
      services_(services),
      makeFrame_(std::move(makeFrame)) {}

// A question set through SetSaveChangesQuestion wins; otherwise the box's answer maps yes to
// wxID_YES, no to wxID_NO and anything else, such as closing the box, to wxID_CANCEL.
int VortaneDocTemplate::AskSaveChanges(const wxString& documentName) const {
    if (askSaveChanges_) return askSaveChanges_(documentName);
    const int answer = wxMessageBox(wxString::Format(_("Save changes to %s?"), documentName),
                                    wxTheApp ? wxTheApp->GetAppDisplayName() : wxString("Miravel Editor"),
                                    wxYES_NO | wxCANCEL | wxICON_QUESTION);
    return answer == wxYES ? wxID_YES : answer == wxNO ? wxID_NO : wxID_CANCEL;
}

wxIMPLEMENT_DYNAMIC_CLASS(CVortaneDoc, wxDocument);

CVortaneDoc::CVortaneDoc() = default;

CVortaneDoc::~CVortaneDoc() {
    // Detaches before the unique_ptr destroys the core; core_ is null when OnCreate never ran.
    if (core_) core_->RemoveListener(this);
}

const WindowServices& CVortaneDoc::Services() const {
    // Assumes the document's template is a VortaneDocTemplate.
    return static_cast<VortaneDocTemplate*>(GetDocumentTemplate())->Services();
}

bool CVortaneDoc::OnCreate(const wxString& path, long flags) {
    const WindowServices& s = Services();
    // The core needs the template's services, so it is made here; its sound output and this
    // listener are wired before wx's own OnCreate makes the first view.
    core_ = std::make_unique<AudioDocument>(s.ui, &s.settings, &s.clipboard);
    core_->Playback().SetWaveOutput(&s.sound);
    core_->AddListener(this);
    return wxDocument::OnCreate(path, flags);
}

bool CVortaneDoc::OnOpenDocument(const wxString& path) {
    if (!core_->OnOpenDocument(path.utf8_string())) return false;
    // Set before the call below so that LoadFrames scans now; its result is not checked, so the
    // open stands once the core has read the file.
    scanPending_ = true;
    SetFilename(path, true);
    changesDiscarded_ = false;
    wxDocument::Modify(false);
    SetDocumentSaved(true);
    LoadFrames();
    return true;
}

bool CVortaneDoc::LoadFrames() {
    // The flag is cleared before scanning, so a failed scan is not tried again by the next caller.
    if (!scanPending_ || !core_) return false;
    scanPending_ = false;
    WaitCursor wait(Ui());
    return core_->Scan().ok();
}

bool CVortaneDoc::OnSaveDocument(const wxString& path) {
    // A path other than the core's own file is saved in the document's current form, raw or RIFF.
    if (path.utf8_string() != core_->Path()) return SaveInForm(path, core_->Form() == OutputForm::Raw);
    const Status saved = core_->Save();
    if (saved) {
        DocumentSaved(path);
        return true;
    }
    // Any other failure has been told.
    if (saved.failure().kind != FailureKind::Deleted) return false;
    if (!AskSaveElsewhere(path, GetDocumentWindow())) return false;
    return SaveAs();
}

bool CVortaneDoc::SaveInForm(const wxString& path, bool raw) {
    // DocumentSaved runs only on success, so a failed write leaves the file name and modified
    // state untouched.
    if (!core_->OnSaveDocument(path.utf8_string(), raw ? OutputForm::Raw : OutputForm::Riff)) return false;
    DocumentSaved(path);
    return true;
}

void CVortaneDoc::DocumentSaved(const wxString& path) {
    SetFilename(path, true);
    changesDiscarded_ = false;
    wxDocument::Modify(false);
    SetDocumentSaved(true);
}

bool CVortaneDoc::SaveAs() {
    // The raw filter offers mp2 for Layer II and mp3 otherwise; index 0 is raw and 1 is RIFF, in
    // the order of the filter string.
    const bool layerTwo = core_->GetLayer() == kLayerTwo;
    const wxString raw = layerTwo ? _("MPEG Layer 2 audio files (MP2)") + " (*.mp2)|*.mp2"
                                  : _("MPEG Layer 3 audio files (MP3)") + " (*.mp3)|*.mp3";
    const wxString riff = _("RIFF MPEG audio files (WAV)") + " (*.wav)|*.wav";
    const wxFileName current(GetFilename());
    wxFileDialog dialog(GetDocumentWindow(), _("Save As"), current.GetPath(), current.GetFullName(),
                        raw + "|" + riff, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    dialog.SetFilterIndex(core_->Form() == OutputForm::Raw ? 0 : 1);
    if (dialog.ShowModal() != wxID_OK) return false;

    wxFileName chosen(dialog.GetPath());
    const bool rawChosen = dialog.GetFilterIndex() == 0;
    // An extension is added only when none was typed: "track" under the RIFF filter becomes
    // "track.wav", while "track.mp3" under the same filter keeps its name and is written as RIFF.
    if (!chosen.HasExt()) chosen.SetExt(rawChosen ? (layerTwo ? "mp2" : "mp3") : "wav");
    return SaveInForm(chosen.GetFullPath(), rawChosen);
}

bool CVortaneDoc::OnSaveModified() {
    if (!IsModified()) return true;
    // Yes lets the close go on only if saving succeeds; no goes through Modify(false), which hides
    // the core's changes from IsModified; any other answer keeps the window.
    switch (static_cast<VortaneDocTemplate*>(GetDocumentTemplate())->AskSaveChanges(GetUserReadableName())) {
        case wxID_YES: return Save();
        case wxID_NO: Modify(false); return true;
        default: return false;
    }
}

bool CVortaneDoc::IsModified() const { return core_ && core_->IsModified() && !changesDiscarded_; }

void CVortaneDoc::Modify(bool modified) {
    // Set only when clearing the flag while the core still holds changes; Modify(true), or a core
    // without changes, clears it.
    changesDiscarded_ = !modified && core_ && core_->IsModified();
    wxDocument::Modify(modified);
}

void CVortaneDoc::OnDocumentChanged(AudioDocument&, DocumentChange change) {
    // A modifying change clears the discarded flag, so a later close asks again; every change,
    // modifying or not, updates all views.
    if (ChangeModifies(change)) {
        changesDiscarded_ = false;
        wxDocument::Modify(true);
    }
    UpdateAllViews();
}

}  // namespace miravel
