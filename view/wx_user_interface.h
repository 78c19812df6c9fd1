// The window's user-interface services: what the core asks of the user,
// with wxWidgets (message boxes with the string table's texts, OK/Cancel,
// the wait cursor, the progress windows, dispatching pending events and
// running tasks on the user-interface thread).  The texts come from the
// message catalogs the application loaded for the locale's language, the
// English text of each string id being its message id.
#pragma once

#include <map>
#include <memory>
#include <string>

#include <wx/string.h>
#include <wx/weakref.h>

#include "resources/user_interface.h"

#include "view/progress_dialog.h"

class wxWindow;

namespace miravel {

class WxUserInterface : public UserInterface {
public:
    explicit WxUserInterface(Language language = Language::English);
    ~WxUserInterface() override;

    void SetLanguage(Language language) { language_ = language; }
    Language GetLanguage() const { return language_; }
    // The window that message boxes and progress windows belong to (the
    // main window); null: none.
    void SetParentWindow(wxWindow* parent) { parent_ = parent; }

    void ShowMessage(StringId id, std::string_view argument, MessageIcon icon) override;
    void ShowMessageWithReason(StringId id, std::string_view argument, std::string_view reason,
                               MessageIcon icon) override;
    void ShowMessageBox(StringId captionId, std::string_view text, MessageIcon icon) override;
    Answer AskOkCancel(StringId id, std::string_view argument) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void DispatchPendingMessages() override;
    void DispatchMessagesFor(unsigned milliseconds) override;
    // Any thread: queued to the application's event loop.
    void RunOnUiThread(std::function<void()> task) override;
    void ShowProgress(ProgressId id, StringId captionId, std::string_view fileName, int64_t minimum,
                      int64_t maximum) override;
    void UpdateProgress(ProgressId id, int64_t position, std::string_view elapsed,
                        std::string_view remaining) override;
    void HideProgress(ProgressId id) override;

    // The progress window of `id`; null before its first ShowProgress.
    ProgressDialog* Progress(ProgressId id) const;

    // The text of message `id` in the language of the loaded catalogs,
    // with `argument` for "%1" (and `reason` for "%2", as
    // ReplacePlaceholders fills them in); CatalogText without the argument.
    static wxString MessageText(StringId id, std::string_view argument = {});
    static wxString MessageText(StringId id, std::string_view argument, std::string_view reason);
    static wxString CatalogText(StringId id);

private:

    Language language_;
    wxWindow* parent_ = nullptr;
    int waitDepth_ = 0;
    // One window per document, made on first use and kept (hidden) until
    // this goes; a window that wx destroyed with its parent reads as null.
    std::map<ProgressId, wxWeakRef<ProgressDialog>> progress_;
};

// The locale that names the language of messages, as gettext picks it:
// the first entry of LANGUAGE (unless the locale is the C one), else
// LC_ALL, LC_MESSAGES, LANG, then the system's; such as "de_DE.UTF-8".
std::string LocaleOfMessages();

// The string table's language for that locale: German, French, else
// English.
Language LanguageOfLocale();

}  // namespace miravel
