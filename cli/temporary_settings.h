// Settings for one run of the tool: the values the command line gives (and
// the user's settings they override), held in memory by a settings store of
// their own.  They are handed to the document without touching the user's
// file, and need no folder: the tool runs where nothing may be written but
// OUT's folder, and leaves nothing behind when a signal ends it.
#pragma once

#include <string_view>

#include "settings/settings_store.h"

namespace miravel::cli {

class TemporarySettings {
public:
    TemporarySettings() : store_(kSettingsInMemory) {}
    TemporarySettings(const TemporarySettings&) = delete;
    TemporarySettings& operator=(const TemporarySettings&) = delete;

    // Stores `value` under `name` in the "Settings" section.
    void Put(std::string_view name, int value) { store_.WriteProfileInt(kSettingsSection, name, value); }
    const SettingsStore* Store() const { return &store_; }

private:
    SettingsStore store_;
};

}  // namespace miravel::cli
