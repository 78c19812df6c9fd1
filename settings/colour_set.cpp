// The waveform colours: their keys, defaults, loading and storing.
#include "settings/colour_set.h"

#include "settings/settings_store.h"

namespace miravel {
namespace {

constexpr std::string_view kSection = "Settings";

struct RoleInfo {
    std::string_view key;
    ColourRef fallback;
};

// Indexed by the integer value of ColourRole, so the rows must stay in the enum's order.
// MakeColourRef packs red into the low byte: (157, 165, 172) gives 0x00ACA59D.
constexpr RoleInfo kRoles[kColourRoleCount] = {
    {"ColorStreamBackground", MakeColourRef(157, 165, 172)},
    {"ColorStreamAmplitude", MakeColourRef(0, 128, 128)},
    {"ColorMarkerBackground", MakeColourRef(192, 192, 192)},
    {"ColorMarkerAmplitude", MakeColourRef(0, 255, 255)},
    {"ColorTonkopf", MakeColourRef(255, 0, 0)},
    {"ColorCutedge", MakeColourRef(255, 255, 255)},
};

}  // namespace

std::string_view ColourKey(ColourRole role) { return kRoles[static_cast<int>(role)].key; }
ColourRef DefaultColour(ColourRole role) { return kRoles[static_cast<int>(role)].fallback; }

ColourSet::ColourSet() {
    // Until Load, every role holds its default, so views can paint before the settings are read.
    for (int i = 0; i < kColourRoleCount; ++i) colours_[i] = kRoles[i].fallback;
}

void ColourSet::Load(const SettingsStore& settings) {
    constexpr ColourRole kOrder[] = {ColourRole::Cutedge,         ColourRole::MarkerAmplitude,
                                     ColourRole::MarkerBackground, ColourRole::StreamAmplitude,
                                     ColourRole::StreamBackground, ColourRole::Tonkopf};
    for (ColourRole role : kOrder) {
        // The default is passed as the fallback, so a missing or unparsable value yields the
        // default colour.
        const int32_t value = settings.GetProfileInt(kSection, ColourKey(role), static_cast<int32_t>(DefaultColour(role)));
        // The top byte is dropped: a stored -1 (0xFFFFFFFF) becomes 0xFFFFFF, white.
        colours_[static_cast<int>(role)] = static_cast<ColourRef>(value) & 0xFFFFFF;
    }
}

bool ColourSet::Store(SettingsStore& settings, ColourRole role, ColourRef colour) {
    // The colour is set in memory before the write, so a failed write still changes this run.
    colours_[static_cast<int>(role)] = colour & 0xFFFFFF;
    return settings.WriteProfileInt(kSection, ColourKey(role), static_cast<int32_t>(colour & 0xFFFFFF));
}

}  // namespace miravel
