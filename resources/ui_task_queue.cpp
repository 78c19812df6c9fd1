#include "resources/ui_task_queue.h"

namespace miravel {

// Notifies under the lock: once the owning thread has seen the task, this
// call no longer touches the queue, which may then be destroyed.
void UiTaskQueue::Post(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back(std::move(task));
    posted_.notify_all();
}

size_t UiTaskQueue::RunPending() {
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        tasks.swap(tasks_);
    }
    for (auto& task : tasks)
        if (task) task();
    return tasks.size();
}

bool UiTaskQueue::WaitForTask(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return posted_.wait_for(lock, timeout, [this] { return !tasks_.empty(); });
}

}  // namespace miravel
