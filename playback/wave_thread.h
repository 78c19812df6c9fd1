// The playback worker: a thread with its own message queue that receives
// the wave-output device's notices (opened, closed, buffer done) and hands
// each finished buffer to its engine (CWavePlayer::BufferDone).  One per
// engine, started with the engine's first play and ended with the engine:
// Quit asks it to stop (its stop token) and joins it.
//
// Priority follows the device: raised while a device is open, so refilling
// keeps ahead of the sound card while the rest of the program is busy, and
// back to normal once it is closed.  Raising needs the right to (root, or an
// RLIMIT_NICE allowance); without it the worker simply stays at normal
// priority.  It never goes below normal, because an unprivileged thread
// could not come back up.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stop_token>
#include <thread>

#include "playback/wave_output.h"

namespace miravel {

class CWavePlayer;

class CWaveThread : public WaveNotify {
public:
    CWaveThread() = default;
    ~CWaveThread() override;
    CWaveThread(const CWaveThread&) = delete;
    CWaveThread& operator=(const CWaveThread&) = delete;

    // Starts the thread for `owner`; does nothing when it runs already.
    void StartWorker(CWavePlayer* owner);
    bool Running() const { return thread_.joinable(); }
    bool IsWorkerThread() const { return std::this_thread::get_id() == thread_.get_id(); }

    // Queues a notice for the worker.  Thread-safe, never blocks for long.
    void PostWaveNotice(WaveNotice notice, WaveHeader* header) override;

    // From here on no notice is handled: waits until the one being handled
    // (if any) is finished.  Notices keep being queued.
    void Suspend();
    // Takes the buffers of every queued Done notice out of the queue (after
    // Suspend, so that a teardown can free them).
    std::deque<WaveHeader*> TakeQueuedBuffers();
    // Ends the thread and waits for it.  On the worker itself (a notice
    // whose handling ends the engine) it only asks the thread to end after
    // that notice; the destructor, on another thread, joins it.
    void Quit();

private:
    struct Message {
        WaveNotice notice;
        WaveHeader* header;
    };

    void Run(std::stop_token stop);
    void SetNice(int nice);

    CWavePlayer* owner_ = nullptr;
    std::mutex mutex_;
    std::condition_variable_any wake_;  // also woken by a stop request
    std::deque<Message> queue_;
    bool suspended_ = false;
    bool handling_ = false;
    int tid_ = 0;  // the worker's kernel thread id, for its priority
    bool raised_ = false;
    std::jthread thread_;  // last: ended before what it uses goes
};

}  // namespace miravel
