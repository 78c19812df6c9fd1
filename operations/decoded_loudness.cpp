/*
 * Builds one loudness per document frame from decoded peaks. Each source file that the segments
 * draw from is measured once. Every frame then looks up its source entry's peak, scales it by its
 * fade through ScaledByFade and converts it to dBFS.
 */
#include "operations/decoded_loudness.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "document/audio_document.h"
#include "operations/faded_peaks.h"
#include "operations/silence_finder.h"

namespace miravel {

namespace {

// Why a source file's peaks could not be measured.
Failure PeaksFailure(Failure failure) {
    failure.reason = "cannot measure the peaks: " + failure.reason;
    return failure;
}

}  // namespace

Result<std::vector<float>> DecodedLoudness(const AudioDocument& doc, const PeaksOptions& options) {
    // Each source file once, however many stretches of the document it
    // gives.
    std::map<const FrameIndex*, std::vector<FramePeak>> sources;
    for (const Segment& s : doc.Segments()) {
        // Keyed by the FrameIndex pointer, so segments of one source share a single measurement
        // and a failure stops before any frame is read.
        if (sources.count(s.index)) continue;
        std::vector<FramePeak>& peaks = sources[s.index];
        Result<PeaksOrigin> r = LoadOrMeasurePeaks(*s.index, options, peaks);
        if (!r) return PeaksFailure(std::move(r).failure());
    }
    std::vector<float> loudness(doc.GetFrameCount(), kSilentDb);
    for (uint32_t i = 0; i < doc.GetFrameCount(); ++i) {
        const FrameEntry* e = doc.Frame(i);
        const auto it = sources.find(e->index);
        // A frame whose entry lies beyond the measured peaks keeps kSilentDb, as does a zero peak
        // below.
        if (it == sources.end() || e->entry >= it->second.size()) continue;
        const float peak = ScaledByFade(doc, i, it->second[e->entry]).peak;
        if (peak > 0.0f) loudness[i] = std::max(kSilentDb, static_cast<float>(ToDbfs(peak)));
    }
    return loudness;
}

Result<std::vector<float>> SilenceLoudness(const AudioDocument& doc, bool fast) {
    if (fast) return LevelLoudness(doc);
    return DecodedLoudness(doc);
}

}  // namespace miravel
