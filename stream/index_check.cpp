/*
 * Re-reads an index's source file from its first indexed frame and runs every frame the parser
 * finds through IndexedFrameCheck. Any failure to meet each entry is turned into one Failure that
 * tells a wrong index chunk from a changed file.
 */
#include "stream/index_check.h"

#include <cerrno>

#include "bitstream/bitstream_parser.h"
#include "bitstream/file_io.h"
#include "bitstream/frame_header.h"

namespace miravel {

using namespace bitstream;

Failure IndexedFramesMismatch(const FrameIndex& index, int fd) {
    // Only a chunk-read index over a file whose identity still matches blames the chunk; otherwise
    // the file itself changed.
    if (index.FromIndexChunk() && index.MatchesSource(fd))
        return Failure{FailureKind::BadInput, "the frame index stored in this file does not match its audio", 0,
                       kStrIndexMismatch, index.DisplayName()};
    return Failure{FailureKind::Changed, "the file changed while it was read", 0, kStrSourceChanged,
                   index.DisplayName()};
}

Status CheckIndexedSource(const FrameIndex& index) {
    const uint32_t count = index.Count();
    // An empty index has nothing to check; it also keeps count - 1 below from wrapping.
    if (count == 0) return {};
    const UniqueFile file(OpenForRead(index.ReadableName().c_str()));
    if (!file) {
        // Taken at once, before later calls can overwrite errno.
        const int error = errno;
        return Failure{error == ENOENT ? FailureKind::NotFound : FailureKind::Io, "cannot read the file", error, {},
                       {}};
    }
    IndexedFrameCheck check(&index, 0, count - 1);
    if (!check.SourceMatches(file.get())) return IndexedFramesMismatch(index, file.get());
    const ParserHandle parser = MakeParser(kIndexRingSize);
    if (!parser) return OutOfMemoryFailure();
    BitstreamParser* p = parser.get();
    // Whole bytes: bit offset 8003 starts reading at byte 1000.
    Reposition(p, file.get(), static_cast<int64_t>(index.BitOffsetAt(0) / 8));
    Fill(p, file.get());
    while (!check.Complete()) {
        const int r = NextFrame(p);
        if (r == NeedData) {
            if (Fill(p, file.get()) == 0) break;  // the file ends before the last entry's frame
            continue;
        }
        if (r == NoFrame) continue;
        const FrameHeader& h = p->header;
        if (check.Judge(p->lastFramePosition, h.layer == kLayerIII, SamplingRateHz(h)) ==
            IndexedFrameCheck::Verdict::Mismatch)
            break;
    }
    // A mismatch or an early end of file both leave the check incomplete.
    if (!check.Complete()) return IndexedFramesMismatch(index, file.get());
    return {};
}

}  // namespace miravel
