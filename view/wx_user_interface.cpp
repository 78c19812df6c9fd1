// The window's user-interface services on wxWidgets.
#include "view/wx_user_interface.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/uilocale.h>
#include <wx/utils.h>

#include "view/progress_dialog.h"

namespace miravel {
namespace {

wxString FromUtf8(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }

// An argument as a message shows it: through wxString, so that bytes wx
// does not read as UTF-8 show as they always have.
std::string Shown(std::string_view argument) { return FromUtf8(argument).utf8_string(); }

long IconStyle(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information: return wxICON_INFORMATION;
        case MessageIcon::Warning: return wxICON_WARNING;
        case MessageIcon::Exclamation: return wxICON_EXCLAMATION;
        case MessageIcon::Error: return wxICON_ERROR;
    }
    return wxICON_INFORMATION;
}

// The caption of every box: the application's name.
wxString Caption() { return wxTheApp ? wxTheApp->GetAppDisplayName() : wxString("Miravel Editor"); }

}  // namespace

std::string LocaleOfMessages() {
    // The variables gettext reads, in its order, then the system's locale
    // (which may be missing on the machine while the variables name it).
    std::string locale;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            locale = value;
            break;
        }
    }
    if (locale.empty()) locale = wxUILocale::GetCurrent().GetName().utf8_string();
    // LANGUAGE, a list of languages by preference, counts unless the locale
    // is the plain C one; its first entry with a name wins.
    const char* preferred = std::getenv("LANGUAGE");
    if (preferred && *preferred && locale != "C" && locale != "POSIX" && !locale.starts_with("C.")) {
        const std::string list = preferred;
        for (size_t start = 0; start <= list.size();) {
            const size_t end = std::min(list.find(':', start), list.size());
            if (end > start) return list.substr(start, end - start);
            start = end + 1;
        }
    }
    return locale;
}

Language LanguageOfLocale() { return LanguageForLocale(LocaleOfMessages()); }

WxUserInterface::WxUserInterface(Language language) : language_(language) {}

WxUserInterface::~WxUserInterface() {
    while (waitDepth_ > 0) EndWaitCursor();
    for (auto& [id, dialog] : progress_)
        if (dialog) dialog->Destroy();
}

wxString WxUserInterface::MessageText(StringId id, std::string_view argument) {
    // The English text is the catalog's message id, so the core's messages
    // come in whatever language the catalogs were loaded for.
    return FromUtf8(ReplacePlaceholders(CatalogText(id).utf8_string(), {Shown(argument)}));
}

wxString WxUserInterface::MessageText(StringId id, std::string_view argument, std::string_view reason) {
    return FromUtf8(ReplacePlaceholders(CatalogText(id).utf8_string(), {Shown(argument), Shown(reason)}));
}

wxString WxUserInterface::CatalogText(StringId id) {
    return wxGetTranslation(FromUtf8(LoadString(id, Language::English)));
}

void WxUserInterface::ShowMessage(StringId id, std::string_view argument, MessageIcon icon) {
    wxMessageBox(MessageText(id, argument), Caption(), wxOK | IconStyle(icon), parent_);
}

void WxUserInterface::ShowMessageWithReason(StringId id, std::string_view argument, std::string_view reason,
                                            MessageIcon icon) {
    wxMessageBox(MessageText(id, argument, reason), Caption(), wxOK | IconStyle(icon), parent_);
}

void WxUserInterface::ShowMessageBox(StringId captionId, std::string_view text, MessageIcon icon) {
    const wxString caption = CatalogText(captionId);
    wxMessageBox(text.empty() ? caption : FromUtf8(text), caption, wxOK | IconStyle(icon), parent_);
}

Answer WxUserInterface::AskOkCancel(StringId id, std::string_view argument) {
    const int answer = wxMessageBox(MessageText(id, argument), Caption(), wxOK | wxCANCEL | wxICON_QUESTION, parent_);
    return answer == wxOK ? Answer::Ok : Answer::Cancel;
}

void WxUserInterface::BeginWaitCursor() {
    ++waitDepth_;
    wxBeginBusyCursor();
}

void WxUserInterface::EndWaitCursor() {
    if (waitDepth_ == 0) return;
    --waitDepth_;
    wxEndBusyCursor();
}

void WxUserInterface::DispatchPendingMessages() {
    // Only when it cannot re-enter: Yield(true) returns at once while a
    // yield is already running.
    if (wxTheApp) wxTheApp->Yield(true);
}

void WxUserInterface::DispatchMessagesFor(unsigned milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        DispatchPendingMessages();
        wxMilliSleep(5);
    }
}

void WxUserInterface::RunOnUiThread(std::function<void()> task) {
    if (!task) return;
    if (wxTheApp)
        wxTheApp->CallAfter([task = std::move(task)] { task(); });
    else
        task();
}

ProgressDialog* WxUserInterface::Progress(ProgressId id) const {
    const auto it = progress_.find(id);
    return it == progress_.end() ? nullptr : it->second.get();
}

void WxUserInterface::ShowProgress(ProgressId id, StringId captionId, std::string_view fileName, int64_t minimum,
                                   int64_t maximum) {
    wxWeakRef<ProgressDialog>& dialog = progress_[id];
    if (!dialog) dialog = new ProgressDialog(parent_);
    dialog->Begin(CatalogText(captionId) + FromUtf8(fileName), minimum, maximum);
    DispatchPendingMessages();
}

void WxUserInterface::UpdateProgress(ProgressId id, int64_t position, std::string_view elapsed,
                                     std::string_view remaining) {
    if (ProgressDialog* dialog = Progress(id)) dialog->Advance(position, FromUtf8(elapsed), FromUtf8(remaining));
}

void WxUserInterface::HideProgress(ProgressId id) {
    if (ProgressDialog* dialog = Progress(id)) dialog->Hide();
}

}  // namespace miravel
