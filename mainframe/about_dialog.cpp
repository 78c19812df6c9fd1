// The About box: its text and its layout.
#include "mainframe/about_dialog.h"

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "mainframe/help_book.h"

namespace miravel {

VersionParts BuildVersion() {
    return {MIRAVEL_VERSION_MAJOR, MIRAVEL_VERSION_MINOR, MIRAVEL_VERSION_PATCH, MIRAVEL_VERSION_TWEAK};
}

wxString AboutText(const wxString& appName, const std::optional<VersionParts>& version) {
    wxString text = appName;
    if (version) text << wxString::Format("\t%u.%u.%u.%u", (*version)[0], (*version)[1], (*version)[2], (*version)[3]);
    text << " / " << wxString::Format("%u", 3u) << "\t" << "Oct 10 2001";
    return text;
}

AboutDialog::AboutDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Info"), wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    const wxBitmap icon = ProgramIcon(48);
    if (icon.IsOk()) column->Add(new wxStaticBitmap(this, wxID_ANY, icon), 0, wxALIGN_CENTER | wxTOP, 12);
    // GTK shows a tab in a label as a wide space, which keeps the parts apart.
    text_ = new wxStaticText(this, wxID_ANY, AboutText(wxTheApp->GetAppDisplayName(), BuildVersion()),
                             wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
    column->Add(text_, 0, wxALIGN_CENTER | wxALL, 16);
    SetSizerAndFit(column);
    // Without buttons wx's own Escape handling finds nothing to press.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE)
            Close();
        else
            event.Skip();
    });
}

wxString AboutDialog::Text() const { return text_->GetLabel(); }

}  // namespace miravel
