#include "operations/decoded_loudness.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "document/audio_document.h"
#include "operations/faded_peaks.h"
#include "operations/silence_finder.h"

namespace miravel {

std::optional<std::vector<float>> DecodedLoudness(const AudioDocument& doc, const PeaksOptions& options,
                                                  PeaksStatus* failure) {
    // Each source file once, however many stretches of the document it
    // gives.
    std::map<const FrameIndex*, std::vector<FramePeak>> sources;
    for (const Segment& s : doc.Segments()) {
        if (sources.count(s.index)) continue;
        std::vector<FramePeak>& peaks = sources[s.index];
        const SourcePeaksResult r = LoadOrMeasurePeaks(*s.index, options, peaks);
        if (r.status != PeaksStatus::Done) {
            if (failure) *failure = r.status;
            return std::nullopt;
        }
    }
    std::vector<float> loudness(doc.GetFrameCount(), kSilentDb);
    for (uint32_t i = 0; i < doc.GetFrameCount(); ++i) {
        const FrameEntry* e = doc.Frame(i);
        const auto it = sources.find(e->index);
        if (it == sources.end() || e->entry >= it->second.size()) continue;
        const float peak = ScaledByFade(doc, i, it->second[e->entry]).peak;
        if (peak > 0.0f) loudness[i] = std::max(kSilentDb, static_cast<float>(ToDbfs(peak)));
    }
    return loudness;
}

std::optional<std::vector<float>> SilenceLoudness(const AudioDocument& doc, bool fast, std::string& error) {
    if (fast) return LevelLoudness(doc);
    PeaksStatus failure = PeaksStatus::Done;
    auto loudness = DecodedLoudness(doc, {}, &failure);
    if (!loudness) error = std::string("cannot measure the peaks: ") + PeaksStatusText(failure);
    return loudness;
}

}  // namespace miravel
