#include "resources/ui_mailbox.h"

#include <utility>

#include "resources/user_interface.h"

namespace miravel {

UiMailbox::UiMailbox(UserInterface& ui) : ui_(ui), slot_(std::make_shared<Slot>()) {}

UiMailbox::~UiMailbox() { Close(); }

void UiMailbox::Post(std::function<void()> task) const {
    std::shared_ptr<Slot> slot;
    {
        const std::lock_guard<std::mutex> hold(slotMutex_);
        slot = slot_;
    }
    // The lock is held for the whole task: closing waits for it, and a task
    // that closes its own slot takes it a second time on the same thread.
    ui_.RunOnUiThread([slot = std::move(slot), task = std::move(task)] {
        const std::lock_guard<std::recursive_mutex> running(slot->running);
        if (slot->open && task) task();
    });
}

void UiMailbox::CloseSlot(Slot& slot) {
    const std::lock_guard<std::recursive_mutex> running(slot.running);
    slot.open = false;
}

void UiMailbox::Close() {
    std::shared_ptr<Slot> slot;
    {
        const std::lock_guard<std::mutex> hold(slotMutex_);
        slot = slot_;
    }
    CloseSlot(*slot);
}

void UiMailbox::DropPosted() {
    std::shared_ptr<Slot> old;
    {
        const std::lock_guard<std::mutex> hold(slotMutex_);
        old = std::exchange(slot_, std::make_shared<Slot>());
    }
    CloseSlot(*old);
}

}  // namespace miravel
