// miravel peaks FILE [--json]: the peak and RMS of every indexed frame in
// dBFS, decoded as the window's waveform decodes them and kept in the same
// per-user cache.
#include <cmath>
#include <cstdio>
#include <vector>

#include "cli/command_line.h"
#include "cli/command_lines.h"
#include "cli/commands.h"
#include "cli/loaded_file.h"
#include "cli/terminal_ui.h"
#include "peaks/source_peaks.h"

namespace miravel::cli {

namespace {

// Every usage or failure line of this subcommand begins with this name.
constexpr const char* kCommand = "miravel peaks";

// A dBFS figure with two decimals; silence as "-inf" (JSON: null).
void PrintDb(double db, bool json) {
    // An infinite figure prints as "-inf", padded to the seven columns of %7.2f so the text
    // columns line up; JSON has no infinity, so it gets null.
    if (std::isinf(db)) std::fputs(json ? "null" : "   -inf", stdout);
    else std::printf(json ? "%.2f" : "%7.2f", db);
}

}  // namespace

Parsed<PeaksCommandLine> ParsePeaksCommandLine(int argc, char** argv) {
    PeaksCommandLine line;
    const CommandLineTable table{
        .command = kCommand,
        .usage = "usage: miravel peaks FILE [--json]\n\nDecodes every indexed frame and lists its number, its "
                 "peak and its RMS in dBFS\n(-inf for silence).  The figures are kept in the user's cache "
                 "folder\n(miravel/peaks) until the file changes.  With --json, a JSON array of objects\nwith "
                 "the keys frame, peakDb, rmsDb (null for silence).\n",
        .options = {{.name = "--json", .shown = Shown::InText, .set = SetFlag(line.json)}},
    };
    // When the arguments are not one FILE with known options, `path` holds the exit that RunPeaks
    // prints and returns.
    Parsed<std::string> path = ReadOneFile(table, argc, argv, "expected a FILE");
    if (!path) return path.exit();
    line.path = std::move(*path);
    return line;
}

int RunPeaks(int argc, char** argv) {
    const Parsed<PeaksCommandLine> parsed = ParsePeaksCommandLine(argc, argv);
    if (!parsed) return Print(parsed.exit());
    const char* path = parsed->path.c_str();
    const bool json = parsed->json;
    TerminalUserInterface ui;
    LoadedFile file;
    if (Status loaded = file.Load(path, ui); !loaded) return PrintFailure(kCommand, loaded.failure());
    std::vector<FramePeak> peaks;
    // Only success or failure of the result is used; the peaks themselves arrive in `peaks`, one
    // entry per index position printed below.
    const Result<PeaksOrigin> measured = LoadOrMeasurePeaks(*file.index, PeaksOptions{}, peaks);
    // A frame that cannot be read is explained by TellIndexedReadFailure, which also covers a
    // stale index chunk, and the command returns 1.
    if (!measured) return TellIndexedReadFailure(kCommand, measured.failure(), ui);
    if (json) std::fputs("[\n", stdout);
    for (size_t i = 0; i < peaks.size(); ++i) {
        if (json) {
            std::printf("  {\"frame\": %zu, \"peakDb\": ", i);
            PrintDb(ToDbfs(peaks[i].peak), true);
            std::fputs(", \"rmsDb\": ", stdout);
            PrintDb(ToDbfs(peaks[i].rms), true);
            // A comma follows every object but the last, which keeps the array valid JSON.
            std::fputs(i + 1 < peaks.size() ? "},\n" : "}\n", stdout);
        } else {
            // Text rows put the frame number in eight columns, then peak and RMS in seven each,
            // e.g. "       3   -1.25  -12.40".
            std::printf("%8zu ", i);
            PrintDb(ToDbfs(peaks[i].peak), false);
            std::fputc(' ', stdout);
            PrintDb(ToDbfs(peaks[i].rms), false);
            std::fputc('\n', stdout);
        }
    }
    if (json) std::fputs("]\n", stdout);
    // A failed write to stdout, such as on a full disk, sets its error flag, and the command then
    // exits with 1 although every line was attempted.
    return std::ferror(stdout) ? 1 : 0;
}

}  // namespace miravel::cli
