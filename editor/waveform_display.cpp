// Where a waveform column's bands lie.
#include "editor/waveform_display.h"

#include <algorithm>
#include <cmath>

namespace miravel {

// Non-finite figures read as silence and all are held to 0..1, so the bands stay inside 0..height.
// For example, height 100 and peak 0.5 give 25, a band from 25 to 75.
WaveColumn WaveColumnFor(const FramePeak& figures, int height) {
    const int mid = height / 2;
    const auto half = [&](float v) {
        const float clamped = std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f);
        return static_cast<int>(std::lround(clamped * height / 2.0));
    };
    const int peak = half(figures.peak);
    // Capped at the peak, so the RMS band always lies inside the peak band.
    const int rms = std::min(half(figures.rms), peak);
    return {mid - peak, mid + peak, mid - rms, mid + rms};
}

}  // namespace miravel
