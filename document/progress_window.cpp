#include "document/progress_window.h"

#include <chrono>
#include <cstdio>

#include "resources/user_interface.h"

namespace miravel {

ProgressWindow::ProgressWindow(UserInterface* ui, std::function<int64_t()> clock) : ui_(ui), clock_(std::move(clock)) {
    if (!clock_) {
        clock_ = [] {
            return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        };
    }
}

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
    start_ = lastUpdate_ = clock_();
    elapsed_.clear();
    remaining_.clear();
    visible_ = true;
    if (ui_) ui_->ShowProgress(caption, fileName, minimum, maximum);
}

void ProgressWindow::Update(int64_t position) {
    const int64_t now = clock_();
    if (now == lastUpdate_) return;
    lastUpdate_ = now;
    const int64_t elapsed = now - start_;
    elapsed_ = FormatSpan(elapsed);
    if (position != minimum_) {
        const int64_t remaining = (maximum_ - minimum_) * elapsed / (position - minimum_) - elapsed;
        remaining_ = FormatSpan(remaining);
    }
    if (ui_) ui_->UpdateProgress(position, elapsed_, remaining_);
}

void ProgressWindow::Hide() {
    if (!visible_) return;
    visible_ = false;
    if (ui_) ui_->HideProgress();
}

}  // namespace miravel
