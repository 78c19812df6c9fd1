// The arithmetic of a document's progress window while it loads or saves:
// elapsed time, and the remaining time extrapolated from the position
// reached, both as "HH:MM:SS" (hours within a day), refreshed at most once
// per clock second.  What the window looks like is the user interface's;
// each ProgressWindow has an id of its own, so that the user interface can
// show several documents' progress at once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "resources/user_interface.h"

namespace miravel {

class ProgressWindow {
public:
    // `clock` returns whole seconds; the default is the system clock.
    explicit ProgressWindow(UserInterface& ui, std::function<int64_t()> clock = {});

    void Begin(int64_t minimum, int64_t maximum, StringId caption, std::string_view fileName);
    void Update(int64_t position);
    void Hide();

    bool Visible() const { return visible_; }
    ProgressId Id() const { return id_; }
    const std::string& Elapsed() const { return elapsed_; }
    const std::string& Remaining() const { return remaining_; }

    // "HH:MM:SS" of a span in seconds; the hours count within a day.
    static std::string FormatSpan(int64_t seconds);

private:
    int64_t Now() const;

    UserInterface& ui_;
    const ProgressId id_;
    std::function<int64_t()> clock_;
    int64_t minimum_ = 0;
    int64_t maximum_ = 0;
    int64_t start_ = 0;
    int64_t lastUpdate_ = 0;
    bool visible_ = false;
    std::string elapsed_;
    std::string remaining_;
};

}  // namespace miravel
