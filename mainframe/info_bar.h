// The information bar: MPEG version, layer, channel mode, bit rate and
// sampling rate of the frame under the active window's playhead.  Each
// setter writes its field only when the value differs from the one it
// last wrote (the first value always differs: the caches start at -1);
// -1 empties the field.  Written on the user-interface thread only.
#pragma once

#include <cstdint>

#include "mainframe/dialog_bar.h"

namespace miravel {

// The fields' texts, empty for a value they do not name.
wxString ChannelModeText(int mode);
// "1" from 32000 Hz, "2" from 16000 Hz, "2.5" below.
wxString MpegVersionText(int64_t hertz);
// From the header's layer bits: 1 is Layer III, 3 is Layer I.
wxString LayerText(int layerCode);

class CInfoBar : public DialogBar {
public:
    enum : int {
        kId = 26656,
        kIdBitrate = 1004,
        kIdSampleRate = 1005,
        kIdLayer = 1006,
        kIdMode = 1007,
        kIdVersion = 1009,
    };
    explicit CInfoBar(wxWindow* parent);

    void SetMode(int mode);
    void SetSampleRate(int64_t hertz);
    void SetBitrate(int kbps);
    void SetLayer(int layerCode);

private:
    BarField* version_;
    BarField* layer_;
    BarField* mode_;
    BarField* bitrate_;
    BarField* sampleRate_;
    int modeShown_ = -1;
    int64_t sampleRateShown_ = -1;
    int bitrateShown_ = -1;
    int layerShown_ = -1;
};

}  // namespace miravel
