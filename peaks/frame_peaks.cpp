// Peak and RMS of one frame of decoded PCM.
#include "peaks/frame_peaks.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace miravel {

FramePeak MeasurePcm(const int16_t* samples, size_t count) {
    if (!samples || count == 0) return {};
    int largest = 0;
    uint64_t sumSquares = 0;  // 32768^2 * 2304 samples fits many times over
    for (size_t i = 0; i < count; ++i) {
        const int s = samples[i];
        const int a = std::abs(s);
        if (a > largest) largest = a;
        sumSquares += static_cast<uint64_t>(int64_t{s} * s);
    }
    constexpr double kFullScale = 32768.0;
    FramePeak p;
    // A sample of -32768 gives a peak of exactly 1.0.
    p.peak = static_cast<float>(largest / kFullScale);
    p.rms = static_cast<float>(std::sqrt(static_cast<double>(sumSquares) / static_cast<double>(count)) / kFullScale);
    return p;
}

double ToDbfs(float amplitude) {
    // The negated test sends zero, negative values and NaN to negative infinity; an amplitude of
    // 0.5 gives about -6.02 dB.
    if (!(amplitude > 0.0f)) return -std::numeric_limits<double>::infinity();
    return 20.0 * std::log10(static_cast<double>(amplitude));
}

}  // namespace miravel
