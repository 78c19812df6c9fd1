/*
 * Gives one run a settings store of its own in a fresh folder. Create makes that folder with
 * mkdtemp under TMPDIR, or under /tmp when TMPDIR is unset or empty. Put writes only after Create
 * has succeeded, and destruction removes the folder with everything in it.
 */
#include "cli/temporary_settings.h"

#include <cstdlib>
#include <filesystem>

namespace miravel::cli {

TemporarySettings::~TemporarySettings() {
    // The store is released before its folder is deleted.
    store_.reset();
    if (!dir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
}

bool TemporarySettings::Create() {
    std::string base = "/tmp";
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) base = tmp;
    std::string pattern = base + "/miravel-settings-XXXXXX";
    if (!mkdtemp(pattern.data())) return false;
    dir_ = pattern;
    store_ = std::make_unique<SettingsStore>(dir_ + "/settings.ini");
    return true;
}

bool TemporarySettings::Put(std::string_view name, int value) {
    return store_ && store_->WriteProfileInt(kSettingsSection, name, value);
}

}  // namespace miravel::cli
