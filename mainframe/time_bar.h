// The time bar: the playhead time (or, while its toggle is pressed in, the
// time remaining to the end), the document's total time, and the start and
// length of the selection, all in FormatTime's format.  Each setter writes
// its field only when the value differs from the one it last wrote; -1
// empties the field.  Written on the user-interface thread only.
#pragma once

#include <cstdint>

#include "mainframe/dialog_bar.h"

class wxToggleButton;

namespace miravel {

class CTimeBar : public DialogBar {
public:
    enum : int {
        kId = 26657,
        kIdTotal = 1008,
        kIdSelStart = 1010,
        kIdSelLength = 1011,
        kIdPosition = 1012,
        kIdRemaining = 1017,
    };
    explicit CTimeBar(wxWindow* parent);

    void SetSelStart(int32_t ms);
    void SetSelLength(int32_t ms);
    // The playhead field shows `ms`, or the cached total minus `ms` while
    // the remaining time is shown.
    void SetPosition(int32_t ms);
    // Also the total the remaining time is counted from (from the next
    // playhead report on).
    void SetTotal(int32_t ms);

    bool ShowsRemaining() const { return showRemaining_; }
    wxToggleButton* RemainingToggle() const { return remainingToggle_; }

private:
    // The toggle was pressed: the playhead field is written again at once
    // in the other sense.
    void OnRemainingToggle(wxCommandEvent& event);

    wxToggleButton* remainingToggle_;
    BarField* position_;
    BarField* total_;
    BarField* selStart_;
    BarField* selLength_;
    int32_t positionShown_ = -1;
    int32_t totalShown_ = -1;
    int32_t selStartShown_ = -1;
    int32_t selLengthShown_ = -1;
    bool showRemaining_ = false;
};

}  // namespace miravel
