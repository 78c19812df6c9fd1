// Indexing speed and memory of the stream loader.
//
//   stream_bench [--runs N] [--tsv] FILE...
//       Opens and indexes each FILE the way a document does (StreamLoader
//       Open with its default ring, then Scan, every entry appended to the
//       FrameIndex), N times, and reports the best run: seconds, bytes per
//       second, frames, and whether the frames came from the file's index
//       chunk ('sync'/'syn1', read without any user interface, so without
//       the one-second dispatch a window would get) or from a scan.
//   stream_bench --rss FILE
//       Indexes FILE once and, with the index still held, prints the
//       process's peak resident set size in KiB and the frame count.  Run
//       once on a long and once on a tiny file, the difference of the two
//       peaks divided by the difference of the frame counts is the memory
//       an indexed frame costs.
//
// MB are 10^6 bytes.  With --tsv, one tab-separated line per file (path,
// bytes, frames, best seconds, "chunk" or "scan"), for scripts/bench.sh.
#include <sys/resource.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bitstream/file_io.h"
#include "resources/user_interface.h"
#include "stream/frame_index.h"
#include "stream/stream_loader.h"

namespace {

using namespace miravel;

struct Load {
    uint64_t bytes = 0;
    uint32_t frames = 0;
    bool fromChunk = false;
    double seconds = 0;
};

// Opens and indexes `path`; on success `index` holds a reference the
// caller gives back with Release.
bool LoadFile(const char* path, Load& out, FrameIndex*& index) {
    const bitstream::FileHandle probe = bitstream::OpenForRead(path);
    if (probe == bitstream::kNoFile) {
        std::fprintf(stderr, "stream_bench: cannot open %s: %s\n", path, std::strerror(errno));
        return false;
    }
    out.bytes = static_cast<uint64_t>(bitstream::FileSize(probe));
    bitstream::CloseFile(probe);

    const auto start = std::chrono::steady_clock::now();
    StreamLoader loader(SilentUi());  // no user interface: nothing to dispatch
    uint32_t markerLength = 0;
    if (!loader.Open(path, nullptr, markerLength)) {
        std::fprintf(stderr, "stream_bench: %s is not a file the loader opens\n", path);
        return false;
    }
    out.fromChunk = loader.IndexChunkMode();
    loader.Scan();
    index = loader.Index();
    index->AddRef();  // outlives the loader, as a document's would
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    out.frames = index->Count();
    return true;
}

void Drop(FrameIndex* index) { index->Release(index->RefCount()); }

long PeakRssKiB() {
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;  // KiB on Linux
}

[[noreturn]] void Usage() {
    std::fputs("usage: stream_bench [--runs N] [--tsv] FILE...\n       stream_bench --rss FILE\n", stderr);
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    bool tsv = false;
    bool rss = false;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
            if (runs < 1) Usage();
        } else if (!std::strcmp(argv[i], "--tsv")) {
            tsv = true;
        } else if (!std::strcmp(argv[i], "--rss")) {
            rss = true;
        } else if (argv[i][0] == '-') {
            Usage();
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.empty() || (rss && files.size() != 1)) Usage();

    if (rss) {
        Load load;
        FrameIndex* index = nullptr;
        if (!LoadFile(files[0], load, index)) return 1;
        // Measured while the index is held.
        std::printf("%ld\t%u\n", PeakRssKiB(), load.frames);
        Drop(index);
        return 0;
    }

    for (const char* path : files) {
        Load best;
        for (int r = 0; r < runs; ++r) {
            Load load;
            FrameIndex* index = nullptr;
            if (!LoadFile(path, load, index)) return 1;
            Drop(index);
            if (r > 0 && load.frames != best.frames) {
                std::fprintf(stderr, "stream_bench: %s: run %d indexed %u frames, run 1 %u\n", path, r + 1, load.frames,
                             best.frames);
                return 1;
            }
            if (r == 0 || load.seconds < best.seconds) best = load;
        }
        const char* how = best.fromChunk ? "chunk" : "scan";
        if (tsv) {
            std::printf("%s\t%llu\t%u\t%.6f\t%s\n", path, static_cast<unsigned long long>(best.bytes), best.frames,
                        best.seconds, how);
        } else {
            std::printf("%s: %.1f MB, %u frames from the %s, best of %d: %.4f s, %.0f MB/s, %.2f M frames/s\n", path,
                        static_cast<double>(best.bytes) / 1e6, best.frames,
                        best.fromChunk ? "index chunk" : "scan", runs, best.seconds,
                        static_cast<double>(best.bytes) / 1e6 / best.seconds, best.frames / 1e6 / best.seconds);
        }
    }
    return 0;
}
