// Holding a source file against its frame index: whether the frames the
// index lists are still where it says, and, when they are not, why, in the
// same words for every reader (the peaks, `miravel info` and `miravel
// joints`).  A RIFF file's index chunk that does not describe the audio
// beside it (a stale index, left by a tool that changed the audio and kept
// the chunk) is told apart from a file that changed since it was indexed:
// the first is the file's own fault and the user can have the audio scanned
// afresh, the second means opening the file again.
#pragma once

#include "resources/result.h"
#include "stream/frame_index.h"

namespace miravel {

// Why the frames of `index` are not where it says in its source, open on
// `fd`.  An index read from its file's index chunk whose file is as it was
// indexed: kind BadInput, reason "the frame index stored in this file does
// not match its audio", message kStrIndexMismatch.  Any other: kind
// Changed, reason "the file changed while it was read", message
// kStrSourceChanged.  The message's argument is the source's display name.
Failure IndexedFramesMismatch(const FrameIndex& index, int fd);

// Reads the source file of `index` again from its first indexed frame and
// holds every frame against the index (IndexedFrameCheck).  Nothing when
// every entry's frame is where the entry says; IndexedFramesMismatch when
// one is not or the file ends before the last; kind NotFound or Io,
// "cannot read the file", when the file cannot be opened; OutOfMemory.
Status CheckIndexedSource(const FrameIndex& index);

}  // namespace miravel
