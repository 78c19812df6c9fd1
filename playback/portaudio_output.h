// Real sound: the wave-output device on PortAudio.
//
// A PortAudioOutput holds one reference to PortAudio (Pa_Initialize in its
// constructor, Pa_Terminate in its destructor) and lists the output devices
// PortAudio found then, in PortAudio's order except that the host's default
// output device comes last: with no device configured the engine tries the
// highest number first, so it gets the default.  Each open device holds a
// reference of its own, so it may outlive the PortAudioOutput that opened it.
// PortAudio itself is loaded at run time (portaudio_library.h) when the
// first PortAudioOutput is made; where it cannot be loaded, there are no
// output devices and every Open fails with a text saying why.
//
// An open device (PortAudioDevice) runs one PortAudio callback stream, 16-bit
// stereo at the rate asked for, from Open to Close, with a suggested latency
// of at least 0.1 s (the device's default high latency when that is more):
// shorter latencies gave gaps when the machine was busy.  The callback is
// called for 50 ms at a time: every call wakes threads of the sound system,
// and those wakes are most of the CPU time playing costs.  Through ALSA the
// callback thread asks for real-time priority (granted where the process
// may have it), except on a sound server's device, where the server's
// client thread, at normal priority, carries the samples all the same.
//
// How buffers travel:
//   Write -> queue -> callback -> finished ring -> notifier thread -> Done
// Write puts the header into a lock-free single-producer queue (producers
// take a mutex first, so any thread may Write).  The callback copies PCM out
// of the buffer at the head of the queue and outputs silence when nothing is
// queued or the device is paused; it keeps all its state in one structure
// and never allocates, locks or does I/O.  When it has copied a buffer's
// last sample it puts the buffer, with the time at which that sample leaves
// the DAC (the host's delay from the call, on the monotonic clock), into a
// second lock-free ring and posts a semaphore.  The notifier thread waits on
// that semaphore while nothing has been handed over, and otherwise sleeps
// until the oldest buffer's time has passed (up to 30 ms more, so that one
// wake serves two buffers of one frame each), then posts Done for every
// buffer whose time has come.  So Done means "has been played", and closing
// the device after the last Done loses nothing: every sample handed over has
// left the DAC by then, whatever the host does with what it still buffers
// (ALSA drops it even on a stop).
// The notifier never calls into PortAudio: asking ALSA's pulse plugin for
// the stream time takes the lock of the server's client thread.
//
// Reset aborts the stream (so the callback no longer touches any buffer),
// posts Done for every buffer the device still holds, oldest first, on the
// calling thread, and starts the stream again.  Drain waits until every
// buffer written has been played and its Done posted; on a paused device it
// waits for Restart (or for a Reset or Close from another thread).  Should
// the stream stop by itself meanwhile, Drain resets and says so.  Close
// resets when buffers are still held, stops the stream, stops the notifier
// thread, closes the stream and posts Closed.  A stream that stops by itself
// (the sound server went away) keeps the buffers written to it until Reset,
// Drain or Close.
//
// Underruns are counted two ways: PortAudio's paOutputUnderflow flag (the
// host ran dry: the callback came too late), and queue gaps, where the
// callback used up every queued buffer while playing and another buffer was
// written afterwards, so the sound had a hole in it.  Running dry at the end
// of the input is no gap: nothing follows, or the engine drains or resets
// before it goes on (silence after a Drain or a Reset is not counted).
// Silence while paused is never counted.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "playback/wave_output.h"

namespace miravel {

// Results of our own (PortAudio's own errors are negative PaError values).
inline constexpr WaveResult kWaveBadDevice = 1;      // no output device with that number
inline constexpr WaveResult kWaveBadParameter = 2;   // a null header or notify, or a bad length
inline constexpr WaveResult kWaveUnprepared = 3;     // Write of a header that was not prepared
inline constexpr WaveResult kWaveStillQueued = 4;    // the device still holds the buffer
inline constexpr WaveResult kWaveQueueFull = 5;      // more than kMaxQueuedBuffers written
inline constexpr WaveResult kWaveDeviceClosed = 6;   // the device has been closed
inline constexpr WaveResult kWaveStreamStopped = 7;  // the stream stopped by itself
inline constexpr WaveResult kWaveNoMemory = 8;
inline constexpr WaveResult kWaveNoLibrary = 9;      // PortAudio could not be loaded

// Flags a device sets in WaveHeader::flags besides kWaveHeaderPrepared.
inline constexpr uint32_t kWaveHeaderQueued = 0x10;  // written, no Done posted yet
inline constexpr uint32_t kWaveHeaderDone = 0x20;    // Done posted

class PortAudioDevice final : public WaveOutDevice {
public:
    // How many buffers a device holds at most (written, Done not yet posted).
    static constexpr size_t kMaxQueuedBuffers = 4096;

    ~PortAudioDevice() override;
    PortAudioDevice(const PortAudioDevice&) = delete;
    PortAudioDevice& operator=(const PortAudioDevice&) = delete;

    WaveResult Prepare(WaveHeader* header) override;
    WaveResult Write(WaveHeader* header) override;
    WaveResult Unprepare(WaveHeader* header) override;
    WaveResult Pause() override;
    WaveResult Restart() override;
    WaveResult Reset() override;
    WaveResult Drain() override;
    WaveResult Close() override;

    // Underruns so far: both kinds together, and each kind.
    uint64_t Underruns() const;
    uint64_t HostUnderflows() const;
    uint64_t QueueGaps() const;
    // The output latency PortAudio reports for the stream, in seconds.
    double OutputLatency() const;

    struct Impl;

private:
    friend class PortAudioOutput;
    explicit PortAudioDevice(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

class PortAudioLibrary;

class PortAudioOutput final : public WaveOutput {
public:
    // On the process's PortAudio, loaded by the first PortAudioOutput made.
    PortAudioOutput();
    // On `library`, which must outlive this object.  When it could not be
    // loaded, InitResult() is kWaveNoLibrary, there are no devices, and
    // ErrorText says why the library could not be loaded.
    explicit PortAudioOutput(const PortAudioLibrary& library);
    ~PortAudioOutput() override;
    PortAudioOutput(const PortAudioOutput&) = delete;
    PortAudioOutput& operator=(const PortAudioOutput&) = delete;

    unsigned DeviceCount() override;
    bool GetDeviceName(unsigned device, std::string& name) override;
    WaveResult Open(unsigned device, uint32_t sampleRate, WaveNotify* notify,
                    std::unique_ptr<WaveOutDevice>& out) override;
    std::string ErrorText(WaveResult error) override;

    // Pa_Initialize's result (kWaveNoLibrary when PortAudio could not be
    // loaded): 0 when PortAudio is usable.
    WaveResult InitResult() const { return initResult_; }
    // Underruns of every device this object opened, closed ones included.
    uint64_t Underruns() const { return underruns_->load(std::memory_order_relaxed); }

private:
    const PortAudioLibrary& library_;
    WaveResult initResult_;
    std::vector<int> devices_;  // our device numbers -> PortAudio device indexes
    std::shared_ptr<std::atomic<uint64_t>> underruns_;
};

}  // namespace miravel
