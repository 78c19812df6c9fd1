// miravel frames FILE [--json]: one line (or JSON object) per indexed frame.
#include <cstdio>

#include "cli/command_line.h"
#include "cli/command_lines.h"
#include "cli/commands.h"
#include "cli/loaded_file.h"
#include "cli/terminal_ui.h"
#include "document/format_time.h"

namespace miravel::cli {

namespace {

constexpr const char* kCommand = "miravel frames";

}  // namespace

// Only --json is an option. ReadOneFile must yield the one path, and any exit it gives instead
// (help text or a usage error) is handed back unchanged.
Parsed<FramesCommandLine> ParseFramesCommandLine(int argc, char** argv) {
    FramesCommandLine line;
    const CommandLineTable table{
        .command = kCommand,
        .usage = "usage: miravel frames FILE [--json]\n\nLists every indexed frame: number, bit offset, level, "
                 "sampling rate, mode,\nbit rate, duration and end time.  With --json, a JSON array of objects with "
                 "the\nkeys frame, bitOffset, level, sampleRate, mode, bitrateKbps, durationMs, endTimeMs.\n",
        .options = {{.name = "--json", .shown = Shown::InText, .set = SetFlag(line.json)}},
    };
    Parsed<std::string> path = ReadOneFile(table, argc, argv, "expected a FILE");
    if (!path) return path.exit();
    line.path = std::move(*path);
    return line;
}

int RunFrames(int argc, char** argv) {
    const Parsed<FramesCommandLine> parsed = ParseFramesCommandLine(argc, argv);
    if (!parsed) return Print(parsed.exit());
    const char* path = parsed->path.c_str();
    const bool json = parsed->json;
    TerminalUserInterface ui;
    LoadedFile file;
    if (Status loaded = file.Load(path, ui); !loaded) return PrintFailure(kCommand, loaded.failure());
    const FrameIndex& index = *file.index;
    // The brackets go around the loop, and each object but the last ends with a comma: for 3
    // frames, objects 0 and 1 get commas and object 2 gets none.
    if (json) std::fputs("[\n", stdout);
    for (uint32_t i = 0; i < index.Count(); ++i) {
        FrameIndexEntry e;
        index.EntryAt(i, e);
        if (json) {
            std::printf("  {\"frame\": %u, \"bitOffset\": %llu, \"level\": %u, \"sampleRate\": %u, \"mode\": %u, "
                        "\"bitrateKbps\": %u, \"durationMs\": %u, \"endTimeMs\": %u}%s\n",
                        i, static_cast<unsigned long long>(e.bitOffset), e.level, e.sampleRate, e.mode, e.bitrateKbps,
                        e.durationMs, e.endTimeMs, i + 1 < index.Count() ? "," : "");
        } else {
            // Fixed column widths keep the rows aligned. The mode is shown by name, and the end
            // time is formatted as a time rather than printed in milliseconds.
            std::printf("%8u %14llu %3u %6u %-13s %3u kbit/s %3u ms %s\n", i, static_cast<unsigned long long>(e.bitOffset),
                        e.level, e.sampleRate, ModeName(e.mode), e.bitrateKbps, e.durationMs,
                        FormatTime(e.endTimeMs).c_str());
        }
    }
    if (json) std::fputs("]\n", stdout);
    // Output errors (a closed pipe, a full disk) leave the error indicator set on stdout, so the
    // listing only counts as done when every write succeeded.
    return std::ferror(stdout) ? 1 : 0;
}

}  // namespace miravel::cli
