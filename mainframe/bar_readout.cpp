// The views' reports to the bars.
#include "mainframe/bar_readout.h"

#include "mainframe/info_bar.h"
#include "mainframe/time_bar.h"

namespace miravel {

// Mode, bitrate, sample rate and layer pass straight to the information bar, and the four
// millisecond times below pass to the time bar, each value unchanged.
void BarReadout::SetMode(int mode) { info_.SetMode(mode); }
void BarReadout::SetBitrate(int kbps) { info_.SetBitrate(kbps); }
void BarReadout::SetSampleRate(int64_t hertz) { info_.SetSampleRate(hertz); }
void BarReadout::SetLayer(int layerCode) { info_.SetLayer(layerCode); }
void BarReadout::SetPosition(int32_t ms) { time_.SetPosition(ms); }
void BarReadout::SetTotal(int32_t ms) { time_.SetTotal(ms); }
void BarReadout::SetSelStart(int32_t ms) { time_.SetSelStart(ms); }
void BarReadout::SetSelLength(int32_t ms) { time_.SetSelLength(ms); }

}  // namespace miravel
