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

    FrameIndexRef index;  // held while this object lives, even when empty
    Container container = Container::Raw;
    std::vector<uint8_t> markers;  // 108-byte records
    std::string path;
};

}  // namespace miravel::cli
