/*
 * Supports the playback device tests with helpers that each work on interleaved 16-bit stereo,
 * where a frame is a left and right sample pair. NoticeLog appends each device notice under its
 * mutex and wakes anyone waiting for Done notices. Buffers::Tone builds one sample vector of
 * silence then a sine, and carves WaveHeaders that point into it. Recorder runs parec on the null
 * sink's monitor into a WAV file; Start must succeed before Stop returns anything, and Stop reads
 * the PCM back from that file. The measurement functions look at the left channel only.
 */
#include "tests/playback_devices/audio_support.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "tests/support/file_bytes.h"

// Passed to posix_spawnp so parec inherits the test's environment, including PULSE_SERVER.
extern char** environ;

namespace miravel::playback_test {

// ---- NoticeLog ------------------------------------------------------------------

void NoticeLog::PostWaveNotice(WaveNotice notice, WaveHeader* header) {
    {
        std::lock_guard lock(mutex_);
        notices_.push_back(Notice{notice, header, Clock::now()});
    }
    // Notified after the lock is released; WaitForDone's predicate then recounts under the lock.
    changed_.notify_all();
}

std::vector<Notice> NoticeLog::Snapshot() const {
    std::lock_guard lock(mutex_);
    return notices_;
}

size_t NoticeLog::DoneCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(
        std::count_if(notices_.begin(), notices_.end(), [](const Notice& n) { return n.notice == WaveNotice::Done; }));
}

bool NoticeLog::WaitForDone(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
        return static_cast<size_t>(std::count_if(notices_.begin(), notices_.end(), [](const Notice& n) {
                   return n.notice == WaveNotice::Done;
               })) >= count;
    });
}

// ---- Buffers ----------------------------------------------------------------------

Buffers Buffers::Tone(size_t lead, size_t frames, double hz, uint32_t rate, size_t perBuffer) {
    Buffers b;
    // Zero-filled, two samples per frame, so the first `lead` frames stay silent.
    b.samples_.assign((lead + frames) * 2, 0);
    const double step = 2 * M_PI * hz / rate;
    for (size_t i = 0; i < frames; ++i) {
        // 16384 is half of int16's range; at 1000 Hz and 44100 Hz, step is about 0.1425 radians
        // per frame.
        const auto s = static_cast<int16_t>(std::lround(16384.0 * std::sin(step * static_cast<double>(i))));
        b.samples_[2 * (lead + i)] = s;
        b.samples_[2 * (lead + i) + 1] = s;
    }
    b.sound_.assign(b.samples_.begin() + static_cast<long>(2 * lead), b.samples_.end());
    const size_t total = lead + frames;
    for (size_t at = 0; at < total; at += perBuffer) {
        WaveHeader h;
        // Headers point into samples_; moving the vector keeps its storage, so the returned
        // Buffers still matches them.
        h.data = reinterpret_cast<uint8_t*>(b.samples_.data() + 2 * at);
        // Length is in bytes, four per stereo frame: 1000 frames in buffers of 441 give 1764, 1764
        // and 472 bytes.
        h.length = static_cast<uint32_t>(std::min(perBuffer, total - at) * 4);
        b.headers_.push_back(h);
    }
    return b;
}

// ---- Recorder ---------------------------------------------------------------------

Recorder::Recorder(std::string path) : path_(std::move(path)) {}

Recorder::~Recorder() {
    // pid_ is positive only while parec is unreaped; waiting after the kill leaves no zombie.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

namespace {

off_t FileSize(const std::string& path) {
    struct stat st {};
    // A missing file gives -1, so Start keeps polling.
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

}  // namespace

Status Recorder::Start() {
    std::vector<std::string> args = {"parec",          "--latency-msec=20", "--device=nullsink.monitor",
                                     "--format=s16le", "--rate=44100",      "--channels=2",
                                     "--file-format=wav", path_};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // parec's stdin is /dev/null, and its stdout and stderr go to the log that Start quotes if
    // parec exits early.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const std::string log = path_ + ".log";
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int rc = posix_spawnp(&pid_, "parec", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        pid_ = -1;
        return Failure{FailureKind::NotFound, std::string("cannot start parec: ") + std::strerror(rc), rc, {}, {}};
    }
    // A WAV header is 44 bytes; a second of audio is 176400.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        // 8820 bytes are 50 ms at 176400 bytes a second, so parec has to have written past the
        // 44-byte header.
        if (FileSize(path_) > 44 + 8820) return {};
        int status = 0;
        // Reaping with WNOHANG shows that parec died instead of stalling.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return Fail(FailureKind::Device, "parec exited: " + test::ReadAllText(log));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // pid_ stays set, so Stop or the destructor still ends parec.
    return Fail(FailureKind::Device, "parec wrote nothing for 10 s");
}

std::vector<int16_t> Recorder::Stop() {
    std::vector<int16_t> samples;
    if (pid_ <= 0) return samples;
    // SIGINT lets parec close the file; after 5 s it is killed.
    kill(pid_, SIGINT);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;

    const std::vector<uint8_t> bytes = test::ReadAll(path_);
    // The samples follow the "data" chunk's header; its size may be left
    // unset by an interrupted parec, so read to the end of the file.
    size_t at = 12;
    // Chunks follow the 12-byte RIFF header, each with an 8-byte header and an even-padded body: a
    // 16-byte fmt chunk puts "data" at 36 and samples at 44.
    while (at + 8 <= bytes.size() && std::memcmp(bytes.data() + at, "data", 4) != 0) {
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        at += 8 + size + (size & 1u);
    }
    // Without a data chunk the recording is empty.
    if (at + 8 > bytes.size()) return samples;
    at += 8;
    // Rounds down to whole frames, dropping a partial last frame.
    samples.resize((bytes.size() - at) / 4 * 2);
    std::memcpy(samples.data(), bytes.data() + at, samples.size() * 2);
    return samples;
}

// ---- Measurements -----------------------------------------------------------------

Span FindSound(const std::vector<int16_t>& stereo, int level, size_t from) {
    Span s;
    const size_t frames = stereo.size() / 2;
    for (size_t i = from; i < frames; ++i) {
        // Only left samples count; first is set once, and last moves with each loud frame.
        if (std::abs(stereo[2 * i]) > level) {
            if (s.first < 0) s.first = static_cast<long>(i);
            s.last = static_cast<long>(i);
        }
    }
    return s;
}

size_t LongestQuietRun(const std::vector<int16_t>& stereo, long first, long last, int level) {
    size_t longest = 0, run = 0;
    // first is clamped to 0 and last to the recording's end.
    for (long i = std::max(0L, first); i <= last && static_cast<size_t>(i) < stereo.size() / 2; ++i) {
        run = std::abs(stereo[2 * static_cast<size_t>(i)]) <= level ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

double ZeroCrossingHz(const std::vector<int16_t>& stereo, long first, long last, uint32_t rate) {
    if (first < 0 || last <= first) return 0;
    long crossings = 0;
    // Zero samples are skipped, so a crossing that touches zero counts once.
    bool negative = stereo[2 * static_cast<size_t>(first)] < 0;
    for (long i = first + 1; i <= last; ++i) {
        const int16_t s = stereo[2 * static_cast<size_t>(i)];
        if (s == 0) continue;
        if ((s < 0) != negative) {
            ++crossings;
            negative = s < 0;
        }
    }
    // Two sign changes per cycle: about 2000 crossings across 44100 frames at 44100 Hz give 1000
    // Hz.
    return crossings / 2.0 / (static_cast<double>(last - first) / rate);
}

long FindExactly(const std::vector<int16_t>& recording, const std::vector<int16_t>& signal, size_t probe,
                 size_t from) {
    // The signal's first frames are near zero: match from its first loud one.
    size_t lead = 0;
    while (lead < signal.size() / 2 && std::abs(signal[2 * lead]) < 1000) ++lead;
    // n counts samples. An all-quiet signal gives n = 0, which matches at once and returns `from`.
    const size_t n = std::min(probe, signal.size() / 2 - lead) * 2;
    const size_t frames = recording.size() / 2;
    // The search starts `lead` frames in, so the returned start is never before `from`.
    for (size_t i = from + lead; i + n / 2 <= frames; ++i) {
        if (std::equal(signal.begin() + static_cast<long>(2 * lead), signal.begin() + static_cast<long>(2 * lead + n),
                       recording.begin() + static_cast<long>(2 * i)))
            return static_cast<long>(i - lead);
    }
    return -1;
}

int MaxDifferenceAt(const std::vector<int16_t>& recording, long at, const std::vector<int16_t>& signal) {
    int most = 0;
    for (size_t i = 0; i < signal.size(); ++i) {
        const size_t r = static_cast<size_t>(at) * 2 + i;
        // Frames past the end of the recording count as 0.
        const int got = r < recording.size() ? recording[r] : 0;
        most = std::max(most, std::abs(got - signal[i]));
    }
    return most;
}

}  // namespace miravel::playback_test
