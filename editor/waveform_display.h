// How a waveform view draws its frames, without any display: the choice
// between the level bars (each frame's largest globalGain, the default) and
// the decoded waveform (each frame's peak and RMS; View > Level bars and
// Waveform, editor/display_commands.cpp), the setting that remembers it,
// which frames a waveform column covers and where its two bands lie.
#pragma once

#include <cstdint>
#include <string_view>

#include "editor/view_geometry.h"
#include "peaks/frame_peaks.h"

namespace miravel {

enum class WaveformDisplay : int32_t { LevelBars = 0, Waveform = 1 };

// Settings value (in the settings section) holding the last choice.
inline constexpr std::string_view kWaveformDisplayValue = "WaveformDisplay";

// A stored setting as a choice; anything unknown is the level bars.
inline WaveformDisplay WaveformDisplayOf(int32_t setting) {
    return setting == static_cast<int32_t>(WaveformDisplay::Waveform) ? WaveformDisplay::Waveform
                                                                       : WaveformDisplay::LevelBars;
}

// The last frame of the plan's column that starts at `frame`: the column
// covers frame .. frame + step - 1, cut at the last frame painted.
inline uint32_t ColumnLastFrame(const FramePaint& plan, uint32_t frame) {
    const uint64_t end = uint64_t{frame} + (plan.step > 0 ? plan.step - 1 : 0);
    return static_cast<uint32_t>(end < plan.last ? end : plan.last);
}

// One waveform column `height` pixels high, symmetric about its middle:
// the peak band from peakTop to peakBottom (exclusive) and the RMS band
// inside it; full scale reaches from 0 to height.
struct WaveColumn {
    int peakTop = 0;
    int peakBottom = 0;
    int rmsTop = 0;
    int rmsBottom = 0;
};
WaveColumn WaveColumnFor(const FramePeak& figures, int height);

}  // namespace miravel
