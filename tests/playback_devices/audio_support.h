// Helpers of the audio device tests: a WaveNotify that records what it is
// told, output buffers filled with a tone, a recording of the null sink's
// monitor made with parec, and the measurements taken on a recording.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "playback/wave_output.h"
#include "resources/result.h"

namespace miravel::playback_test {

using Clock = std::chrono::steady_clock;

struct Notice {
    WaveNotice notice;
    WaveHeader* header;
    Clock::time_point at;
};

// Collects the notices a device posts, in order.
class NoticeLog : public WaveNotify {
public:
    void PostWaveNotice(WaveNotice notice, WaveHeader* header) override;

    std::vector<Notice> Snapshot() const;
    size_t DoneCount() const;
    // Waits until `count` Done notices have come; false after `timeout`.
    bool WaitForDone(size_t count, std::chrono::milliseconds timeout) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Notice> notices_;
};

// Output buffers, each a WaveHeader and its PCM (16-bit stereo).
class Buffers {
public:
    // `lead` stereo frames of silence, then `frames` of a sine of `hz` at
    // `rate` (amplitude 0.5), in buffers of `perBuffer` frames (the last
    // may be shorter).
    //
    // The silence is there for the recording: when a stream starts, the
    // sound server mixes it into what the sink has rendered ahead already,
    // and the sink's monitor, which has passed that on, misses its first
    // 20 ms.
    static Buffers Tone(size_t lead, size_t frames, double hz, uint32_t rate, size_t perBuffer);

    size_t Count() const { return headers_.size(); }
    WaveHeader* Header(size_t i) { return &headers_[i]; }
    // The tone alone, left and right interleaved.
    const std::vector<int16_t>& Sound() const { return sound_; }
    size_t SoundFrames() const { return sound_.size() / 2; }

private:
    std::vector<int16_t> samples_;  // silence and tone
    std::vector<int16_t> sound_;
    std::vector<WaveHeader> headers_;
};

// Records the sink "nullsink" of the PulseAudio server in the environment
// (PULSE_SERVER) through its monitor with parec, 44100 Hz stereo.
class Recorder {
public:
    explicit Recorder(std::string path);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Starts parec and waits until the file grows (the sink is then
    // running: a sink that was idle stalls a new stream for up to two
    // seconds); the failure says why when it does not.
    Status Start();
    // Ends parec with SIGINT and returns the stereo samples it wrote.
    std::vector<int16_t> Stop();

private:
    std::string path_;
    pid_t pid_ = -1;
};

// ---- Measurements on a stereo recording (frames = sample pairs) ----------------

// The first and last frame whose left sample exceeds `level` in size; both -1
// when none does.
struct Span {
    long first = -1;
    long last = -1;
};
Span FindSound(const std::vector<int16_t>& stereo, int level, size_t from = 0);

// The longest run of frames within [first, last] whose left sample stays
// within `level` of zero.
size_t LongestQuietRun(const std::vector<int16_t>& stereo, long first, long last, int level);

// Frequency from the sign changes of the left channel within [first, last].
double ZeroCrossingHz(const std::vector<int16_t>& stereo, long first, long last, uint32_t rate);

// Where `signal` (stereo) starts in `recording` at frame `from` or later,
// matching its first `probe` loud frames exactly; -1 when it is not found.
long FindExactly(const std::vector<int16_t>& recording, const std::vector<int16_t>& signal, size_t probe = 64,
                 size_t from = 0);

// The largest difference between `signal` and the recording from frame `at`.
int MaxDifferenceAt(const std::vector<int16_t>& recording, long at, const std::vector<int16_t>& signal);

}  // namespace miravel::playback_test
