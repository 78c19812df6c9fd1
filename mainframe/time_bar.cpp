// The time bar: a push-in toggle, four value fields and two labels.
#include "mainframe/time_bar.h"

#include <wx/intl.h>
#include <wx/tglbtn.h>

#include "document/format_time.h"

namespace miravel {

namespace {
wxString TimeText(int64_t ms) { return wxString::FromUTF8(FormatTime(ms)); }
}  // namespace

CTimeBar::CTimeBar(wxWindow* parent) : DialogBar(parent, kId, 262) {
    using Look = BarField::Look;
    const wxRect toggle = PlaceAt(2, 8);
    remainingToggle_ = new wxToggleButton(this, kIdRemaining, wxString(), toggle.GetPosition(), toggle.GetSize(),
                                          wxBU_EXACTFIT);
    remainingToggle_->SetToolTip(_("Remaining time"));
    position_ = AddField(kIdPosition, 11, 47, Look::Value);
    total_ = AddField(kIdTotal, 60, 47, Look::Value);
    AddField(wxID_ANY, 111, 29, Look::Label, _("Selected"));
    selStart_ = AddField(kIdSelStart, 141, 47, Look::Value);
    AddField(wxID_ANY, 191, 22, Look::Label, _("Length"));
    selLength_ = AddField(kIdSelLength, 213, 47, Look::Value);
    remainingToggle_->Bind(wxEVT_TOGGLEBUTTON, &CTimeBar::OnRemainingToggle, this);
}

void CTimeBar::SetSelStart(int32_t ms) {
    if (ms == selStartShown_) return;
    selStartShown_ = ms;
    selStart_->SetLabel(TimeText(ms));
}

void CTimeBar::SetSelLength(int32_t ms) {
    if (ms == selLengthShown_) return;
    selLengthShown_ = ms;
    selLength_->SetLabel(TimeText(ms));
}

void CTimeBar::SetPosition(int32_t ms) {
    if (ms == positionShown_) return;
    positionShown_ = ms;
    // An empty playhead stays empty in both senses; a remaining time below
    // zero (the total is empty or older than the playhead) shows nothing.
    const int64_t shown = ms < 0 ? -1 : showRemaining_ ? int64_t{totalShown_} - ms : ms;
    position_->SetLabel(TimeText(shown));
}

void CTimeBar::SetTotal(int32_t ms) {
    if (ms == totalShown_) return;
    totalShown_ = ms;
    total_->SetLabel(TimeText(ms));
}

void CTimeBar::OnRemainingToggle(wxCommandEvent&) {
    const int32_t position = positionShown_;
    positionShown_ = -1;
    showRemaining_ = !showRemaining_;
    SetPosition(position);
}

}  // namespace miravel
