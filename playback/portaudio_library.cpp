#include "playback/portaudio_library.h"

#include <dlfcn.h>

#include <string>

namespace miravel {
namespace {

// The error of the last failed dl* call, or `fallback` when there is none.
Failure LoaderFailure(const std::string& fallback) {
    const char* text = dlerror();
    return Fail(FailureKind::NotFound, text && *text ? std::string(text) : fallback);
}

// The address of the function `name` in `handle`.
Result<void*> FindFunction(void* handle, const char* soname, const char* name) {
    dlerror();  // a null symbol is told from a missing one by dlerror alone
    void* address = dlsym(handle, name);
    if (!address) return LoaderFailure(std::string(soname) + ": no function " + name);
    return address;
}

// Every function of the table from `handle` (the library `soname`, null
// when it could not be loaded); the first one missing is the one reported.
Result<PortAudioFunctions> FindFunctions(void* handle, const char* soname) {
    if (!handle) return LoaderFailure(std::string(soname) + ": cannot be loaded");
    PortAudioFunctions f;
    Status found;
    const auto find = [&]<typename Function>(const char* name, Function& function) {
        if (!found) return;
        Result<void*> address = FindFunction(handle, soname, name);
        if (address)
            function = reinterpret_cast<Function>(*address);
        else
            found = std::move(address).failure();
    };
    find("Pa_Initialize", f.Initialize);
    find("Pa_Terminate", f.Terminate);
    find("Pa_GetErrorText", f.GetErrorText);
    find("Pa_GetDeviceCount", f.GetDeviceCount);
    find("Pa_GetDefaultOutputDevice", f.GetDefaultOutputDevice);
    find("Pa_GetDeviceInfo", f.GetDeviceInfo);
    find("Pa_GetHostApiInfo", f.GetHostApiInfo);
    find("Pa_OpenStream", f.OpenStream);
    find("Pa_StartStream", f.StartStream);
    find("Pa_StopStream", f.StopStream);
    find("Pa_AbortStream", f.AbortStream);
    find("Pa_CloseStream", f.CloseStream);
    find("Pa_IsStreamStopped", f.IsStreamStopped);
    find("Pa_IsStreamActive", f.IsStreamActive);
    find("Pa_GetStreamInfo", f.GetStreamInfo);
    find("PaAlsa_EnableRealtimeScheduling", f.AlsaEnableRealtimeScheduling);
    if (!found) return std::move(found).failure();
    return f;
}

}  // namespace

const PortAudioLibrary& PortAudioLibrary::Shared() {
    // Initialised once, by the first caller, while any others wait.
    static const PortAudioLibrary library(kSoname);
    return library;
}

PortAudioLibrary::PortAudioLibrary(const char* soname)
    : handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)), functions_(FindFunctions(handle_, soname)) {}

PortAudioLibrary::~PortAudioLibrary() {
    if (handle_) dlclose(handle_);
}

void* PortAudioLibrary::FindSymbol(const char* name) const {
    // Through the handle: the library was loaded with RTLD_LOCAL, so its
    // symbols and those of the libraries it needs are not global.
    return Loaded() ? dlsym(handle_, name) : nullptr;
}

}  // namespace miravel
