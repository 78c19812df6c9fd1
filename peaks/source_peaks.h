// The peaks of every frame of a source file, in the order of its frame
// index.  Each indexed frame is read again from the file (held against the
// index as a play or a save holds it, so a changed file is never passed off
// as the indexed one) and fed to one decoder in order, one frame at a time,
// as playback feeds it: the decoder's bit reservoir and overlap carry from
// frame to frame, so each frame's figures are those of what it sounds like
// in the file.  A frame the decoder gives nothing for reads as silence.
//
// LoadOrMeasurePeaks first asks the per-user cache (peak_cache.h) and
// stores what it measured there.  Both run on any thread, never touch a
// toolkit, and report through their result and the callbacks: the chunk
// callback hands out the figures in file order as they are measured (a
// window draws them as they come), a stop request on the cancel token
// stops the work between two frames.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>
#include <vector>

#include "peaks/frame_peaks.h"
#include "playback/decoder.h"
#include "stream/frame_index.h"

namespace miravel {

enum class PeaksStatus {
    Done,           // every frame measured (or read from the cache)
    Cancelled,      // a stop was requested; `out` holds what was measured
    CannotOpen,     // the source file cannot be read
    SourceChanged,  // the file is not, or no longer holds, what was indexed
    NoDecoder,      // the decoder factory made no decoder
    OutOfMemory,
};

struct PeaksOptions {
    DecoderFactory decoderFactory = CreateMpg123Decoder;
    std::stop_token cancel;  // stop requested: stop at the next frame
    // Called with figures of frames first .. first + size - 1, in order and
    // without gaps, every `chunkFrames` frames and at the end.
    std::function<void(uint32_t first, std::span<const FramePeak> peaks)> onChunk;
    uint32_t chunkFrames = 4096;
    bool useCache = true;  // LoadOrMeasurePeaks: read and write the cache file
};

// What went wrong, in a few words ("cannot read the file"); "stopped" for
// a cancelled measuring.
const char* PeaksStatusText(PeaksStatus status);

// Decodes every indexed frame of `index`'s source file; `out` gets one
// entry per index entry.
PeaksStatus MeasureSourcePeaks(const FrameIndex& index, const PeaksOptions& options, std::vector<FramePeak>& out);

struct SourcePeaksResult {
    PeaksStatus status = PeaksStatus::Done;
    bool fromCache = false;
};

// The cache file's figures when it holds the file as it now is, else
// MeasureSourcePeaks, whose complete result then goes to the cache.
SourcePeaksResult LoadOrMeasurePeaks(const FrameIndex& index, const PeaksOptions& options,
                                     std::vector<FramePeak>& out);

}  // namespace miravel
