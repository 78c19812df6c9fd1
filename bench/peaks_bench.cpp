// How fast a source file's peaks are measured: every indexed frame read
// again, decoded with the playback decoder one frame at a time and measured,
// on the calling thread alone (no cache).  Reports the audio's duration, the
// wall and the thread's processor time, and the speed as a multiple of real
// time.  Best of N runs, the file warm in the page cache.
//
//   peaks_bench [--runs N] FILE
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "document/audio_document.h"
#include "peaks/source_peaks.h"

namespace {

using namespace miravel;

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 3;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else
            path = argv[i];
    }
    if (path.empty()) {
        std::fprintf(stderr, "usage: peaks_bench [--runs N] FILE\n");
        return 2;
    }
    AudioDocument doc;
    if (!doc.Load(path) || doc.GetFrameCount() == 0) {
        std::fprintf(stderr, "peaks_bench: %s did not open\n", path.c_str());
        return 1;
    }
    const FrameIndex& index = *doc.Frame(0)->index;
    const double audioSeconds = static_cast<double>(doc.FrameToMs(doc.GetFrameCount())) / 1000.0;
    PeaksOptions options;
    options.useCache = false;
    double bestWall = 1e300, bestCpu = 1e300;
    for (int run = 0; run < runs; ++run) {
        std::vector<FramePeak> peaks;
        const double cpu0 = ThreadCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        if (!MeasureSourcePeaks(index, options, peaks).ok()) {
            std::fprintf(stderr, "peaks_bench: measuring failed\n");
            return 1;
        }
        bestWall = std::min(bestWall, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        bestCpu = std::min(bestCpu, ThreadCpuSeconds() - cpu0);
    }
    std::printf("peaks of %u frames (%.0f s of audio), one thread, best of %d: %.2f s wall (%.0fx real time), "
                "%.2f s processor (%.0fx real time)\n",
                index.Count(), audioSeconds, runs, bestWall, audioSeconds / bestWall, bestCpu, audioSeconds / bestCpu);
    return 0;
}
