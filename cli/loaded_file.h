// A file opened and indexed the way the editor opens it, for the
// subcommands that report on or convert a whole file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "resources/result.h"
#include "resources/user_interface.h"
#include "stream/frame_index.h"

namespace miravel::cli {

enum class Container { Raw, RiffIndexed, RiffScanned, RiffMpegForm };

const char* ContainerName(Container c);

// True when `path` is a regular file that is neither a RIFF "WAVE" nor a
// RIFF "MPEG" file: one that Load opens as raw MPEG audio.
bool IsRawFile(const char* path);

class LoadedFile {
public:
    LoadedFile() = default;
    LoadedFile(const LoadedFile&) = delete;
    LoadedFile& operator=(const LoadedFile&) = delete;

    // Opens and indexes `path`; on failure, why not, its reason the tool's
    // line ("cannot open PATH: WHY", "PATH has a bad format: WHY") and its
    // argument the path.
    Status Load(const char* path, UserInterface& ui);

    // For a file whose frames come from its index chunk: reads the audio
    // again and holds it against the chunk (stream/index_check.h); nothing
    // for any other file, whose index a scan of this very file made.
    Status CheckIndexChunk() const;

    FrameIndexRef index;  // held while this object lives, even when empty
    Container container = Container::Raw;
    std::vector<uint8_t> markers;  // 108-byte records
    std::string path;
};

// CheckIndexChunk for the file at `path` without scanning a file that has
// no index chunk: nothing for such a file, and for one whose chunk
// describes its audio.
Status CheckIndexChunkOf(const char* path, UserInterface& ui);

// Tells why a file's indexed frames could not be read, and returns 1: a
// stale index chunk in the words `miravel edit` has for it (what is wrong
// with the file and how to recover), through `ui`; anything else as the
// command's one line, "COMMAND: [PREFIX]REASON".
int TellIndexedReadFailure(const char* command, const Failure& failure, UserInterface& ui,
                           const std::string& prefix = {});

}  // namespace miravel::cli
