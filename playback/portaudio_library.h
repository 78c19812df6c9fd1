// PortAudio, loaded at run time when real sound is first asked for.
//
// Programs that never play (scanning, cutting, saving) should not pay for
// the sound system at start-up: linking PortAudio makes the dynamic loader
// map and relocate PortAudio, ALSA, JACK and what they need before main
// runs, a third of the time `miravel scan` takes on a short file.  So
// nothing links PortAudio; the wave-output device asks for
// PortAudioLibrary::Shared(), which loads the library by its soname the
// first time any thread asks (once for the process) and looks up every
// PortAudio function the device calls into one table of function pointers.
// PortAudio's headers still give the types and constants at compile time.
//
// Loading fails when the library is not installed or lacks one of the
// functions; the library then hands out, instead of the table, a failure
// that says why in one line (the loader's own text, naming the file or the
// function), and the device has no output devices to offer.
//
// A PortAudioLibrary closes its handle when it is destroyed, but the code
// stays mapped (RTLD_NODELETE) until the process ends: PortAudio's and
// ALSA's threads and exit handlers may still run after the shared object
// has been destroyed at exit, and the leak checker of the sanitizer builds
// names ALSA's remaining allocations by the library they came from.
#pragma once

#include <pa_linux_alsa.h>
#include <portaudio.h>

#include "resources/result.h"

namespace miravel {

// The PortAudio functions the wave-output device calls, each with the
// signature PortAudio's header declares for it.
struct PortAudioFunctions {
    decltype(&Pa_Initialize) Initialize = nullptr;
    decltype(&Pa_Terminate) Terminate = nullptr;
    decltype(&Pa_GetErrorText) GetErrorText = nullptr;
    decltype(&Pa_GetDeviceCount) GetDeviceCount = nullptr;
    decltype(&Pa_GetDefaultOutputDevice) GetDefaultOutputDevice = nullptr;
    decltype(&Pa_GetDeviceInfo) GetDeviceInfo = nullptr;
    decltype(&Pa_GetHostApiInfo) GetHostApiInfo = nullptr;
    decltype(&Pa_OpenStream) OpenStream = nullptr;
    decltype(&Pa_StartStream) StartStream = nullptr;
    decltype(&Pa_StopStream) StopStream = nullptr;
    decltype(&Pa_AbortStream) AbortStream = nullptr;
    decltype(&Pa_CloseStream) CloseStream = nullptr;
    decltype(&Pa_IsStreamStopped) IsStreamStopped = nullptr;
    decltype(&Pa_IsStreamActive) IsStreamActive = nullptr;
    decltype(&Pa_GetStreamInfo) GetStreamInfo = nullptr;
    decltype(&PaAlsa_EnableRealtimeScheduling) AlsaEnableRealtimeScheduling = nullptr;
};

class PortAudioLibrary {
public:
    // PortAudio's soname: the major version whose interface the table has.
    static constexpr const char* kSoname = "libportaudio.so.2";

    // The process's PortAudio, loaded from kSoname on the first call (any
    // thread; later calls wait for the first and get the same object).
    static const PortAudioLibrary& Shared();

    // Loads the shared library `soname` and looks up every function of the
    // table in it.
    explicit PortAudioLibrary(const char* soname);
    ~PortAudioLibrary();
    PortAudioLibrary(const PortAudioLibrary&) = delete;
    PortAudioLibrary& operator=(const PortAudioLibrary&) = delete;

    // The table, or why loading failed: a failure of kind NotFound whose
    // reason is one line.
    const Result<PortAudioFunctions>& Functions() const { return functions_; }
    // True when the library was loaded and every function found.
    bool Loaded() const { return functions_.ok(); }

    // A symbol of the library or of a library it brought in (ALSA, JACK),
    // or null when there is none (or the library is not loaded).
    void* FindSymbol(const char* name) const;

private:
    void* handle_ = nullptr;
    Result<PortAudioFunctions> functions_;  // after the handle it is looked up in
};

}  // namespace miravel
