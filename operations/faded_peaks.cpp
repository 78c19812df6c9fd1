#include "operations/faded_peaks.h"

#include <algorithm>
#include <cmath>

#include "document/audio_document.h"

namespace miravel {

float GainStepAmplitude(int steps) { return std::exp2(-static_cast<float>(steps) / 4.0f); }

FramePeak ScaledByFade(const AudioDocument& doc, uint32_t frame, const FramePeak& source) {
    const FrameEntry* e = doc.Frame(frame);
    if (!e) return source;
    // What a save does to the frame: every globalGain shifted so that the
    // largest equals the entry's level (stream exporter, TargetGain).
    const int unfaded = e->index->LevelAt(e->entry);
    const int target = std::min<int>(std::max<int>(e->level, 0), 255);
    const float factor = GainStepAmplitude(unfaded - target);
    return {std::min(source.peak * factor, 1.0f), std::min(source.rms * factor, 1.0f)};
}

}  // namespace miravel
