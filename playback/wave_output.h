// The wave-output device as playback sees it: a small table of operations
// standing between the engine and the sound system.
//
// A WaveOutput enumerates the output devices and opens one for 16-bit
// stereo PCM at a sampling rate.  The open device (WaveOutDevice) takes
// buffers in order and plays them one after the other; for every buffer it
// has finished playing, and for its own opening and closing, it posts a
// notice to the WaveNotify it was opened with (the engine's worker thread).
// Notices are posted, never handled inside the device: a device never calls
// back into the engine from its own threads.
//
// Implementations: PortAudio (portaudio_output.h) for real sound, and
// VirtualWaveOutput (virtual_wave_output.h), which records the PCM it is
// given and can run in real time, faster, or step by step under a test's
// control.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace miravel {

// The 32-byte header at the start of every output buffer.
struct WaveHeader {
    uint8_t* data = nullptr;  // the PCM data area (the buffer + 32)
    uint32_t length = 0;      // bytes of PCM to play (a multiple of 4)
    uint32_t flags = 0;       // the device's own use (prepared, queued, done)
    void* user = nullptr;     // the owner's use: the buffer's memory block
    uint64_t run = 0;         // the owner's use: the playback run it belongs to
};
static_assert(sizeof(WaveHeader) == 32);

inline constexpr uint32_t kWaveHeaderPrepared = 1;

enum class WaveNotice { Opened, Closed, Done };

// Where a device posts its notices.  Thread-safe; never blocks for long.
class WaveNotify {
public:
    virtual ~WaveNotify() = default;
    // `header` is the finished buffer for Done, null otherwise.
    virtual void PostWaveNotice(WaveNotice notice, WaveHeader* header) = 0;
};

// Results of the device operations: 0 is success, anything else an error
// whose text WaveOutput::ErrorText gives.
using WaveResult = int;
inline constexpr WaveResult kWaveOk = 0;

// One open device.  Every operation may be called from any thread.
class WaveOutDevice {
public:
    virtual ~WaveOutDevice() = default;

    // Readies a header for Write (sets kWaveHeaderPrepared).
    virtual WaveResult Prepare(WaveHeader* header) = 0;
    // Queues a prepared buffer behind those already queued.  The device
    // owns it until it posts Done for it.
    virtual WaveResult Write(WaveHeader* header) = 0;
    // Undoes Prepare once the buffer has come back.
    virtual WaveResult Unprepare(WaveHeader* header) = 0;
    // Stops playing, keeping every queued buffer queued; Restart goes on.
    virtual WaveResult Pause() = 0;
    virtual WaveResult Restart() = 0;
    // Discards everything queued: posts Done at once for every buffer it
    // still holds, in order, before it returns.
    virtual WaveResult Reset() = 0;
    // Blocks until every queued buffer has been played out (and its Done
    // posted).  Used before the device is closed to change the sampling rate.
    virtual WaveResult Drain() = 0;
    // Closes the device once nothing is queued any more (a device with
    // buffers still queued resets first) and posts Closed.  The object is
    // destroyed by its owner afterwards.
    virtual WaveResult Close() = 0;
};

class WaveOutput {
public:
    virtual ~WaveOutput() = default;

    // The number of output devices; they are numbered 0 .. count - 1.
    virtual unsigned DeviceCount() = 0;
    // The device's name; false when its capabilities cannot be read.
    virtual bool GetDeviceName(unsigned device, std::string& name) = 0;
    // Opens `device` for 16-bit stereo PCM at `sampleRate` (block alignment
    // 4 bytes).  On success posts Opened to `notify` and returns kWaveOk with
    // the device in `out`; otherwise returns an error and leaves `out` empty.
    virtual WaveResult Open(unsigned device, uint32_t sampleRate, WaveNotify* notify,
                            std::unique_ptr<WaveOutDevice>& out) = 0;
    // The text of an error code (at most 256 characters).
    virtual std::string ErrorText(WaveResult error) = 0;
};

}  // namespace miravel
