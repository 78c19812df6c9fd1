// The progress window: a bar and two time fields; closing only hides it.
#include "view/progress_dialog.h"

#include <algorithm>
#include <cstdint>

#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace miravel {

ProgressDialog::ProgressDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxCAPTION) {
    // The range of 1 is a placeholder until Begin sets the real one.
    bar_ = new wxGauge(this, wxID_ANY, 1, wxDefaultPosition, wxSize(320, -1));
    elapsed_ = new wxStaticText(this, wxID_ANY, "00:00:00");
    remaining_ = new wxStaticText(this, wxID_ANY, "00:00:00");
    auto* times = new wxFlexGridSizer(2, wxSize(12, 4));
    times->Add(new wxStaticText(this, wxID_ANY, _("Elapsed time")));
    times->Add(elapsed_);
    times->Add(new wxStaticText(this, wxID_ANY, _("Remaining time")));
    times->Add(remaining_);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(bar_, 0, wxEXPAND | wxALL, 10);
    column->Add(times, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(column);
    Bind(wxEVT_CLOSE_WINDOW, &ProgressDialog::OnCloseRequest, this);
}

void ProgressDialog::Begin(const wxString& caption, int64_t minimum, int64_t maximum) {
    minimum_ = minimum;
    shift_ = 0;
    while (((maximum - minimum) >> shift_) > INT32_MAX) ++shift_;
    // The range stays at least 1 when maximum equals minimum or lies below it.
    bar_->SetRange(std::max(1, ToBar(maximum)));
    bar_->SetValue(0);
    elapsed_->SetLabel(wxString());
    remaining_->SetLabel(wxString());
    SetTitle(caption);
    CentreOnScreen();
    Show();
    // Update repaints at once rather than waiting for the event loop.
    wxDialog::Update();
}

void ProgressDialog::Advance(int64_t position, const wxString& elapsed, const wxString& remaining) {
    // The clamp keeps positions past `maximum` or before `minimum` on the bar.
    bar_->SetValue(std::clamp(ToBar(position), 0, bar_->GetRange()));
    elapsed_->SetLabel(elapsed);
    // An empty `remaining` keeps the previous estimate on screen.
    if (!remaining.empty()) remaining_->SetLabel(remaining);
    wxDialog::Update();
}

int ProgressDialog::ToBar(int64_t position) const {
    // Positions below `minimum` read as 0. The same shift as the range keeps value and range in
    // proportion.
    return static_cast<int>(std::max<int64_t>(0, position - minimum_) >> shift_);
}

int ProgressDialog::BarValue() const { return bar_->GetValue(); }
int ProgressDialog::BarRange() const { return bar_->GetRange(); }
wxString ProgressDialog::ElapsedText() const { return elapsed_->GetLabel(); }
wxString ProgressDialog::RemainingText() const { return remaining_->GetLabel(); }

void ProgressDialog::OnCloseRequest(wxCloseEvent& event) {
    // Hiding instead of destroying keeps the dialog for the document's next Begin.
    if (event.CanVeto()) event.Veto();
    Hide();
}

}  // namespace miravel
