// The information bar: one row of labels and value fields.
#include "mainframe/info_bar.h"

namespace miravel {

// Codes outside 0 to 3, including the -1 that empties the field, give an empty text.
wxString ChannelModeText(int mode) {
    switch (mode) {
        case 0: return "stereo";
        case 1: return "joint stereo";
        case 2: return "dual channel";
        case 3: return "mono";
        default: return {};
    }
}

// Worked through: 44100 gives "1", 22050 gives "2" and 11025 gives "2.5". Only a negative rate,
// the empty marker, gives no text.
wxString MpegVersionText(int64_t hertz) {
    if (hertz < 0) return {};
    if (hertz >= 32000) return "1";
    if (hertz >= 16000) return "2";
    return "2.5";
}

// The code runs opposite to the layer number: 1 shows "3" and 3 shows "1"; 0 and anything else
// empty the field.
wxString LayerText(int layerCode) {
    switch (layerCode) {
        case 1: return "3";
        case 2: return "2";
        case 3: return "1";
        default: return {};
    }
}

CInfoBar::CInfoBar(wxWindow* parent) : DialogBar(parent, kId, 210) {
    using Look = BarField::Look;
    // Labels take wxID_ANY and are not kept because their text never changes; only the value
    // fields' pointers are stored for the setters.
    AddField(wxID_ANY, 1, 22, Look::Label, "MPEG");
    version_ = AddField(kIdVersion, 24, 14, Look::Value);
    AddField(wxID_ANY, 41, 18, Look::Label, "Layer");
    layer_ = AddField(kIdLayer, 61, 14, Look::Value);
    mode_ = AddField(kIdMode, 78, 47, Look::Value);
    bitrate_ = AddField(kIdBitrate, 128, 18, Look::Value);
    AddField(wxID_ANY, 147, 20, Look::Label, "kBit/s");
    sampleRate_ = AddField(kIdSampleRate, 171, 25, Look::Value);
    AddField(wxID_ANY, 197, 10, Look::Label, "Hz");
}

void CInfoBar::SetMode(int mode) {
    if (mode == modeShown_) return;
    modeShown_ = mode;
    mode_->SetLabel(ChannelModeText(mode));
}

void CInfoBar::SetSampleRate(int64_t hertz) {
    if (hertz == sampleRateShown_) return;
    sampleRateShown_ = hertz;
    // The version is derived from the sampling rate, so it is rewritten here under the same cache
    // rather than by a setter of its own.
    version_->SetLabel(MpegVersionText(hertz));
    sampleRate_->SetLabel(hertz < 0 ? wxString() : wxString::Format("%lu", static_cast<unsigned long>(hertz)));
}

void CInfoBar::SetBitrate(int kbps) {
    if (kbps == bitrateShown_) return;
    bitrateShown_ = kbps;
    // Only -1 empties the bit rate; any other value, negative or not, is printed as a number.
    bitrate_->SetLabel(kbps == -1 ? wxString() : wxString::Format("%d", kbps));
}

void CInfoBar::SetLayer(int layerCode) {
    if (layerCode == layerShown_) return;
    layerShown_ = layerCode;
    layer_->SetLabel(LayerText(layerCode));
}

}  // namespace miravel
