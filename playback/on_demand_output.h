// Real sound, loaded only when something plays: a wave output that makes
// its PortAudioOutput (which loads and initialises the sound system and
// lists its devices) at the first call, not at start-up.  The window gives
// every document this one output, so opening files never waits for the
// sound system and a machine without one can still edit.
#pragma once

#include <memory>
#include <mutex>

#include "playback/portaudio_output.h"
#include "playback/wave_output.h"

namespace miravel {

class OnDemandPortAudioOutput final : public WaveOutput {
public:
    unsigned DeviceCount() override { return Output().DeviceCount(); }
    bool GetDeviceName(unsigned device, std::string& name) override { return Output().GetDeviceName(device, name); }
    WaveResult Open(unsigned device, uint32_t sampleRate, WaveNotify* notify,
                    std::unique_ptr<WaveOutDevice>& out) override {
        return Output().Open(device, sampleRate, notify, out);
    }
    std::string ErrorText(WaveResult error) override { return Output().ErrorText(error); }
    // Whether the sound system has been loaded yet.
    bool Loaded() const {
        std::lock_guard lock(mutex_);
        return output_ != nullptr;
    }

private:
    PortAudioOutput& Output() {
        std::lock_guard lock(mutex_);
        if (!output_) output_ = std::make_unique<PortAudioOutput>();
        return *output_;
    }

    mutable std::mutex mutex_;
    std::unique_ptr<PortAudioOutput> output_;
};

}  // namespace miravel
