/*
 * Dispatches the miravel command line to one subcommand from a fixed table. argv[1] names the
 * subcommand, which then gets the remaining arguments as if it were a program of its own. Before
 * the subcommand runs, the message prefix is set to "miravel NAME". With no arguments, usage goes
 * to stderr and the status is 2. With --help or -h, usage goes to stdout and the status is 0. An
 * unknown name gets one line and status 2.
 */
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/printable_text.h"
#include "cli/terminal_ui.h"

namespace {

// Each entry pairs the word compared with argv[1], its line in the usage text, and the function
// that runs it.
struct Subcommand {
    const char* name;
    const char* summary;
    int (*run)(int argc, char** argv);
};

constexpr Subcommand kSubcommands[] = {
    {"info", "info FILE: container, format, frame count, duration and markers", miravel::cli::RunInfo},
    {"frames", "frames FILE [--json]: every indexed frame", miravel::cli::RunFrames},
    {"convert", "convert IN OUT [--raw | --riff]: write every frame of IN to OUT", miravel::cli::RunConvert},
    {"edit", "edit IN -o OUT [operations...]: cut, paste, fade ... and save", miravel::cli::RunEdit},
    {"play", "play FILE [--from A] [--to B] [--mode MODE] [--loop] [--device N]: through the sound card",
     miravel::cli::RunPlay},
    {"joints", "joints FILE [--summary]: whether each frame's main data is there in front of it",
     miravel::cli::RunJoints},
    {"scan", "scan FILE: frame count, duration and format found by the parser alone", miravel::cli::RunScan},
    // Peaks and waveform.
    {"peaks", "peaks FILE [--json]: every frame's peak and RMS in dBFS, decoded", miravel::cli::RunPeaks},
    // Silences, splitting.
    {"silences", "silences FILE [--threshold DB] [--min-length TIME] [--fast] [--json]: the quiet stretches",
     miravel::cli::RunSilences},
    {"split", "split FILE -o DIR (--at-markers | --at-silences | --every MIN | --cue F.cue): one file per part",
     miravel::cli::RunSplit},
};

void PrintUsage(std::FILE* out) {
    std::fputs("usage: miravel COMMAND [ARGS]   (miravel COMMAND --help for details)\n\ncommands:\n", out);
    // Only the summaries are printed, in table order, so the usage list follows kSubcommands
    // exactly.
    for (const auto& s : kSubcommands) std::fprintf(out, "  %s\n", s.summary);
    std::fputs("\nA file whose name begins with - is named after --, which ends the options.\n", out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    // Only argv[1] is tested here; a --help after a subcommand name is that subcommand's to
    // answer.
    if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        PrintUsage(stdout);
        return 0;
    }
    for (const auto& s : kSubcommands) {
        // The first entry whose name matches exactly wins; names are compared whole, so "peak"
        // matches nothing.
        if (std::strcmp(argv[1], s.name) != 0) continue;
        // The document's messages name the subcommand as its own do.
        const std::string prefix = std::string("miravel ") + s.name;
        miravel::cli::SetMessagePrefix(prefix.c_str());
        try {
            // Shifting by one makes the subcommand's name its argv[0]: "miravel peaks x.mp3" calls
            // RunPeaks with argc 2 and argv {"peaks", "x.mp3"}.
            return s.run(argc - 1, argv + 1);
        } catch (const std::bad_alloc&) {
            // The core reports a failed allocation itself; one that
            // escapes (a string, a vector of the tool's own) ends the run
            // as any other failure does: its one line, status 1.
            return miravel::cli::PrintFailure("miravel", miravel::OutOfMemoryFailure());
        }
    }
    // Printable escapes control bytes in the unknown word, so it cannot move the cursor or split
    // the message over lines.
    std::fprintf(stderr, "miravel: unknown command '%s'\n", miravel::cli::Printable(argv[1]).c_str());
    return 2;
}
