// The figures a waveform draws for one frame: the largest absolute sample
// (peak) and the root mean square over all channels, both relative to full
// scale (1.0 is the largest 16-bit sample), and their decibel forms.
#pragma once

#include <cstddef>
#include <cstdint>

namespace miravel {

struct FramePeak {
    float peak = 0.0f;  // max |sample| / 32768
    float rms = 0.0f;   // sqrt(mean(sample^2)) / 32768
    bool operator==(const FramePeak&) const = default;
};

// The peak and RMS of `count` interleaved signed 16-bit samples (all
// channels together); zero for no samples.
FramePeak MeasurePcm(const int16_t* samples, size_t count);

// 20 log10(amplitude): decibels relative to full scale; negative infinity
// for silence.
double ToDbfs(float amplitude);

}  // namespace miravel
