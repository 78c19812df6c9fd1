// Throughput of the bitstream parser alone.
//
//   parser_bench [--runs N] [--ring BYTES] [--tsv] FILE...
//
// Scans each FILE the way indexing does (Create with the index ring size,
// Fill, then ScanFrames: NextFrame until Fill returns 0), N times, and
// reports the best run: bytes per second, Layer III frames per second and
// the frame counts.  The process's peak resident set size is printed at the
// end: the parser reads through its ring, so it stays the same whatever the
// size of the file.
//
// MB are 10^6 bytes.  With --tsv, one tab-separated line per file (path,
// bytes, Layer III frames, all frames, best seconds) and a last line with
// the peak RSS in KiB, for scripts/bench.sh.
#include <sys/resource.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bitstream/bitstream_parser.h"
#include "stream/frame_scan.h"

namespace {

using namespace miravel::bitstream;
using miravel::ScanFrames;

struct Scan {
    uint64_t bytes = 0;
    uint64_t frames = 0;
    uint64_t layer3 = 0;
    double seconds = 0;
};

bool ScanFile(const char* path, uint16_t ringSize, Scan& out) {
    const auto start = std::chrono::steady_clock::now();
    const FileHandle file = OpenForRead(path);
    if (file == kNoFile) {
        std::fprintf(stderr, "parser_bench: cannot open %s: %s\n", path, std::strerror(errno));
        return false;
    }
    BitstreamParser* p = Create(ringSize);
    if (!p) {
        CloseFile(file);
        std::fputs("parser_bench: out of memory\n", stderr);
        return false;
    }
    uint64_t frames = 0, layer3 = 0;
    Fill(p, file);
    ScanFrames(p, file, [&] {
        ++frames;
        layer3 += p->header.layer == kLayerIII;
        return true;
    });
    out.bytes = p->loadedBits / 8u;
    Destroy(p);
    CloseFile(file);
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    out.frames = frames;
    out.layer3 = layer3;
    return true;
}

long PeakRssKiB() {
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;  // KiB on Linux
}

[[noreturn]] void Usage() {
    std::fputs("usage: parser_bench [--runs N] [--ring BYTES] [--tsv] FILE...\n", stderr);
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    unsigned long ring = kIndexRingSize;
    bool tsv = false;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
            if (runs < 1) Usage();
        } else if (!std::strcmp(argv[i], "--ring") && i + 1 < argc) {
            ring = std::strtoul(argv[++i], nullptr, 10);
            if (ring < kMinRingSize || ring > kMaxRingSize) Usage();
        } else if (!std::strcmp(argv[i], "--tsv")) {
            tsv = true;
        } else if (argv[i][0] == '-') {
            Usage();
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.empty()) Usage();

    for (const char* path : files) {
        Scan best;
        for (int r = 0; r < runs; ++r) {
            Scan s;
            if (!ScanFile(path, static_cast<uint16_t>(ring), s)) return 1;
            if (r > 0 && (s.frames != best.frames || s.bytes != best.bytes)) {
                std::fprintf(stderr, "parser_bench: %s: run %d found %llu frames, run 1 found %llu\n", path, r + 1,
                             static_cast<unsigned long long>(s.frames), static_cast<unsigned long long>(best.frames));
                return 1;
            }
            if (r == 0 || s.seconds < best.seconds) best = s;
        }
        if (tsv) {
            std::printf("%s\t%llu\t%llu\t%llu\t%.6f\n", path, static_cast<unsigned long long>(best.bytes),
                        static_cast<unsigned long long>(best.layer3), static_cast<unsigned long long>(best.frames),
                        best.seconds);
        } else {
            std::printf("%s: %.1f MB, %llu Layer III frames (%llu frames), best of %d: %.4f s, %.0f MB/s, %.2f M "
                        "frames/s\n",
                        path, static_cast<double>(best.bytes) / 1e6, static_cast<unsigned long long>(best.layer3),
                        static_cast<unsigned long long>(best.frames), runs, best.seconds,
                        static_cast<double>(best.bytes) / 1e6 / best.seconds,
                        static_cast<double>(best.layer3) / 1e6 / best.seconds);
        }
    }
    if (tsv)
        std::printf("peak_rss_kib\t%ld\n", PeakRssKiB());
    else
        std::printf("peak RSS %ld KiB (ring %lu bytes)\n", PeakRssKiB(), ring);
    return 0;
}
