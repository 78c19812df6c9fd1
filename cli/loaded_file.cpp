#include "cli/loaded_file.h"

#include <cstdio>

#include "bitstream/file_io.h"
#include "cli/command_line.h"
#include "cli/readable_file.h"
#include "stream/riff_chunk_file.h"
#include "stream/stream_loader.h"

namespace miravel::cli {

namespace {

constexpr uint32_t kMarkerCapacity = 100 * 108;

}  // namespace

const char* ContainerName(Container c) {
    switch (c) {
        case Container::Raw: return "raw MPEG audio";
        case Container::RiffIndexed: return "RIFF WAVE with index chunk";
        case Container::RiffScanned: return "RIFF WAVE (scanned)";
        case Container::RiffMpegForm: return "RIFF MPEG (scanned)";
    }
    return "";
}

bool IsRawFile(const char* path) {
    const bitstream::FileHandle probe = bitstream::OpenForRead(path);
    if (probe == bitstream::kNoFile) return false;
    bitstream::CloseFile(probe);
    RiffChunkFile riff;
    return !riff.OpenRead(path, "WAVE") && !riff.OpenRead(path, "MPEG");
}

bool LoadedFile::Load(const char* command, const char* filePath, UserInterface& ui) {
    path = filePath;
    if (!OpensForReading(command, path)) return false;

    // Nobody keeps the frames one by one: the index counts no entry references.
    StreamLoader loader(ui, nullptr, EntryReferences::None);
    markers.assign(kMarkerCapacity, 0);
    uint32_t markerBytes = kMarkerCapacity;
    if (!loader.Open(filePath, markers.data(), markerBytes)) {
        Fail(command, "cannot open " + path + ": " +
                          (loader.RanOutOfMemory() ? "out of memory" : "not an MPEG audio file this program reads"));
        return false;
    }
    markers.resize(markerBytes / 108 * 108);
    if (loader.IndexChunkMode()) {
        container = Container::RiffIndexed;
    } else {
        RiffChunkFile riff;
        if (riff.OpenRead(filePath, "WAVE"))
            container = Container::RiffScanned;
        else if (riff.OpenRead(filePath, "MPEG"))
            container = Container::RiffMpegForm;
    }
    const bool fromIndexChunk = loader.IndexChunkMode();
    loader.Scan();
    index = loader.TakeIndex();
    // An index cut short by a lack of memory is not the file's.
    if (!index || loader.RanOutOfMemory()) {
        index.reset();
        Fail(command, "cannot open " + path + ": out of memory");
        return false;
    }
    if (fromIndexChunk) index->SetSourceName(filePath);
    if (index->Count() == 0) {
        Fail(command, path + " has a bad format: no MPEG audio Layer III frames");
        return false;
    }
    return true;
}

}  // namespace miravel::cli
