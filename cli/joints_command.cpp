// miravel joints FILE [--summary]: for every Layer III frame, whether the
// main data it reaches back for (its bit reservoir) is there in front of it
// in this file, and a summary of the frames that will decode badly.  Works
// on any MP3, also on files cut by other tools: a frame after a splice that
// reaches back into bytes that are not its own shows up here.
//
// The frames are walked in the order the loader takes them; a run of
// frames starts afresh at the file's first frame and after any gap (junk,
// a lost sync) or change of sampling rate, where nothing in front of a
// frame is usable.  A RIFF file whose index chunk does not match its audio
// is refused with the editor's message for it: the editor would not take
// the frames this walk finds.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bitstream/bitstream_parser.h"
#include "bitstream/main_data.h"
#include "cli/command_line.h"
#include "cli/command_lines.h"
#include "cli/commands.h"
#include "cli/loaded_file.h"
#include "cli/terminal_ui.h"
#include "cli/printable_text.h"
#include "stream/frame_scan.h"
#include "stream/tags.h"

namespace miravel::cli {
namespace {

using namespace miravel::bitstream;

constexpr const char* kCommand = "miravel joints";
constexpr const char* kUsage =
    "usage: miravel joints FILE [--summary]\n\n"
    "For every Layer III frame of FILE: its number, bit offset, how many bytes\n"
    "its main data begins before its header, how many bytes of main data stand\n"
    "in front of it in this file, and whether what it needs is met (\"ok\") or\n"
    "it will decode badly: \"missing N\" (N bytes it reaches back for are not in\n"
    "the file), \"overlap\" (it reads bytes the previous frame's main data\n"
    "uses), \"overrun\" (its main data runs past its frame).  Then the number\n"
    "of frames that will decode badly and where they are.  --summary prints\n"
    "the summary alone.\n\n"
    "Bytes that a removed frame left in front of a frame cannot be told from\n"
    "an encoder's ancillary bytes without decoding, so they are not reported:\n"
    "only main data that is missing, overlaps the previous frame's or runs\n"
    "past its frame is.\n\n"
    "A RIFF file whose stored frame index does not match its audio is refused\n"
    "(exit status 1) with the message the editor gives for it.\n";

// "3, 300-301, 512" from sorted frame numbers.
std::string Ranges(const std::vector<uint64_t>& frames) {
    std::string out;
    for (size_t i = 0; i < frames.size();) {
        size_t j = i;
        while (j + 1 < frames.size() && frames[j + 1] == frames[j] + 1) ++j;
        if (!out.empty()) out += ", ";
        out += std::to_string(frames[i]);
        if (j > i) {
            // Appended in two steps: g++ 12 at -O3 warns wrongly (-Wrestrict)
            // about "-" + std::to_string(...), which stops a Release build.
            out += '-';
            out += std::to_string(frames[j]);
        }
        i = j + 1;
    }
    return out;
}

}  // namespace

Parsed<JointsCommandLine> ParseJointsCommandLine(int argc, char** argv) {
    JointsCommandLine line;
    const CommandLineTable table{
        .command = kCommand,
        .usage = kUsage,
        .options = {{.name = "--summary", .shown = Shown::InText, .set = SetFlag(line.summaryOnly)}},
    };
    Parsed<std::string> path = ReadOneFile(table, argc, argv, "expected a FILE");
    if (!path) return path.exit();
    line.path = std::move(*path);
    return line;
}

int RunJoints(int argc, char** argv) {
    const Parsed<JointsCommandLine> parsed = ParseJointsCommandLine(argc, argv);
    if (!parsed) return Print(parsed.exit());
    const char* path = parsed->path.c_str();
    const bool summaryOnly = parsed->summaryOnly;
    const UniqueFile owned(OpenForRead(path));
    if (!owned) {
        const int error = errno;
        return Fail(kCommand, "cannot open " + std::string(path) + ": " + std::strerror(error));
    }
    // A file whose index chunk does not describe its audio is not walked
    // as the loader would take its frames: said as the editor says it.
    TerminalUserInterface ui;
    if (Status fits = CheckIndexChunkOf(path, ui); !fits)
        return TellIndexedReadFailure(kCommand, fits.failure(), ui, std::string(path) + ": ");
    const ParserHandle parser = MakeParser(kIndexRingSize);
    if (!parser) return Fail(kCommand, "cannot read " + std::string(path) + ": out of memory");
    BitstreamParser* p = parser.get();

    uint64_t frames = 0;
    uint64_t previousEnd = 0;
    unsigned previousRate = 0;
    std::vector<uint64_t> bad;
    MainDataWalk walk;
    IndexingRule rule;  // the frames the loader takes
    uint8_t bytes[kMaxFrameBytes + 1];
    Fill(p, owned.get());
    ExpectFramesAfterLeadingTag(p, owned.get());  // the frame after a leading tag, as the loader takes it
    ScanFrames(p, owned.get(), [&] {
        if (rule.Judge(p) != IndexingRule::Take) return true;
        const unsigned n = CopyFrameBytes(p, bytes);
        FrameHeader h = p->header;
        const uint64_t at = p->lastFramePosition;
        if (frames == 0 || at != previousEnd || SamplingRateHz(h) != previousRate) walk.Restart();
        previousEnd = at + h.frameBits;
        previousRate = SamplingRateHz(h);
        const MainDataSpan span = walk.Next(bytes, h, n);
        char status[40] = "ok";
        if (span.reachBeforeRun > 0) {
            std::snprintf(status, sizeof status, "missing %u", span.reachBeforeRun);
        } else if (span.overlapsPrevious) {
            std::snprintf(status, sizeof status, "overlap");
        } else if (span.overrunsArea) {
            std::snprintf(status, sizeof status, "overrun");
        }
        if (!span.Met()) bad.push_back(frames);
        if (!summaryOnly)
            std::printf("%8llu %14llu begin %3u in front %6llu %s\n", static_cast<unsigned long long>(frames),
                        static_cast<unsigned long long>(at), span.begin,
                        static_cast<unsigned long long>(span.areaStart), status);
        ++frames;
        return true;
    });
    if (frames == 0) return Fail(kCommand, std::string(path) + ": no MPEG audio Layer III frames found");
    std::printf("file:          %s\n", Printable(path).c_str());
    std::printf("frames:        %llu\n", static_cast<unsigned long long>(frames));
    std::printf("decode badly:  %zu%s%s\n", bad.size(), bad.empty() ? "" : " (frames ", 
                bad.empty() ? "" : (Ranges(bad) + ")").c_str());
    return std::ferror(stdout) ? 1 : 0;
}

}  // namespace miravel::cli
