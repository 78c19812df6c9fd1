// The six colours the waveform views paint with, shared by every window of
// the process and kept in the settings store's section "Settings" as
// integers 0x00BBGGRR (red in the low byte).  The window loads them once
// when its main frame is made and stores each one the user chooses; views
// build their brushes from here.  No toolkit.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace miravel {

class SettingsStore;

enum class ColourRole : int {
    StreamBackground = 0,  // above unselected bars; the empty part of the strip
    StreamAmplitude,       // bars of unselected frames
    MarkerBackground,      // above selected bars
    MarkerAmplitude,       // bars of selected frames
    Tonkopf,               // the playhead
    Cutedge,               // bars of frames at a cut edge
};
inline constexpr int kColourRoleCount = 6;

// 0x00BBGGRR, as stored.
using ColourRef = uint32_t;
constexpr ColourRef MakeColourRef(uint8_t r, uint8_t g, uint8_t b) {
    return ColourRef{r} | ColourRef{g} << 8 | ColourRef{b} << 16;
}
constexpr uint8_t RedOf(ColourRef c) { return c & 0xFF; }
constexpr uint8_t GreenOf(ColourRef c) { return (c >> 8) & 0xFF; }
constexpr uint8_t BlueOf(ColourRef c) { return (c >> 16) & 0xFF; }

// The value's name in the settings store.
std::string_view ColourKey(ColourRole role);
ColourRef DefaultColour(ColourRole role);

class ColourSet {
public:
    // The defaults, until Load.
    ColourSet();
    // Reads the six values from `settings`, each falling back to its default
    // when absent, in the order cut edge, selection amplitude, selection
    // background, stream amplitude, stream background, playhead.
    void Load(const SettingsStore& settings);
    ColourRef Get(ColourRole role) const { return colours_[static_cast<int>(role)]; }
    // Sets the colour for this run and writes it to `settings`; false when
    // the write failed (the colour is still used for this run).
    bool Store(SettingsStore& settings, ColourRole role, ColourRef colour);

private:
    std::array<ColourRef, kColourRoleCount> colours_;
};

}  // namespace miravel
