// The decoded loudness of every document frame, for finding silences: the
// peak of each frame's decoded samples in dBFS, as its fade will make it
// sound on save.  The figures come from each source file's peaks (the
// per-user cache when it holds the file as it is, else decoded now, which
// takes about a thousandth of the audio's playing time), so the silences
// the window, the tool and a split find are the same.
#pragma once

#include <vector>

#include "peaks/source_peaks.h"
#include "resources/result.h"

namespace miravel {

class AudioDocument;

// One loudness per document frame, or a failure ("cannot measure the
// peaks: " and why) when a source file cannot be measured or the measuring
// was cancelled.  A frame the decoder gives nothing for reads as kSilentDb.
Result<std::vector<float>> DecodedLoudness(const AudioDocument& doc, const PeaksOptions& options = {});

// The loudness the silence commands, `miravel silences` and a split at
// silences judge: the decoded peaks, or with `fast` the frame levels alone
// (LevelLoudness), which cannot fail.
Result<std::vector<float>> SilenceLoudness(const AudioDocument& doc, bool fast);

}  // namespace miravel
