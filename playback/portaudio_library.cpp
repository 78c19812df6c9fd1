#include "playback/portaudio_library.h"

#include <dlfcn.h>

namespace miravel {
namespace {

// The error of the last failed dl* call, or `fallback` when there is none.
std::string LoaderError(const std::string& fallback) {
    const char* text = dlerror();
    return text && *text ? std::string(text) : fallback;
}

// Looks `name` up in `handle` into `function`; on failure sets `error`
// (once: the first missing function is the one reported).
template <typename Function>
void Resolve(void* handle, const char* soname, const char* name, Function& function, std::string& error) {
    if (!error.empty()) return;
    dlerror();  // a null symbol is told from a missing one by dlerror alone
    void* address = dlsym(handle, name);
    if (!address) {
        error = LoaderError(std::string(soname) + ": no function " + name);
        return;
    }
    function = reinterpret_cast<Function>(address);
}

}  // namespace

const PortAudioLibrary& PortAudioLibrary::Shared() {
    // Initialised once, by the first caller, while any others wait.
    static const PortAudioLibrary library(kSoname);
    return library;
}

PortAudioLibrary::PortAudioLibrary(const char* soname) {
    handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle_) {
        error_ = LoaderError(std::string(soname) + ": cannot be loaded");
        return;
    }
    PortAudioFunctions f;
    Resolve(handle_, soname, "Pa_Initialize", f.Initialize, error_);
    Resolve(handle_, soname, "Pa_Terminate", f.Terminate, error_);
    Resolve(handle_, soname, "Pa_GetErrorText", f.GetErrorText, error_);
    Resolve(handle_, soname, "Pa_GetDeviceCount", f.GetDeviceCount, error_);
    Resolve(handle_, soname, "Pa_GetDefaultOutputDevice", f.GetDefaultOutputDevice, error_);
    Resolve(handle_, soname, "Pa_GetDeviceInfo", f.GetDeviceInfo, error_);
    Resolve(handle_, soname, "Pa_GetHostApiInfo", f.GetHostApiInfo, error_);
    Resolve(handle_, soname, "Pa_OpenStream", f.OpenStream, error_);
    Resolve(handle_, soname, "Pa_StartStream", f.StartStream, error_);
    Resolve(handle_, soname, "Pa_StopStream", f.StopStream, error_);
    Resolve(handle_, soname, "Pa_AbortStream", f.AbortStream, error_);
    Resolve(handle_, soname, "Pa_CloseStream", f.CloseStream, error_);
    Resolve(handle_, soname, "Pa_IsStreamStopped", f.IsStreamStopped, error_);
    Resolve(handle_, soname, "Pa_IsStreamActive", f.IsStreamActive, error_);
    Resolve(handle_, soname, "Pa_GetStreamInfo", f.GetStreamInfo, error_);
    Resolve(handle_, soname, "PaAlsa_EnableRealtimeScheduling", f.AlsaEnableRealtimeScheduling, error_);
    if (!error_.empty()) return;
    functions_ = f;
    loaded_ = true;
}

PortAudioLibrary::~PortAudioLibrary() {
    if (handle_) dlclose(handle_);
}

void* PortAudioLibrary::FindSymbol(const char* name) const {
    // Through the handle: the library was loaded with RTLD_LOCAL, so its
    // symbols and those of the libraries it needs are not global.
    return loaded_ ? dlsym(handle_, name) : nullptr;
}

}  // namespace miravel
