// Playback costs: CPU time per second of audio, the time from a play
// command to the first buffer handed to the device, and underruns.
//
//   playback_bench cpu FILE SECONDS [--virtual] [--threads]
//       Loads FILE, plays SECONDS of it from its middle and reports the
//       process's CPU time (user + system, every thread) per second of audio
//       played, from the tenth buffer played to the end (the one-time cost of
//       opening the sound system is left out).  With the sound card
//       (PortAudio) the play runs in real time and the figure includes the
//       sound system's client side; with --virtual it runs into the virtual
//       device as fast as the engine can decode, which is the engine's own
//       cost.  --threads adds, on stderr, one line per thread that ran in
//       that time: "thread", its name, its CPU time and its voluntary and
//       involuntary context switches (wakes and preemptions).  The threads
//       are looked at once a second, which costs next to nothing.
//   playback_bench latency FILE RUNS [--virtual]
//       RUNS times: Play from a different place of the loaded document and
//       measure until the first buffer has been written to the device (the
//       device opening included), then stop; reports the best, median and
//       worst.
//   playback_bench underruns FILE SECONDS
//       Plays SECONDS through the sound card and reports the underruns the
//       PortAudio device counted (the caller keeps the other cores busy).
//
// One tab-separated result line on standard output; messages on stderr.
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "document/audio_document.h"
#include "playback/playback_view.h"
#include "playback/portaudio_output.h"
#include "playback/virtual_wave_output.h"

namespace {

using namespace miravel;
using Clock = std::chrono::steady_clock;

// Passes every call on to another output and notes when a device was first
// written to since the last Arm.
class TimingOutput : public WaveOutput {
public:
    explicit TimingOutput(WaveOutput* inner) : inner_(inner) {}

    void Arm() { firstWrite_ = Clock::time_point{}; armed_ = true; }
    bool Written() const { return !armed_; }
    Clock::time_point FirstWrite() const { return firstWrite_; }

    unsigned DeviceCount() override { return inner_->DeviceCount(); }
    bool GetDeviceName(unsigned d, std::string& name) override { return inner_->GetDeviceName(d, name); }
    std::string ErrorText(WaveResult e) override { return inner_->ErrorText(e); }
    WaveResult Open(unsigned d, uint32_t rate, WaveNotify* notify, std::unique_ptr<WaveOutDevice>& out) override {
        std::unique_ptr<WaveOutDevice> device;
        const WaveResult r = inner_->Open(d, rate, notify, device);
        if (r == kWaveOk) out = std::make_unique<Device>(this, std::move(device));
        return r;
    }

private:
    class Device : public WaveOutDevice {
    public:
        Device(TimingOutput* owner, std::unique_ptr<WaveOutDevice> inner) : owner_(owner), inner_(std::move(inner)) {}
        WaveResult Prepare(WaveHeader* h) override { return inner_->Prepare(h); }
        WaveResult Write(WaveHeader* h) override {
            const WaveResult r = inner_->Write(h);
            if (owner_->armed_.exchange(false)) owner_->firstWrite_ = Clock::now();
            return r;
        }
        WaveResult Unprepare(WaveHeader* h) override { return inner_->Unprepare(h); }
        WaveResult Pause() override { return inner_->Pause(); }
        WaveResult Restart() override { return inner_->Restart(); }
        WaveResult Reset() override { return inner_->Reset(); }
        WaveResult Drain() override { return inner_->Drain(); }
        WaveResult Close() override { return inner_->Close(); }

    private:
        TimingOutput* owner_;
        std::unique_ptr<WaveOutDevice> inner_;
    };

    WaveOutput* inner_;
    std::atomic<bool> armed_{false};
    Clock::time_point firstWrite_;
};

// Counts played buffers and the end of playback.
class Counter : public PlaybackView {
public:
    void AdvancePlayhead() override { ++buffers; }
    void JumpPlayhead(uint32_t) override { ++buffers; }
    void OnPlayEnded() override { ended = true; }
    bool LoopMode() const override { return false; }
    std::atomic<long> buffers{0};
    std::atomic<bool> ended{false};
};

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

// CPU time and context switches of each thread of the process, from /proc.
struct ThreadTimes {
    std::string name;
    double cpu = 0;  // seconds
    long voluntary = 0;
    long involuntary = 0;
};

std::map<int, ThreadTimes> ReadThreads() {
    std::map<int, ThreadTimes> threads;
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return threads;
    while (const dirent* e = readdir(dir)) {
        const int tid = std::atoi(e->d_name);
        if (tid <= 0) continue;
        const std::string base = std::string("/proc/self/task/") + e->d_name + "/";
        ThreadTimes t;
        std::ifstream comm(base + "comm");
        std::getline(comm, t.name);
        // schedstat's first field: nanoseconds on the CPU (exact, where
        // stat's user and system times count scheduler ticks).
        std::ifstream sched(base + "schedstat");
        double ns = 0;
        if (!(sched >> ns)) continue;
        t.cpu = ns / 1e9;
        std::ifstream status(base + "status");
        std::string key;
        while (status >> key) {
            if (key == "voluntary_ctxt_switches:") status >> t.voluntary;
            else if (key == "nonvoluntary_ctxt_switches:") status >> t.involuntary;
        }
        if (tid == getpid()) t.name = "main";
        threads[tid] = t;
    }
    closedir(dir);
    return threads;
}

// Polls `done` every `step` (coarse while CPU time is measured, so the
// waiting costs next to nothing).
bool WaitUntil(const std::function<bool()>& done, double seconds,
               std::chrono::milliseconds step = std::chrono::milliseconds(1)) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(step);
    }
    return true;
}

struct Session {
    std::unique_ptr<PortAudioOutput> portAudio;
    std::unique_ptr<VirtualWaveOutput> virtualOutput;
    std::unique_ptr<TimingOutput> timing;
    std::unique_ptr<AudioDocument> doc;
    Counter counter;
};

bool Prepare(Session& s, const char* path, bool useVirtual) {
    WaveOutput* out;
    if (useVirtual) {
        s.virtualOutput = std::make_unique<VirtualWaveOutput>();
        out = s.virtualOutput.get();
    } else {
        s.portAudio = std::make_unique<PortAudioOutput>();
        if (s.portAudio->DeviceCount() == 0) {
            std::fprintf(stderr, "playback_bench: no output device (is the sound server running?)\n");
            return false;
        }
        out = s.portAudio.get();
    }
    s.timing = std::make_unique<TimingOutput>(out);
    s.doc = std::make_unique<AudioDocument>();
    s.doc->Playback().SetWaveOutput(s.timing.get());
    s.doc->SetPlaybackView(&s.counter);
    if (!s.doc->Load(path) || s.doc->GetFrameCount() < 100) {
        std::fprintf(stderr, "playback_bench: cannot load %s\n", path);
        return false;
    }
    return true;
}

// Frames in `seconds` of the document's audio from frame `first`.
uint32_t FramesFor(const AudioDocument& doc, uint32_t first, double seconds) {
    const int64_t until = doc.FrameToMs(first) + static_cast<int64_t>(seconds * 1000);
    // Frames have one length within a file of one format: step by it.
    const double frameMs = double(doc.FrameToMs(doc.GetFrameCount())) / doc.GetFrameCount();
    const uint32_t last = first + static_cast<uint32_t>((until - doc.FrameToMs(first)) / frameMs);
    return std::min(last, doc.GetFrameCount() - 1) - first + 1;
}

int Cpu(const char* path, double seconds, bool useVirtual, bool perThread) {
    Session s;
    if (!Prepare(s, path, useVirtual)) return 1;
    AudioDocument& doc = *s.doc;
    const uint32_t first = doc.GetFrameCount() / 2;
    const uint32_t frames = FramesFor(doc, first, seconds);
    const double frameSeconds = double(doc.FrameToMs(first + frames) - doc.FrameToMs(first)) / 1000.0 / frames;
    // Steady state: counted from the tenth played buffer on, so that the
    // one-time costs of a first play (the sound system's plugin loading and
    // connecting when the device opens) stay out; what the play costs
    // through its whole length is the figure per second of audio.
    const auto t0 = Clock::now();
    doc.Play(first, first + frames - 1);
    WaitUntil([&] { return s.counter.buffers.load() >= 10; }, 30);
    const long buffers0 = s.counter.buffers.load();
    const double cpu0 = CpuSeconds();
    // Per thread: the first look, and the last look at each thread (one
    // that ends meanwhile keeps what it had a second before).
    std::map<int, ThreadTimes> atStart, last;
    Clock::time_point looked;
    auto look = [&] {
        for (auto& [tid, t] : ReadThreads()) last[tid] = t;
        looked = Clock::now();
    };
    if (perThread) {
        atStart = ReadThreads();
        look();
    }
    if (!WaitUntil(
            [&] {
                if (perThread && Clock::now() - looked >= std::chrono::seconds(1)) look();
                return s.counter.ended.load();
            },
            seconds * 3 + 30, std::chrono::milliseconds(200))) {
        std::fprintf(stderr, "playback_bench: the play did not end\n");
        return 1;
    }
    if (perThread) look();
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = CpuSeconds() - cpu0;
    // The end adds two notices that are not buffers.
    const double audioSeconds = double(s.counter.buffers.load() - 2 - buffers0) * frameSeconds;
    const uint64_t underruns = s.portAudio ? s.portAudio->Underruns() : 0;
    for (const auto& [tid, t] : last) {
        const ThreadTimes before = atStart.count(tid) ? atStart[tid] : ThreadTimes{};
        const double used = t.cpu - before.cpu;
        const long wakes = t.voluntary - before.voluntary, preempted = t.involuntary - before.involuntary;
        if (used <= 0 && wakes == 0) continue;
        std::fprintf(stderr, "thread\t%s\t%d\t%.4f\t%ld\t%ld\n", t.name.c_str(), tid, used, wakes, preempted);
    }
    std::printf("cpu\t%s\t%.3f\t%.3f\t%.3f\t%.4f\t%llu\n", useVirtual ? "virtual" : "portaudio", audioSeconds, wall,
                cpu, cpu / audioSeconds, static_cast<unsigned long long>(underruns));
    return 0;
}

int Latency(const char* path, int runs, bool useVirtual) {
    Session s;
    if (!Prepare(s, path, useVirtual)) return 1;
    AudioDocument& doc = *s.doc;
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const uint32_t first = static_cast<uint32_t>((uint64_t(doc.GetFrameCount() - 100) * (i + 1)) / (runs + 1));
        s.timing->Arm();
        const auto t0 = Clock::now();
        doc.Play(first, first + 99);
        if (!WaitUntil([&] { return s.timing->Written(); }, 10)) {
            std::fprintf(stderr, "playback_bench: nothing was written to the device\n");
            return 1;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(s.timing->FirstWrite() - t0).count());
        doc.StopPlay();
        WaitUntil([&] { return doc.Playback().Drained(); }, 10);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("latency\t%s\t%d\t%.3f\t%.3f\t%.3f\n", useVirtual ? "virtual" : "portaudio", runs, ms.front(),
                ms[ms.size() / 2], ms.back());
    return 0;
}

int Underruns(const char* path, double seconds) {
    Session s;
    if (!Prepare(s, path, false)) return 1;
    AudioDocument& doc = *s.doc;
    const uint32_t first = doc.GetFrameCount() / 3;
    const uint32_t frames = FramesFor(doc, first, seconds);
    doc.Play(first, first + frames - 1);
    if (!WaitUntil([&] { return s.counter.ended.load(); }, seconds * 3 + 30, std::chrono::milliseconds(200))) {
        std::fprintf(stderr, "playback_bench: the play did not end\n");
        return 1;
    }
    std::printf("underruns\t%.1f\t%ld\t%llu\n", seconds, s.counter.buffers.load(),
                static_cast<unsigned long long>(s.portAudio->Underruns()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: playback_bench cpu FILE SECONDS [--virtual] [--threads] | latency FILE RUNS [--virtual] |"
                   " underruns FILE SECONDS\n",
                   stderr);
        return 2;
    }
    const std::string what = argv[1];
    bool useVirtual = false, perThread = false;
    for (int i = 4; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--virtual")) useVirtual = true;
        else if (!std::strcmp(argv[i], "--threads") && what == "cpu") perThread = true;
        else {
            std::fprintf(stderr, "playback_bench: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (what == "cpu") return Cpu(argv[2], std::atof(argv[3]), useVirtual, perThread);
    if (what == "latency") return Latency(argv[2], std::max(1, std::atoi(argv[3])), useVirtual);
    if (what == "underruns") return Underruns(argv[2], std::atof(argv[3]));
    std::fprintf(stderr, "playback_bench: unknown measurement %s\n", what.c_str());
    return 2;
}
