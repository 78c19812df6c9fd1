// miravel convert IN OUT [--raw | --riff]: the whole file through the
// exporter.  The output is written to OUT.TMP first and renamed over OUT
// only when the export succeeded, so a failure never destroys OUT.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "bitstream/file_io.h"
#include "cli/commands.h"
#include "cli/loaded_file.h"
#include "cli/terminal_ui.h"
#include "stream/stream_exporter.h"

namespace miravel::cli {

int RunConvert(int argc, char** argv) {
    enum class Form { Same, Raw, Riff } form = Form::Same;
    const char* paths[2] = {nullptr, nullptr};
    int npaths = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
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
            std::fprintf(stderr, "miravel convert: unexpected argument '%s' (see miravel convert --help)\n", argv[i]);
            return 2;
        }
    }
    if (npaths != 2) {
        std::fputs("miravel convert: expected IN and OUT (see miravel convert --help)\n", stderr);
        return 2;
    }
    TerminalUserInterface ui;
    LoadedFile in;
    if (!in.Load("miravel convert", paths[0], ui)) return 1;
    if (form == Form::Same) form = in.container == Container::RiffIndexed ? Form::Riff : Form::Raw;

    const FrameIndex& index = *in.index;
    const uint64_t start = index.BitOffsetAt(0);
    const uint64_t end = index.BitOffsetAt(index.Count() - 1);
    const std::string temp = std::string(paths[1]) + ".TMP";
    StreamExporter exporter(&ui);
    FrameIndex* written = FrameIndex::Create();
    bool ok = written != nullptr;
    if (ok && form == Form::Riff) {
        ok = exporter.ExportRiff(paths[0], temp.c_str(), index.SourceName().c_str(), start, end, start, written,
                                 in.markers.data(), static_cast<uint32_t>(in.markers.size()));
    } else if (ok) {
        const bitstream::FileHandle out = bitstream::CreateForWrite(temp.c_str());
        if (out == bitstream::kNoFile) {
            std::fprintf(stderr, "miravel convert: cannot create %s: %s\n", temp.c_str(), std::strerror(errno));
            written->Release(0);
            return 1;
        }
        ok = exporter.ExportFrames(out, index.SourceName().c_str(), start, end, start, written);
        bitstream::CloseFile(out);
    }
    const uint32_t frames = written ? written->Count() : 0;
    if (written) written->Release(written->RefCount());
    if (!ok) {
        std::remove(temp.c_str());
        std::fprintf(stderr, "miravel convert: writing %s failed\n", paths[1]);
        return 1;
    }
    // Fewer frames than the file lists means its index points where there
    // are no frames: the output would silently lack audio.
    if (frames < index.Count()) {
        std::remove(temp.c_str());
        std::fprintf(stderr, "miravel convert: only %u of the %u frames %s lists were found; %s left unchanged\n",
                     frames, index.Count(), paths[0], paths[1]);
        return 1;
    }
    if (std::rename(temp.c_str(), paths[1]) != 0) {
        std::fprintf(stderr, "miravel convert: cannot replace %s: %s\n", paths[1], std::strerror(errno));
        std::remove(temp.c_str());
        return 1;
    }
    std::printf("%u frames written to %s\n", frames, paths[1]);
    return 0;
}

}  // namespace miravel::cli
