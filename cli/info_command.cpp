// miravel info FILE: what the editor sees in a file.  A RIFF file whose
// index chunk does not describe its audio gets no figures (the index is
// all they come from) but the editor's message for it and exit status 1.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "bitstream/frame_header.h"
#include "cli/command_line.h"
#include "cli/command_lines.h"
#include "cli/commands.h"
#include "cli/loaded_file.h"
#include "cli/printable_text.h"
#include "cli/terminal_ui.h"
#include "document/format_time.h"
#include "stream/little_endian.h"

namespace miravel::cli {

namespace {

constexpr const char* kCommand = "miravel info";

const char* VersionName(uint16_t code) {
    switch (code) {
        case bitstream::kVersionMpeg1: return "MPEG-1";
        case bitstream::kVersionMpeg2: return "MPEG-2";
        default: return "MPEG-2.5";
    }
}

const char* KindName(uint16_t kind) {
    switch (kind) {
        case 0: return "cue in";
        case 1: return "cue out";
        default: return "marker";
    }
}

}  // namespace

const char* ModeName(uint16_t mode) {
    static const char* const names[] = {"stereo", "joint stereo", "dual channel", "mono"};
    return names[mode & 3u];
}

Parsed<std::string> ParseInfoCommandLine(int argc, char** argv) {
    const CommandLineTable table{
        .command = kCommand,
        .usage = "usage: miravel info FILE\n\nOpens FILE as the editor does and prints its container, MPEG "
                 "version,\nlayer, channel mode, sampling rate, bit rate, frame count, duration and markers\n"
                 "(their names with control characters written \\xNN and a backslash as \\\\).\n\n"
                 "A RIFF file whose stored frame index does not match its audio gives no\n"
                 "figures: the command says so, as the editor does, and exits with status 1.\n",
    };
    return ReadOneFile(table, argc, argv, "expected one FILE");
}

int RunInfo(int argc, char** argv) {
    const Parsed<std::string> parsed = ParseInfoCommandLine(argc, argv);
    if (!parsed) return Print(parsed.exit());
    const char* path = parsed->c_str();
    TerminalUserInterface ui;
    LoadedFile file;
    if (Status loaded = file.Load(path, ui); !loaded) return PrintFailure(kCommand, loaded.failure());
    // The figures below come from the index: one that does not describe
    // the audio gives none of them, as the editor opens no such file.
    if (Status fits = file.CheckIndexChunk(); !fits)
        return TellIndexedReadFailure(kCommand, fits.failure(), ui, std::string(path) + ": ");
    const FrameIndex& index = *file.index;
    uint16_t minRate = UINT16_MAX, maxRate = 0;
    for (uint32_t i = 0; i < index.Count(); ++i) {
        const uint16_t r = index.BitrateAt(i);
        if (r < minRate) minRate = r;
        if (r > maxRate) maxRate = r;
    }
    std::printf("file:          %s\n", Printable(path).c_str());
    std::printf("container:     %s\n", ContainerName(file.container));
    std::printf("version:       %s\n", VersionName(index.VersionCode()));
    std::printf("layer:         %s\n", index.LayerCode() == bitstream::kLayerIII ? "III" : "II");
    std::printf("channel mode:  %s\n", ModeName(index.ModeAt(0)));
    std::printf("sampling rate: %u Hz\n", index.SampleRateAt(0));
    if (minRate == maxRate)
        std::printf("bit rate:      %u kbit/s\n", minRate);
    else
        std::printf("bit rate:      %u-%u kbit/s (variable)\n", minRate, maxRate);
    std::printf("frames:        %u\n", index.Count());
    std::printf("duration:      %s\n", FormatTime(index.EndTimeAt(index.Count() - 1)).c_str());
    const size_t markers = file.markers.size() / 108;
    std::printf("markers:       %zu\n", markers);
    for (size_t m = 0; m < markers; ++m) {
        const uint8_t* r = file.markers.data() + m * 108;
        // The name as the file holds it, up to its first NUL; a crafted
        // file's bytes must not reach the terminal as they are.
        const std::string_view stored(reinterpret_cast<const char*>(r + 8), 100);
        const std::string name = Printable(stored.substr(0, stored.find('\0')));
        std::printf("  %3zu  frame %u  %s %u  \"%s\"\n", m + 1, GetLE32(r), KindName(GetLE16(r + 4)), GetLE16(r + 6),
                    name.c_str());
    }
    return 0;
}

}  // namespace miravel::cli
