// miravel convert IN OUT [--raw | --riff]: the whole file through the
// exporter.  The output is written to OUT.TMP first and renamed over OUT
// only when the export succeeded, so a failure never destroys OUT.
//
// A raw IN is not indexed first: the exporter reads it once from its first
// bit and takes its frames the way the loader indexes a raw file.  Other
// files are loaded (from their index chunk or by a scan) and the exporter
// writes the range from their first to their last indexed frame.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "bitstream/file_io.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/loaded_file.h"
#include "cli/terminal_ui.h"
#include "stream/stream_exporter.h"

namespace miravel::cli {
namespace {

constexpr const char* kCommand = "miravel convert";

// Removes OUT.TMP and prints the error line; returns the exit status.
int FailRemovingTemp(const std::string& temp, const std::string& message) {
    std::remove(temp.c_str());
    return Fail(kCommand, message);
}

// Renames OUT.TMP over OUT.
int Finish(const std::string& temp, const char* out, uint32_t frames) {
    if (std::rename(temp.c_str(), out) != 0) {
        const int error = errno;
        return FailRemovingTemp(temp, "cannot replace " + std::string(out) + ": " + std::strerror(error));
    }
    std::printf("%u frames written to %s\n", frames, out);
    return 0;
}

// A raw file in one pass: the exporter reads it from bit 0 to its end.  A
// raw file has no markers and no other chunks; a raw output needs no index.
int ConvertRaw(const char* in, const char* out, const std::string& temp, bool riff, UserInterface& ui) {
    StreamExporter exporter(ui);
    bool ok = false;
    int createError = 0;
    if (riff) {
        ok = exporter.ExportRiff(in, temp.c_str(), in, 0, UINT64_MAX, 0, nullptr, nullptr, 0);
    } else {
        const bitstream::FileHandle file = bitstream::CreateForWrite(temp.c_str());
        if (file == bitstream::kNoFile) {
            createError = errno;
        } else {
            ok = exporter.ExportFrames(file, in, 0, UINT64_MAX, 0, nullptr);
            bitstream::CloseFile(file);
        }
    }
    const uint32_t frames = exporter.FramesWritten();
    if (ok && frames == 0)
        return FailRemovingTemp(temp, std::string(in) + " has a bad format: no MPEG audio Layer III frames");
    if (!ok && frames == 0) {
        // What is wrong with IN is told first, as when IN is indexed
        // before OUT is written.
        LoadedFile loaded;
        if (!loaded.Load(kCommand, in, ui)) {
            std::remove(temp.c_str());
            return 1;
        }
    }
    if (createError != 0) return Fail(kCommand, "cannot create " + temp + ": " + std::strerror(createError));
    if (!ok) return FailRemovingTemp(temp, "writing " + std::string(out) + " failed");
    return Finish(temp, out, frames);
}

}  // namespace

int RunConvert(int argc, char** argv) {
    enum class Form { Same, Raw, Riff } form = Form::Same;
    const char* paths[2] = {nullptr, nullptr};
    int npaths = 0;
    for (int i = 1; i < argc; ++i) {
        if (IsHelp(argv[i])) {
            std::puts("usage: miravel convert IN OUT [--raw | --riff]\n\nWrites every frame of IN to OUT through the "
                      "exporter, without re-encoding.\n--raw writes a raw MPEG audio file, --riff a RIFF WAVE file with "
                      "a frame index\nand markers; by default OUT takes the form IN has (RIFF when IN carries a frame\n"
                      "index, raw otherwise).");
            return 0;
        }
        if (!std::strcmp(argv[i], "--raw")) {
            form = Form::Raw;
        } else if (!std::strcmp(argv[i], "--riff")) {
            form = Form::Riff;
        } else if (argv[i][0] != '-' && npaths < 2) {
            paths[npaths++] = argv[i];
        } else {
            return UnexpectedArgument(kCommand, argv[i]);
        }
    }
    if (npaths != 2) return UsageError(kCommand, "expected IN and OUT");
    TerminalUserInterface ui;
    const std::string temp = std::string(paths[1]) + ".TMP";
    if (IsRawFile(paths[0])) return ConvertRaw(paths[0], paths[1], temp, form == Form::Riff, ui);

    LoadedFile in;
    if (!in.Load(kCommand, paths[0], ui)) return 1;
    if (form == Form::Same) form = in.container == Container::RiffIndexed ? Form::Riff : Form::Raw;

    const FrameIndex& index = *in.index;
    const uint64_t start = index.BitOffsetAt(0);
    const uint64_t end = index.BitOffsetAt(index.Count() - 1);
    StreamExporter exporter(ui);
    bool ok = true;
    if (form == Form::Riff) {
        ok = exporter.ExportRiff(paths[0], temp.c_str(), index.SourceName().c_str(), start, end, start, nullptr,
                                 in.markers.data(), static_cast<uint32_t>(in.markers.size()));
    } else {
        const bitstream::FileHandle out = bitstream::CreateForWrite(temp.c_str());
        if (out == bitstream::kNoFile) {
            const int error = errno;
            return Fail(kCommand, "cannot create " + temp + ": " + std::strerror(error));
        }
        ok = exporter.ExportFrames(out, index.SourceName().c_str(), start, end, start, nullptr);
        bitstream::CloseFile(out);
    }
    if (!ok) return FailRemovingTemp(temp, "writing " + std::string(paths[1]) + " failed");
    // Fewer frames than the file lists means its index points where there
    // are no frames: the output would silently lack audio.
    const uint32_t frames = exporter.FramesWritten();
    if (frames < index.Count())
        return FailRemovingTemp(temp, "only " + std::to_string(frames) + " of the " + std::to_string(index.Count()) +
                                          " frames " + paths[0] + " lists were found; " + paths[1] + " left unchanged");
    return Finish(temp, paths[1], frames);
}

}  // namespace miravel::cli
