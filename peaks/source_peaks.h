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
// toolkit, and report through their result (a Failure saying why, in a few
// words, when they stop short) and the callbacks: the chunk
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
#include "resources/result.h"
#include "stream/frame_index.h"

namespace miravel {

struct PeaksOptions {
    DecoderFactory decoderFactory = CreateMpg123Decoder;
    std::stop_token cancel;  // stop requested: stop at the next frame
    // Called with figures of frames first .. first + size - 1, in order and
    // without gaps, every `chunkFrames` frames and at the end.
    std::function<void(uint32_t first, std::span<const FramePeak> peaks)> onChunk;
    uint32_t chunkFrames = 4096;
    bool useCache = true;  // LoadOrMeasurePeaks: read and write the cache file
};

// Decodes every indexed frame of `index`'s source file; `out` gets one
// entry per index entry.  A failure's kind and reason:
//   - Cancelled, "stopped": a stop was requested; `out` holds what was
//     measured;
//   - Io, "cannot read the file": the source file cannot be opened;
//   - BadInput, "the frame index stored in this file does not match its
//     audio": the index was read from the file's index chunk, and the file
//     is as it was then but its frames are not where the chunk says
//     (kStrIndexMismatch, stream/index_check.h);
//   - Changed, "the file changed while it was read": the file is not, or
//     no longer holds, what was indexed (kStrSourceChanged);
//   - Device, "no decoder could be made": the decoder factory made none;
//   - OutOfMemory, "out of memory".
Status MeasureSourcePeaks(const FrameIndex& index, const PeaksOptions& options, std::vector<FramePeak>& out);

// Where LoadOrMeasurePeaks found the figures.
enum class PeaksOrigin { Measured, Cache };

// The cache file's figures when it holds the file as it now is, else
// MeasureSourcePeaks, whose complete result then goes to the cache.
Result<PeaksOrigin> LoadOrMeasurePeaks(const FrameIndex& index, const PeaksOptions& options,
                                       std::vector<FramePeak>& out);

}  // namespace miravel
