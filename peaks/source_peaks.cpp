// Measuring a source file's frames with the playback decoder, and the cache
// in front of it.
#include "peaks/source_peaks.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include "bitstream/bitstream_parser.h"
#include "bitstream/file_io.h"
#include "bitstream/frame_header.h"
#include "peaks/peak_cache.h"
#include "stream/index_check.h"

namespace miravel {
namespace {

using namespace bitstream;

bool Cancelled(const PeaksOptions& o) { return o.cancel.stop_requested(); }

// Why a measuring stopped short, in this module's words.
Failure Stopped() { return Fail(FailureKind::Cancelled, "stopped"); }
Failure CannotRead() { return Fail(FailureKind::Io, "cannot read the file"); }
Failure NoDecoder() { return Fail(FailureKind::Device, "no decoder could be made"); }
Failure NoMemory() { return Failure{FailureKind::OutOfMemory, "out of memory", ENOMEM, {}, {}}; }

// Feeds one frame's bytes to the decoder and measures what it gives back.
FramePeak DecodeFrame(Decoder& decoder, const uint8_t* bytes, size_t count) {
    alignas(int16_t) uint8_t pcm[kDecoderOutputBytes];
    FramePeak result;
    while (count > 0) {
        const size_t taken = decoder.Feed(bytes, count);
        bytes += taken;
        count -= taken;
        size_t written = 0;
        const DecodeResult r = decoder.Decode(pcm, sizeof pcm, &written);
        if (DecodeSucceeded(r) && written > 0) {
            const FramePeak p = MeasurePcm(reinterpret_cast<const int16_t*>(pcm), written / 2);
            result.peak = std::max(result.peak, p.peak);
            result.rms = std::max(result.rms, p.rms);
        } else if (taken == 0) {
            break;  // the decoder takes nothing more: the frame is given up
        }
    }
    return result;
}

// Hands out the figures from `from` up to `to` (exclusive).
void Deliver(const PeaksOptions& o, const std::vector<FramePeak>& out, uint32_t from, uint32_t to) {
    if (o.onChunk && to > from) o.onChunk(from, std::span<const FramePeak>(out.data() + from, to - from));
}

}  // namespace

Status MeasureSourcePeaks(const FrameIndex& index, const PeaksOptions& options, std::vector<FramePeak>& out) {
    const uint32_t count = index.Count();
    try {
        out.assign(count, FramePeak{});
    } catch (const std::bad_alloc&) {
        return NoMemory();
    }
    if (count == 0) return {};

    const std::string name = index.ReadableName();
    UniqueFile file(OpenForRead(name.c_str()));
    if (!file) return CannotRead();
    IndexedFrameCheck check(&index, 0, count - 1);
    if (!check.SourceMatches(file.get())) return IndexedFramesMismatch(index, file.get());
    ParserHandle parser = MakeParser(kStreamRingSize);
    if (!parser) return NoMemory();
    std::unique_ptr<Decoder> decoder = options.decoderFactory ? options.decoderFactory() : nullptr;
    if (!decoder) return NoDecoder();

    BitstreamParser* p = parser.get();
    Reposition(p, file.get(), static_cast<int64_t>(index.BitOffsetAt(0) / 8));
    Fill(p, file.get());
    uint8_t frame[kMaxFrameBytes + 1];
    const uint32_t chunk = std::max<uint32_t>(options.chunkFrames, 1);
    uint32_t next = 0, delivered = 0;
    while (next < count) {
        const int r = NextFrame(p);
        if (r == NeedData) {
            if (Fill(p, file.get()) == 0) break;
            continue;
        }
        if (r == NoFrame) continue;
        const FrameHeader& h = p->header;
        const auto verdict = check.Judge(p->lastFramePosition, h.layer == kLayerIII, SamplingRateHz(h));
        if (verdict == IndexedFrameCheck::Verdict::Mismatch) return IndexedFramesMismatch(index, file.get());
        if (verdict == IndexedFrameCheck::Verdict::PassOver) continue;
        const unsigned bytes = CopyFrameBytes(p, frame);
        out[next++] = DecodeFrame(*decoder, frame, bytes);
        if (next - delivered >= chunk) {
            Deliver(options, out, delivered, next);
            delivered = next;
        }
        if (Cancelled(options)) return Stopped();
    }
    // The file ended before its last indexed frame.
    if (next < count) return IndexedFramesMismatch(index, file.get());
    Deliver(options, out, delivered, next);
    return {};
}

Result<PeaksOrigin> LoadOrMeasurePeaks(const FrameIndex& index, const PeaksOptions& options,
                                       std::vector<FramePeak>& out) {
    // The cache is keyed by the file as it is now, which must be the file
    // as it was indexed; a file changed since is not what the index
    // describes, cache or not.
    const std::optional<SourceIdentity>& indexed = index.Identity();
    const std::string name = index.ReadableName();
    const std::optional<PeakCacheKey> key = options.useCache ? PeakCacheKeyOfPath(name) : std::nullopt;
    const bool cacheable = indexed && key && key->file == *indexed;
    if (cacheable && ReadPeakCache(*key, index.Count(), out)) {
        Deliver(options, out, 0, static_cast<uint32_t>(out.size()));
        return PeaksOrigin::Cache;
    }
    Status measured = MeasureSourcePeaks(index, options, out);
    if (!measured) return std::move(measured).failure();
    // Stored only when the file was left as it was while it was measured.
    if (cacheable && PeakCacheKeyOfPath(name) == key) WritePeakCache(*key, out);
    return PeaksOrigin::Measured;
}

}  // namespace miravel
