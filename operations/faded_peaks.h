// A document frame's decoded figures as a save makes them sound: its
// source frame's peak and RMS scaled by the globalGain steps its fade or
// level steps take off (each step is 2^(1/4) in amplitude).  The window's
// waveform and the silence finder's decoded loudness read the same
// figures this way, so a fade shows and counts at once, before any save.
#pragma once

#include <cstdint>

#include "peaks/frame_peaks.h"

namespace miravel {

class AudioDocument;

// The amplitude factor of lowering a frame's globalGains by `steps` (each
// step is 2^(1/4) in amplitude); steps below 0 raise it.
float GainStepAmplitude(int steps);

// Document frame `frame`'s figures: its source frame's `source` figures
// scaled by the globalGain steps its fade gain takes off on save (the
// source frame's level less the document frame's level).
FramePeak ScaledByFade(const AudioDocument& doc, uint32_t frame, const FramePeak& source);

}  // namespace miravel
