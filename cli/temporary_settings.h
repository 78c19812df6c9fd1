// A settings store of its own in a fresh temporary folder, removed with
// it: the user's settings with the command line's overrides, handed to the
// document without touching the user's file.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "settings/settings_store.h"

namespace miravel::cli {

class TemporarySettings {
public:
    TemporarySettings() = default;
    ~TemporarySettings();
    TemporarySettings(const TemporarySettings&) = delete;
    TemporarySettings& operator=(const TemporarySettings&) = delete;

    // Makes the folder and the store; false when that fails.
    bool Create();
    // Stores `value` under `name` in the "Settings" section.
    bool Put(std::string_view name, int value);
    const SettingsStore* Store() const { return store_.get(); }

private:
    std::string dir_;
    std::unique_ptr<SettingsStore> store_;
};

}  // namespace miravel::cli
