// Finding the quiet stretches of a document: runs of frames whose loudness
// stays below a threshold for at least a minimum time.
//
// The finder works on a loudness per document frame in dBFS, whatever
// measured it: the decoded peaks when they are there, or the estimate
// from the frame levels alone (LevelLoudness, the fast mode), which needs
// nothing but the frame table.  Lengths are times, turned into frames
// with the document's own frame durations, so a file of mixed sampling
// rates is measured right.
//
// The fast mode's estimate, from the frame table and the side information
// alone: a frame that codes no main-data bits is digital silence
// (kSilentDb; operations/coded_frames.h); any other frame counts as sounding at
// its encoded loudness (0 dB), lowered by its fade: each globalGain step
// scales the decoded samples by 2^(1/4), 1.5 dB, so
//     loudness = 1.5 dB x (level now - level as encoded).
// A frame's level alone does not tell its loudness in dBFS: an encoder
// picks the gains to fit its quantisation (lame gives a -6 dBFS tone and
// low noise alike a largest globalGain near 140) and gives empty granules
// a gain of its own choosing.  So the fast mode finds digital silence and
// frames faded down, not quiet noise: that needs the decoded peaks, whose
// loudness goes to FindSilences the same way.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace miravel {

class AudioDocument;

// An inclusive range of document frames.
struct FrameRange {
    uint32_t first = 0;
    uint32_t last = 0;
    bool operator==(const FrameRange&) const = default;
};

struct SilenceOptions {
    float thresholdDb = -50.0f;  // quiet: loudness below this
    int64_t minLengthMs = 500;   // a silence lasts at least this long
};

inline constexpr float kDbPerGainStep = 1.5f;
inline constexpr float kSilentDb = -200.0f;  // a frame that codes no sound

// The fast mode's loudness of one frame (see the top of the file): whether
// it codes sound, its level now and its level as encoded.
float FastLoudnessDb(bool coded, uint16_t level, uint16_t encodedLevel);

// The fast mode's loudness of every frame of `doc`: kSilentDb for the
// frames that code no sound, the others from their levels as they now
// stand (fades and level steps included).
std::vector<float> LevelLoudness(const AudioDocument& doc);

// The runs of frames below the threshold that last at least the minimum
// length, in order.  `startMs(n)` is the start time of frame n (for n equal
// to the frame count: the end of the last frame).
std::vector<FrameRange> FindSilences(std::span<const float> loudnessDb, const std::function<int64_t(uint32_t)>& startMs,
                                     const SilenceOptions& options);

// The same over a document, timed by its frames.  `loudnessDb` holds one
// value per document frame (LevelLoudness, or the decoded peaks).
std::vector<FrameRange> FindSilences(const AudioDocument& doc, std::span<const float> loudnessDb,
                                     const SilenceOptions& options);

// The first silence that begins after frame `after`; null when none.
const FrameRange* NextSilenceAfter(std::span<const FrameRange> silences, uint32_t after);

}  // namespace miravel
