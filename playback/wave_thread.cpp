/*
 * Runs the worker thread that handles the notices the wave-output device posts, one at a time and
 * outside the lock: Done hands a buffer back to the owning CWavePlayer's BufferDone, Opened raises
 * this thread's priority and Closed lowers it again. Suspend stops further handling and waits for
 * the notice in hand; TakeQueuedBuffers then empties the queue for freeing before Quit ends the
 * thread.
 */
#include "playback/wave_thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <utility>

#include "playback/wave_player.h"

namespace miravel {

namespace {

constexpr int kRaisedNice = -5;

}  // namespace

CWaveThread::~CWaveThread() { Quit(); }

void CWaveThread::StartWorker(CWavePlayer* owner) {
    // Starts one thread only; a later call while it runs keeps the first owner.
    if (thread_.joinable()) return;
    owner_ = owner;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        suspended_ = false;
    }
    thread_ = std::jthread([this](std::stop_token stop) { Run(std::move(stop)); });
}

void CWaveThread::PostWaveNotice(WaveNotice notice, WaveHeader* header) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back({notice, header});
    }
    wake_.notify_all();
}

void CWaveThread::Suspend() {
    std::unique_lock<std::mutex> lock(mutex_);
    suspended_ = true;
    // On the worker itself this wait could never end, since it is the one handling.
    if (!IsWorkerThread()) wake_.wait(lock, [this] { return !handling_; });
}

std::deque<WaveHeader*> CWaveThread::TakeQueuedBuffers() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::deque<WaveHeader*> buffers;
    // Opened and Closed notices carry no buffer and are dropped.
    for (const Message& m : queue_)
        if (m.notice == WaveNotice::Done && m.header) buffers.push_back(m.header);
    queue_.clear();
    return buffers;
}

void CWaveThread::Quit() {
    if (!thread_.joinable()) return;
    thread_.request_stop();  // wakes the worker's wait
    // A thread cannot join itself; on the worker the stop request ends the loop once the current
    // notice returns.
    if (!IsWorkerThread()) thread_.join();
}

void CWaveThread::SetNice(int nice) {
    // Per-thread on Linux: the kernel thread id addresses the one thread.
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid_), nice) == 0) raised_ = nice < 0;
}

void CWaveThread::Run(std::stop_token stop) {
    tid_ = static_cast<int>(syscall(SYS_gettid));
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // Also returns on a stop request, even with notices still queued.
        wake_.wait(lock, stop, [this] { return !suspended_ && !queue_.empty(); });
        if (stop.stop_requested()) break;
        const Message m = queue_.front();
        queue_.pop_front();
        handling_ = true;
        lock.unlock();
        switch (m.notice) {
            case WaveNotice::Opened:
                SetNice(kRaisedNice);
                break;
            case WaveNotice::Closed:
                if (raised_) SetNice(0);
                break;
            case WaveNotice::Done:
                owner_->BufferDone(m.header);
                break;
        }
        lock.lock();
        handling_ = false;
        // Wakes a Suspend waiting for the notice in hand to finish.
        wake_.notify_all();
    }
}

}  // namespace miravel
