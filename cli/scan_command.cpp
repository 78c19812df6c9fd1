// miravel scan FILE: walks the file with the bitstream parser alone and
// reports what it found, taking frames by the rule the loader indexes a raw
// file with (the frame right after a leading ID3v2 tag included), so that
// its count is the editor's.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "bitstream/bitstream_parser.h"
#include "bitstream/frame_level.h"
#include "cli/command_line.h"
#include "cli/command_lines.h"
#include "cli/commands.h"
#include "cli/printable_text.h"
#include "stream/frame_scan.h"
#include "stream/tags.h"

namespace miravel::cli {
namespace {

using namespace miravel::bitstream;

constexpr const char* kCommand = "miravel scan";

const char* VersionName(uint16_t code) {
    switch (code) {
        case kVersionMpeg1: return "MPEG-1";
        case kVersionMpeg2: return "MPEG-2";
        default: return "MPEG-2.5";
    }
}

std::string FormatMs(uint64_t ms) {
    char buf[40];
    const uint64_t h = ms / 3600000, m = ms / 60000 % 60, s = ms / 1000 % 60, f = ms % 1000;
    if (h > 0)
        std::snprintf(buf, sizeof buf, "%02llu:%02llu:%02llu.%03llu", (unsigned long long)h, (unsigned long long)m,
                      (unsigned long long)s, (unsigned long long)f);
    else
        std::snprintf(buf, sizeof buf, "%02llu:%02llu.%03llu", (unsigned long long)m, (unsigned long long)s,
                      (unsigned long long)f);
    return buf;
}

}  // namespace

Parsed<std::string> ParseScanCommandLine(int argc, char** argv) {
    const CommandLineTable table{
        .command = kCommand,
        .usage = "usage: miravel scan FILE\n\nScans FILE for MPEG audio frames and prints the number of Layer "
                 "III\nframes, their total duration and their format.\n",
    };
    return ReadOneFile(table, argc, argv, "expected one FILE");
}

int RunScan(int argc, char** argv) {
    const Parsed<std::string> parsed = ParseScanCommandLine(argc, argv);
    if (!parsed) return Print(parsed.exit());
    const char* path = parsed->c_str();
    const UniqueFile owned(OpenForRead(path));
    if (!owned) {
        const int error = errno;
        return Fail(kCommand, "cannot open " + std::string(path) + ": " + std::strerror(error));
    }
    const FileHandle file = owned.get();
    const ParserHandle parser = MakeParser(kIndexRingSize);
    if (!parser) return Fail(kCommand, "cannot scan " + std::string(path) + ": out of memory");
    BitstreamParser* p = parser.get();

    uint64_t frames = 0, layer2Frames = 0;
    double runningMs = 0;
    int minKbps = 0, maxKbps = 0;
    FrameHeader first{};
    IndexingRule rule;  // a raw file's rule, as the loader scans it
    p->gainsOnly = true;  // headers are all the summary needs
    Fill(p, file);
    // As the loader: the frame where the leading tag says the frames begin
    // counts as confirmed, like a frame at the file's first byte.
    ExpectFramesAfterLeadingTag(p, file);
    ScanFrames(p, file, [&] {
        switch (rule.Judge(p)) {
            case IndexingRule::Unconfirmed: break;
            case IndexingRule::LayerII: ++layer2Frames; break;
            case IndexingRule::Take: {
                if (frames == 0) first = p->header;
                ++frames;
                runningMs += FrameDurationMs(p->header);
                const int kbps = p->bitrateKbps;
                if (minKbps == 0 || kbps < minKbps) minKbps = kbps;
                if (kbps > maxKbps) maxKbps = kbps;
                break;
            }
        }
        return true;
    });

    if (frames == 0)
        return Fail(kCommand, std::string(path) + ": no MPEG audio Layer III frames found" +
                                  (layer2Frames ? " (Layer II only)" : ""));
    std::printf("file:     %s\n", Printable(path).c_str());
    std::printf("format:   %s Layer III, %s, %u Hz\n", VersionName(VersionCode(first)), ModeName(first.mode),
                SamplingRateHz(first));
    if (minKbps == maxKbps)
        std::printf("bitrate:  %d kbit/s\n", minKbps);
    else
        std::printf("bitrate:  %d-%d kbit/s (variable)\n", minKbps, maxKbps);
    std::printf("frames:   %llu\n", static_cast<unsigned long long>(frames));
    std::printf("duration: %s\n", FormatMs(static_cast<uint64_t>(runningMs)).c_str());
    return 0;
}

}  // namespace miravel::cli
