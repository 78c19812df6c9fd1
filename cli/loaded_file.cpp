/*
 * Opens a file the way the editor's loader does and keeps the frame index, the stored marker
 * records and the container kind for the command-line tools. Load drives a StreamLoader through
 * Open, Scan and TakeIndex, turning each failure into a "cannot open PATH: WHY" failure.
 * CheckIndexChunk and CheckIndexChunkOf check an index read from a RIFF index chunk against the
 * audio. TellIndexedReadFailure shows a mismatch through the user interface and prints any other
 * failure as one line.
 */
#include "cli/loaded_file.h"

#include "bitstream/file_io.h"
#include "cli/command_line.h"
#include "cli/readable_file.h"
#include "stream/index_check.h"
#include "stream/riff_chunk_file.h"
#include "stream/stream_loader.h"

namespace miravel::cli {

namespace {

// Room for 100 marker records of 108 bytes each (10800 bytes).
constexpr uint32_t kMarkerCapacity = 100 * 108;

// `failure` about the file at `path`, in the words "cannot open PATH: WHY".
Failure CannotOpen(Failure failure, const std::string& path) {
    failure.reason = "cannot open " + path + ": " + failure.reason;
    failure.argument = path;
    return failure;
}

// Memory ran out while `path` was opened or indexed.
Failure OutOfMemoryOpening(const std::string& path) {
    Failure failure = OutOfMemoryFailure();
    failure.reason = "out of memory";
    return CannotOpen(std::move(failure), path);
}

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
    // A path that cannot be opened is not raw, and one that opens as either RIFF form is not raw
    // either.
    return !riff.OpenRead(path, "WAVE") && !riff.OpenRead(path, "MPEG");
}

Status LoadedFile::Load(const char* filePath, UserInterface& ui) {
    path = filePath;
    if (Status readable = OpensForReading(path); !readable) return readable;

    // Nobody keeps the frames one by one: the index counts no entry references.
    StreamLoader loader(ui, nullptr, EntryReferences::None);
    // markerBytes goes in as the buffer's capacity and comes back as the number of bytes the
    // loader filled.
    markers.assign(kMarkerCapacity, 0);
    uint32_t markerBytes = kMarkerCapacity;
    if (!loader.Open(filePath, markers.data(), markerBytes)) {
        if (loader.RanOutOfMemory()) return OutOfMemoryOpening(path);
        return CannotOpen(Fail(FailureKind::BadInput, "not an MPEG audio file this program reads"), path);
    }
    // Trimmed to whole records: 250 bytes leave 2 records, 216 bytes.
    markers.resize(markerBytes / 108 * 108);
    if (loader.IndexChunkMode()) {
        container = Container::RiffIndexed;
    } else {
        // A file that opens as neither RIFF form leaves container as it was.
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
        // Dropped so that no caller sees a partial index after the failure.
        index.reset();
        return OutOfMemoryOpening(path);
    }
    // Only an index taken from the index chunk is named after the file it came from.
    if (fromIndexChunk) index->SetSourceName(filePath);
    if (index->Count() == 0) {
        Failure failure = Fail(FailureKind::BadInput, path + " has a bad format: no MPEG audio Layer III frames");
        failure.argument = path;
        return failure;
    }
    return {};
}

Status LoadedFile::CheckIndexChunk() const {
    // Raw and scanned files, and a file without an index, always pass.
    if (container != Container::RiffIndexed || !index) return {};
    return CheckIndexedSource(*index);
}

Status CheckIndexChunkOf(const char* path, UserInterface& ui) {
    StreamLoader loader(ui, nullptr, EntryReferences::None);
    uint32_t markerBytes = 0;
    // A file that does not open, or has no index chunk, passes, since only an index chunk is
    // checked. No marker buffer is given, with zero bytes of room.
    if (!loader.Open(path, nullptr, markerBytes) || !loader.IndexChunkMode()) return {};
    loader.Scan();
    const FrameIndexRef index = loader.TakeIndex();
    if (!index || loader.RanOutOfMemory()) return OutOfMemoryOpening(path);
    index->SetSourceName(path);
    return CheckIndexedSource(*index);
}

int TellIndexedReadFailure(const char* command, const Failure& failure, UserInterface& ui,
                           const std::string& prefix) {
    // A mismatch is shown through the user interface as a warning with the reason left empty and
    // no prefix. Any other failure gets the prefix (for example "song.wav: ") and is printed as
    // one line.
    if (failure.message == kStrIndexMismatch) {
        TellUser(ui, Failure{failure.kind, {}, 0, failure.message, failure.argument}, MessageIcon::Warning);
        return 1;
    }
    Failure line = failure;
    line.reason = prefix + line.reason;
    return PrintFailure(command, line);
}

}  // namespace miravel::cli
