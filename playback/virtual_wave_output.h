// A wave-output device without sound: it records the PCM it is given, in
// the order it plays it, and tells what was asked of it (which devices were
// tried, at which rates it was opened).  Used by tests and benchmarks.
//
// Pace: by default buffers are played as fast as a device thread can take
// them; SetSpeed(1.0) plays in real time, 2.0 twice as fast.  In manual mode
// nothing plays until the test calls PlayBuffers, so that a test decides
// exactly when each buffer comes back.
//
// Several devices of one VirtualWaveOutput may be open at once (two
// documents playing); each open is a session with its own record.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "playback/wave_output.h"

namespace miravel {

class VirtualWaveOutput : public WaveOutput {
public:
    // What one open of a device did.
    struct Session {
        unsigned device = 0;
        uint32_t sampleRate = 0;
        std::vector<int16_t> pcm;              // interleaved stereo, as played
        std::vector<uint32_t> bufferLengths;   // bytes of each buffer played
        size_t discarded = 0;                  // buffers returned by Reset unplayed
        bool closed = false;
    };

    explicit VirtualWaveOutput(unsigned devices = 1);
    ~VirtualWaveOutput() override;

    // --- Behaviour ---
    void SetSpeed(double timesRealTime);  // 0: as fast as possible (the default)
    void SetManual(bool manual);
    // Opening `device` fails with `error` (0 lets it open again).
    void FailOpen(unsigned device, WaveResult error);
    // GetDeviceName reports unreadable capabilities for `device`.
    void HideCaps(unsigned device, bool hidden);
    // Every Write after the next `writes` ones fails (negative: never).
    void FailWritesAfter(long writes);

    // --- WaveOutput ---
    unsigned DeviceCount() override;
    bool GetDeviceName(unsigned device, std::string& name) override;
    WaveResult Open(unsigned device, uint32_t sampleRate, WaveNotify* notify,
                    std::unique_ptr<WaveOutDevice>& out) override;
    std::string ErrorText(WaveResult error) override;

    // --- What happened ---
    std::vector<unsigned> OpenAttempts() const;
    std::vector<Session> Sessions() const;
    // All PCM played, session after session.
    std::vector<int16_t> Played() const;
    size_t BuffersPlayed() const;
    size_t BuffersQueued() const;  // written and not yet returned, over all open devices
    size_t OpenDevices() const;
    // Manual mode: plays up to `n` queued buffers of the open devices now
    // (oldest session first); returns how many it played.
    size_t PlayBuffers(size_t n);
    // Waits until `condition` holds (checked after every change) or the
    // time runs out; returns whether it holds.
    bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) const;

private:
    class Device;
    friend class Device;

    struct Queued {
        WaveHeader* header;
        size_t session;
    };

    void PlayOneLocked(std::unique_lock<std::mutex>& lock, Device* device);
    void Pump(Device* device, const std::stop_token& stop);

    mutable std::mutex mutex_;
    mutable std::condition_variable_any changed_;  // also wakes a device thread asked to stop
    unsigned devices_;
    double speed_ = 0.0;
    bool manual_ = false;
    long writesLeft_ = -1;
    std::vector<WaveResult> failOpen_;
    std::vector<bool> hidden_;
    std::vector<unsigned> attempts_;
    std::vector<Session> sessions_;
    std::vector<Device*> open_;
    size_t played_ = 0;
};

}  // namespace miravel
