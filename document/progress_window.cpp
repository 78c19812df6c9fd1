#include "document/progress_window.h"

#include <time.h>

#include <atomic>
#include <cstdio>

#include "resources/user_interface.h"

namespace miravel {

namespace {

// Whole seconds of the wall clock.  Update runs once per frame of a load or
// save, so the clock must cost next to nothing: the coarse clock is a read
// of a value the kernel keeps current, never a call into the kernel.
int64_t SystemSeconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now.tv_sec;
}

ProgressId NextProgressId() {
    static std::atomic<ProgressId> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

ProgressWindow::ProgressWindow(UserInterface& ui, std::function<int64_t()> clock)
    : ui_(ui), id_(NextProgressId()), clock_(std::move(clock)) {}

int64_t ProgressWindow::Now() const { return clock_ ? clock_() : SystemSeconds(); }

std::string ProgressWindow::FormatSpan(int64_t seconds) {
    if (seconds < 0) seconds = 0;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", static_cast<int>(seconds / 3600 % 24),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return buf;
}

void ProgressWindow::Begin(int64_t minimum, int64_t maximum, StringId caption, std::string_view fileName) {
    minimum_ = minimum;
    maximum_ = maximum;
    start_ = lastUpdate_ = Now();
    elapsed_.clear();
    remaining_.clear();
    visible_ = true;
    ui_.ShowProgress(id_, caption, fileName, minimum, maximum);
}

void ProgressWindow::Update(int64_t position) {
    const int64_t now = Now();
    if (now == lastUpdate_) return;
    lastUpdate_ = now;
    const int64_t elapsed = now - start_;
    elapsed_ = FormatSpan(elapsed);
    if (position != minimum_) {
        const int64_t remaining = (maximum_ - minimum_) * elapsed / (position - minimum_) - elapsed;
        remaining_ = FormatSpan(remaining);
    }
    ui_.UpdateProgress(id_, position, elapsed_, remaining_);
}

void ProgressWindow::Hide() {
    if (!visible_) return;
    visible_ = false;
    ui_.HideProgress(id_);
}

}  // namespace miravel
