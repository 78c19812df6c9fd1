// What the views report, passed on to the main window's information and
// time bars.
#pragma once

#include "view/status_readout.h"

namespace miravel {

class CInfoBar;
class CTimeBar;

class BarReadout final : public StatusReadout {
public:
    BarReadout(CInfoBar& info, CTimeBar& time) : info_(info), time_(time) {}

    void SetMode(int mode) override;
    void SetBitrate(int kbps) override;
    void SetSampleRate(int64_t hertz) override;
    void SetLayer(int layerCode) override;
    void SetPosition(int32_t ms) override;
    void SetTotal(int32_t ms) override;
    void SetSelStart(int32_t ms) override;
    void SetSelLength(int32_t ms) override;

private:
    CInfoBar& info_;
    CTimeBar& time_;
};

}  // namespace miravel
