// miravel silences FILE [--threshold DB] [--min-length TIME] [--fast]
// [--json]: the quiet stretches of a file, as the window's silence
// commands find them.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/command_lines.h"
#include "cli/commands.h"
#include "cli/loaded_file.h"
#include "cli/readable_file.h"
#include "cli/silence_options.h"
#include "cli/terminal_ui.h"
#include "document/audio_document.h"
#include "document/format_time.h"
#include "operations/decoded_loudness.h"
#include "operations/silence_finder.h"

namespace miravel::cli {

namespace {

constexpr const char* kCommand = "miravel silences";

constexpr const char* kUsage =
    "usage: miravel silences FILE [--threshold DB] [--min-length TIME] [--fast] [--json]\n"
    "\n"
    "Lists the runs of frames quieter than DB (dBFS, default -50) that last at\n"
    "least TIME (seconds such as 0.5, or mm:ss.mmm; default 0.5): first and last\n"
    "frame (inclusive, from 0), start time and length.  A frame's loudness is the\n"
    "peak of its decoded samples (kept in the user's cache folder, as for\n"
    "miravel peaks).\n"
    "\n";

}  // namespace

Parsed<SilencesCommandLine> ParseSilencesCommandLine(int argc, char** argv) {
    SilencesCommandLine line;
    CommandLineTable table{.command = kCommand, .usage = kUsage, .helpColumn = 9};
    table.options = SilenceOptionRows(line.options, line.fast);
    // --fast is the last of the shared rows. Here it alone gets a line and help of its own, while
    // --threshold and --min-length stay in the usage text.
    Option& fast = table.options.back();
    fast.shown = Shown::OwnLine;
    fast.help =
        "judge the frames without decoding: a frame that codes no sound is\n"
        "silent, any other sounds at its encoded loudness lowered by its\n"
        "fade (1.5 dB a level step); this finds digital silence, not\n"
        "quiet noise.";
    table.options.push_back(
        {.name = "--json", .help = "a JSON array of objects with the keys first, last, startMs, endMs",
         .set = SetFlag(line.json)});
    // ReadOneFile takes the one FILE and runs each option through the table, whose setters write
    // into line.
    Parsed<std::string> path = ReadOneFile(table, argc, argv, "expected a FILE");
    if (!path) return path.exit();
    line.path = std::move(*path);
    return line;
}

int RunSilences(int argc, char** argv) {
    const Parsed<SilencesCommandLine> parsed = ParseSilencesCommandLine(argc, argv);
    if (!parsed) return Print(parsed.exit());
    const std::string& path = parsed->path;
    const bool json = parsed->json, fast = parsed->fast;
    const SilenceOptions& options = parsed->options;
    // This is checked before loading, so a failure gives the system's reason rather than only
    // saying the file cannot be opened.
    if (Status readable = OpensForReading(path); !readable) return PrintFailure(kCommand, readable.failure());
    TerminalUserInterface ui;
    AudioDocument doc(ui);
    // A document without frames also stops here, with nothing listed.
    if (!doc.Load(path) || doc.GetFrameCount() == 0) return 1;  // the message is out
    // There is one loudness value per frame. It is decoded normally, or with fast it is judged
    // from the frames as the --fast help describes.
    const Result<std::vector<float>> loudness = SilenceLoudness(doc, fast);
    if (!loudness) return TellIndexedReadFailure(kCommand, loudness.failure(), ui, path + ": ");
    const std::vector<FrameRange> silences = FindSilences(doc, *loudness, options);
    if (json) std::fputs("[\n", stdout);
    for (size_t k = 0; k < silences.size(); ++k) {
        const FrameRange& s = silences[k];
        // The end is the start of the frame after last. For the final frame, FrameToMs runs past
        // the last segment and returns the total duration.
        const int64_t start = doc.FrameToMs(s.first), end = doc.FrameToMs(s.last + 1);
        if (json)
            std::printf("  {\"first\": %u, \"last\": %u, \"startMs\": %lld, \"endMs\": %lld}%s\n", s.first, s.last,
                        static_cast<long long>(start), static_cast<long long>(end), k + 1 < silences.size() ? "," : "");
        else
            std::printf("%8u %8u  %s  %lld ms\n", s.first, s.last, FormatTime(start).c_str(),
                        static_cast<long long>(end - start));
    }
    if (json) std::fputs("]\n", stdout);
    // A write error on standard output, such as a closed pipe, turns the exit status to 1.
    return std::ferror(stdout) ? 1 : 0;
}

}  // namespace miravel::cli
