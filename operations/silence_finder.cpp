/*
 * Finds runs of quiet frames. LevelLoudness estimates each frame's loudness from its gains.
 * FindSilences scans any per-frame loudness for runs below the threshold, timed either by a
 * caller's function or by frame starts built from the document's segments.
 */
#include "operations/silence_finder.h"

#include "document/audio_document.h"
#include "operations/coded_frames.h"

namespace miravel {

float FastLoudnessDb(bool coded, uint16_t level, uint16_t encodedLevel) {
    if (!coded) return kSilentDb;
    // Only the low 15 bits of each level count. A frame at level 130 that was encoded at 140 reads
    // 1.5 × (130 − 140) = −15 dB.
    return kDbPerGainStep * (static_cast<float>(level & 0x7FFF) - static_cast<float>(encodedLevel & 0x7FFF));
}

std::vector<float> LevelLoudness(const AudioDocument& doc) {
    const std::vector<uint8_t> coded = CodedFrames(doc);
    std::vector<float> loudness(doc.GetFrameCount());
    for (uint32_t i = 0; i < loudness.size(); ++i) {
        uint16_t encoded = 0;
        const uint16_t now = doc.GetFrameGain(i, &encoded);
        loudness[i] = FastLoudnessDb(coded[i] != 0, now, encoded);
    }
    return loudness;
}

std::vector<FrameRange> FindSilences(std::span<const float> loudnessDb, const std::function<int64_t(uint32_t)>& startMs,
                                     const SilenceOptions& options) {
    std::vector<FrameRange> found;
    const uint32_t n = static_cast<uint32_t>(loudnessDb.size());
    uint32_t i = 0;
    while (i < n) {
        // Written as !(x < threshold), so a NaN loudness counts as loud.
        if (!(loudnessDb[i] < options.thresholdDb)) {
            ++i;
            continue;
        }
        uint32_t j = i;
        while (j + 1 < n && loudnessDb[j + 1] < options.thresholdDb) ++j;
        // The length runs from the start of the first quiet frame to the start of the frame after
        // the last. With a 500 ms minimum, 20 frames of 26 ms (520 ms) qualify.
        if (startMs(j + 1) - startMs(i) >= options.minLengthMs) found.push_back({i, j});
        i = j + 1;
    }
    return found;
}

std::vector<FrameRange> FindSilences(const AudioDocument& doc, std::span<const float> loudnessDb,
                                     const SilenceOptions& options) {
    // A document's frame times from one pass over its segments, not one
    // walk per question.
    const uint32_t n = doc.GetFrameCount();
    std::vector<int64_t> starts;
    starts.reserve(size_t{n} + 1);
    // The times FrameToMs gives, segment by segment.
    int64_t t = 0;
    for (const Segment& s : doc.Segments()) {
        const FrameIndex& x = *s.index;
        const int64_t base = x.EndTimeAt(s.firstEntry);
        starts.push_back(t);
        for (uint32_t e = s.firstEntry + 1; e <= s.lastEntry; ++e) starts.push_back(t + x.EndTimeAt(e) - base);
        // A segment lasts from its first entry's start to its last entry's end: the end-time span
        // plus the first entry's own duration.
        t += int64_t{x.EndTimeAt(s.lastEntry)} - base + x.DurationAt(s.firstEntry);
    }
    starts.push_back(t);
    // If the walk does not give one start per frame plus the end, no silences are returned.
    if (starts.size() != size_t{n} + 1) return {};
    if (loudnessDb.size() > n) loudnessDb = loudnessDb.first(n);
    return FindSilences(loudnessDb, [&](uint32_t k) { return starts[k]; }, options);
}

const FrameRange* NextSilenceAfter(std::span<const FrameRange> silences, uint32_t after) {
    for (const FrameRange& r : silences)
        if (r.first > after) return &r;
    return nullptr;
}

}  // namespace miravel
