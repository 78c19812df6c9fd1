/*
 * Records instead of playing: each Open adds a Session and a Device whose jthread runs Pump, which
 * waits until the device is unpaused, not in manual mode and holding a buffer. Pump then sleeps
 * the buffer's play time when a speed is set and hands the buffer to PlayOneLocked, which appends
 * its samples to the session, counts it and posts Done. One mutex guards every device's queue and
 * flags and all recorded state. Changes that a wait depends on notify changed_, which Pump, Drain
 * and WaitFor wait on. Close resets, stops and joins the thread, and only then unlists the device
 * and posts Closed.
 */
#include "playback/virtual_wave_output.h"

#include <algorithm>

namespace miravel {

namespace {

// Error codes of this output; ErrorText has a text of its own only for kBadDevice.
constexpr WaveResult kBadDevice = 2;
constexpr WaveResult kNotPrepared = 34;
constexpr WaveResult kWriteRefused = 35;

}  // namespace

// One open device: its queue, its pause state and the thread that plays it,
// which Close asks to stop (its stop token) and joins.  All its state is
// guarded by the output's mutex.
class VirtualWaveOutput::Device : public WaveOutDevice {
public:
    Device(VirtualWaveOutput* output, size_t session, WaveNotify* notify)
        : output_(output), session_(session), notify_(notify) {
        // The thread starts in the body, after every member it reads is initialized; thread_ is
        // declared last, so it is also destroyed first.
        thread_ = std::jthread([this](std::stop_token stop) { output_->Pump(this, stop); });
    }
    // Destroying a device that is still open closes it; after an earlier Close this returns at
    // once.
    ~Device() override { Close(); }

    // Prepare and Unprepare touch only the header's flags and take no lock.
    WaveResult Prepare(WaveHeader* header) override {
        header->flags |= kWaveHeaderPrepared;
        return kWaveOk;
    }
    WaveResult Write(WaveHeader* header) override {
        std::lock_guard<std::mutex> lock(output_->mutex_);
        if (closing_) return kBadDevice;
        if (!(header->flags & kWaveHeaderPrepared)) return kNotPrepared;
        // writesLeft_ is shared by every device of the output and -1 means no limit; after
        // FailWritesAfter(2) two writes succeed (2 to 1 to 0) and the third is refused.
        if (output_->writesLeft_ == 0) return kWriteRefused;
        if (output_->writesLeft_ > 0) --output_->writesLeft_;
        queue_.push_back(header);
        output_->changed_.notify_all();
        return kWaveOk;
    }
    WaveResult Unprepare(WaveHeader* header) override {
        header->flags &= ~kWaveHeaderPrepared;
        return kWaveOk;
    }
    WaveResult Pause() override {
        std::lock_guard<std::mutex> lock(output_->mutex_);
        paused_ = true;
        output_->changed_.notify_all();
        return kWaveOk;
    }
    WaveResult Restart() override {
        std::lock_guard<std::mutex> lock(output_->mutex_);
        paused_ = false;
        output_->changed_.notify_all();
        return kWaveOk;
    }
    WaveResult Reset() override {
        std::lock_guard<std::mutex> lock(output_->mutex_);
        ResetLocked();
        return kWaveOk;
    }
    WaveResult Drain() override {
        std::unique_lock<std::mutex> lock(output_->mutex_);
        // Returns kWaveOk also when released by Close; a paused device with queued buffers blocks
        // here until Restart, Reset or Close from another thread.
        output_->changed_.wait(lock, [this] { return queue_.empty() || closing_; });
        return kWaveOk;
    }
    WaveResult Close() override {
        {
            std::lock_guard<std::mutex> lock(output_->mutex_);
            // A second Close posts nothing and returns kWaveOk.
            if (closed_) return kWaveOk;
            // Resetting first makes every held buffer come back as Done, counted as discarded,
            // before Closed is posted; closing_ then refuses further writes and releases Drain.
            ResetLocked();
            closing_ = true;
            output_->changed_.notify_all();
        }
        // Joined outside the lock: the thread needs the mutex to notice the stop and return.
        if (thread_.joinable()) {
            thread_.request_stop();  // wakes its waits
            thread_.join();
        }
        std::lock_guard<std::mutex> lock(output_->mutex_);
        auto& open = output_->open_;
        open.erase(std::remove(open.begin(), open.end(), this), open.end());
        output_->sessions_[session_].closed = true;
        closed_ = true;
        notify_->PostWaveNotice(WaveNotice::Closed, nullptr);
        output_->changed_.notify_all();
        return kWaveOk;
    }

private:
    friend class VirtualWaveOutput;

    // Returns every queued buffer unplayed, oldest first.
    void ResetLocked() {
        while (!queue_.empty()) {
            WaveHeader* h = queue_.front();
            queue_.pop_front();
            ++output_->sessions_[session_].discarded;
            notify_->PostWaveNotice(WaveNotice::Done, h);
        }
        output_->changed_.notify_all();
    }

    VirtualWaveOutput* output_;
    size_t session_;
    WaveNotify* notify_;
    std::deque<WaveHeader*> queue_;
    bool paused_ = false;
    bool closing_ = false;
    bool closed_ = false;
    std::jthread thread_;  // last: ended before what it uses goes
};

VirtualWaveOutput::VirtualWaveOutput(unsigned devices)
    : devices_(devices), failOpen_(devices, kWaveOk), hidden_(devices, false) {}

VirtualWaveOutput::~VirtualWaveOutput() = default;

void VirtualWaveOutput::SetSpeed(double timesRealTime) {
    std::lock_guard<std::mutex> lock(mutex_);
    speed_ = timesRealTime;
    changed_.notify_all();
}

void VirtualWaveOutput::SetManual(bool manual) {
    std::lock_guard<std::mutex> lock(mutex_);
    manual_ = manual;
    changed_.notify_all();
}

void VirtualWaveOutput::FailOpen(unsigned device, WaveResult error) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Device numbers out of range are ignored.
    if (device < devices_) failOpen_[device] = error;
}

void VirtualWaveOutput::HideCaps(unsigned device, bool hidden) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (device < devices_) hidden_[device] = hidden;
}

void VirtualWaveOutput::FailWritesAfter(long writes) {
    std::lock_guard<std::mutex> lock(mutex_);
    writesLeft_ = writes;
}

unsigned VirtualWaveOutput::DeviceCount() { return devices_; }

bool VirtualWaveOutput::GetDeviceName(unsigned device, std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A hidden device still counts in DeviceCount and can still be opened.
    if (device >= devices_ || hidden_[device]) return false;
    name = "Virtual device " + std::to_string(device);
    return true;
}

WaveResult VirtualWaveOutput::Open(unsigned device, uint32_t sampleRate, WaveNotify* notify,
                                   std::unique_ptr<WaveOutDevice>& out) {
    size_t session;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Every attempt is recorded, failed ones included, before any check.
        attempts_.push_back(device);
        if (device >= devices_) return kBadDevice;
        if (failOpen_[device] != kWaveOk) return failOpen_[device];
        if (sampleRate == 0 || !notify) return kBadDevice;
        // A session is its index in sessions_; sessions are never removed, so the index stays
        // valid as the vector grows.
        session = sessions_.size();
        sessions_.push_back(Session{device, sampleRate, {}, {}, 0, false});
    }
    auto d = std::make_unique<Device>(this, session, notify);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_.push_back(d.get());
    }
    // Opened is posted only after the device is listed in open_.
    notify->PostWaveNotice(WaveNotice::Opened, nullptr);
    out = std::move(d);
    return kWaveOk;
}

std::string VirtualWaveOutput::ErrorText(WaveResult error) {
    if (error == kBadDevice) return "The virtual device does not exist.";
    return "Virtual device error " + std::to_string(error) + ".";
}

void VirtualWaveOutput::PlayOneLocked(std::unique_lock<std::mutex>&, Device* device) {
    WaveHeader* h = device->queue_.front();
    device->queue_.pop_front();
    Session& s = sessions_[device->session_];
    // The PCM is read as 16-bit samples: a 4096-byte buffer adds 2048 samples, 1024 stereo frames.
    const auto* samples = reinterpret_cast<const int16_t*>(h->data);
    s.pcm.insert(s.pcm.end(), samples, samples + h->length / 2);
    s.bufferLengths.push_back(h->length);
    ++played_;
    device->notify_->PostWaveNotice(WaveNotice::Done, h);
    changed_.notify_all();
}

// The device thread: plays the buffer at the head of the queue, in real
// time (scaled by the speed) or at once, until it is asked to stop.
void VirtualWaveOutput::Pump(Device* device, const std::stop_token& stop) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // The stop token also ends this wait; the check below tells a stop from a playable buffer.
        changed_.wait(lock, stop, [&] { return !manual_ && !device->paused_ && !device->queue_.empty(); });
        if (stop.stop_requested()) return;
        if (speed_ > 0.0) {
            WaveHeader* head = device->queue_.front();
            // Bytes / 4 gives frames: 17640 bytes at 44100 Hz is 4410 frames, 0.1 s at speed 1.0
            // and 0.05 s at 2.0.
            const double seconds =
                head->length / 4.0 / sessions_[device->session_].sampleRate / speed_;
            const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
            // Ends early when the head buffer is taken away (Reset or Close) or the stop is
            // requested; otherwise it runs to the deadline.
            changed_.wait_until(lock, stop, until,
                                [&] { return device->queue_.empty() || device->queue_.front() != head; });
            // Paused, reset or stopped meanwhile: look again.
            if (stop.stop_requested() || device->paused_ || manual_ || device->queue_.empty() ||
                device->queue_.front() != head)
                continue;
        }
        // With speed 0 a buffer is played as soon as the wait above lets it through.
        PlayOneLocked(lock, device);
    }
}

std::vector<unsigned> VirtualWaveOutput::OpenAttempts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return attempts_;
}

std::vector<VirtualWaveOutput::Session> VirtualWaveOutput::Sessions() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sessions_;
}

std::vector<int16_t> VirtualWaveOutput::Played() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<int16_t> all;
    // Sessions are concatenated in the order they were opened.
    for (const Session& s : sessions_) all.insert(all.end(), s.pcm.begin(), s.pcm.end());
    return all;
}

size_t VirtualWaveOutput::BuffersPlayed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return played_;
}

size_t VirtualWaveOutput::BuffersQueued() const {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    for (const Device* d : open_) n += d->queue_.size();
    return n;
}

size_t VirtualWaveOutput::OpenDevices() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return open_.size();
}

size_t VirtualWaveOutput::PlayBuffers(size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    size_t done = 0;
    for (Device* d : open_) {
        // n is a total over all devices, taken from each in open_ order; paused devices are
        // skipped, and manual mode is not checked, so this plays in any mode.
        while (done < n && !d->paused_ && !d->queue_.empty()) {
            PlayOneLocked(lock, d);
            ++done;
        }
    }
    return done;
}

bool VirtualWaveOutput::WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) const {
    const auto until = std::chrono::steady_clock::now() + timeout;
    // The condition is checked without the mutex held, so it may call the locked accessors such as
    // BuffersPlayed.
    while (!condition()) {
        std::unique_lock<std::mutex> lock(mutex_);
        // Wakes at least every 5 ms to check again, so changes that notify nothing are seen too;
        // at the deadline the result is one last check.
        if (changed_.wait_until(lock, std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(5))) ==
                std::cv_status::timeout &&
            std::chrono::steady_clock::now() >= until) {
            lock.unlock();
            return condition();
        }
    }
    return true;
}

}  // namespace miravel
