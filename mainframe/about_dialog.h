// The About box ("Info"): one centred line with the program's name, the
// build's version and the program's release mark, with the program's icon.
// It has no buttons; the close box or Escape closes it.
#pragma once

#include <array>
#include <optional>

#include <wx/dialog.h>
#include <wx/string.h>

class wxStaticText;

namespace miravel {

// A four-part version number, most significant part first.
using VersionParts = std::array<unsigned, 4>;

// The version of this build (the project's version; missing parts are 0).
VersionParts BuildVersion();

// The about text: the application name, then, when a version is known, a
// tab and its four parts joined by dots, then " / 3", a tab and the
// release date.
wxString AboutText(const wxString& appName, const std::optional<VersionParts>& version);

class AboutDialog : public wxDialog {
public:
    // The text from the application's display name and this build's version.
    explicit AboutDialog(wxWindow* parent);

    wxString Text() const;

private:
    wxStaticText* text_ = nullptr;
};

}  // namespace miravel
