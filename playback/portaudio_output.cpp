#include "playback/portaudio_output.h"

#include <pthread.h>
#include <semaphore.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <stop_token>
#include <string_view>
#include <thread>

#include "playback/portaudio_library.h"

namespace miravel {
namespace {

// ---- PortAudio's reference count ---------------------------------------------

// Pa_Initialize and Pa_Terminate are not thread-safe; PortAudio counts the
// calls itself.
std::mutex& LibraryMutex() {
    static std::mutex m;
    return m;
}

// ALSA reports every configuration it cannot open (80 to 110 lines when
// PortAudio looks for devices) on stderr, and JACK's client library that no
// JACK server runs.  Their handlers are replaced by ones that say nothing.
// Both libraries come in with PortAudio, so their functions are looked up
// through it; one that is missing is left alone.
void QuietAlsaHandler(const char*, int, const char*, int, const char*, ...) {}
void QuietJackHandler(const char*) {}

void SilenceLibraries(const PortAudioLibrary& library) {
    using AlsaHandler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetAlsaHandler = int (*)(AlsaHandler);
    using JackHandler = void (*)(const char*);
    using SetJackHandler = void (*)(JackHandler);
    if (void* f = library.FindSymbol("snd_lib_error_set_handler"))
        reinterpret_cast<SetAlsaHandler>(f)(&QuietAlsaHandler);
    for (const char* name : {"jack_set_error_function", "jack_set_info_function"})
        if (void* f = library.FindSymbol(name)) reinterpret_cast<SetJackHandler>(f)(&QuietJackHandler);
}

// Takes a reference to PortAudio: paNoError, PortAudio's error, or
// kWaveNoLibrary when the library could not be loaded.
PaError InitializeLibrary(const PortAudioLibrary& library) {
    if (!library.Loaded()) return kWaveNoLibrary;
    std::lock_guard lock(LibraryMutex());
    static std::once_flag quiet;
    std::call_once(quiet, [&library] { SilenceLibraries(library); });
    return library.Functions()->Initialize();
}

void TerminateLibrary(const PortAudioFunctions& pa) {
    std::lock_guard lock(LibraryMutex());
    pa.Terminate();
}

double MonotonicSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

uint32_t LoadFlags(WaveHeader* h) { return std::atomic_ref<uint32_t>(h->flags).load(std::memory_order_acquire); }
void SetFlags(WaveHeader* h, uint32_t set, uint32_t clear) {
    std::atomic_ref<uint32_t> flags(h->flags);
    uint32_t old = flags.load(std::memory_order_relaxed);
    while (!flags.compare_exchange_weak(old, (old & ~clear) | set, std::memory_order_acq_rel)) {
    }
}

// ---- A lock-free ring for one producer and one consumer ------------------------

// Fixed capacity, allocated at construction; Push and Pop never allocate.
template <typename T>
class SpscRing {
public:
    explicit SpscRing(size_t capacity) : slots_(capacity + 1) {}

    bool Push(const T& value) {
        const size_t tail = tail_.load(std::memory_order_relaxed);
        const size_t next = Next(tail);
        if (next == head_.load(std::memory_order_acquire)) return false;
        slots_[tail] = value;
        tail_.store(next, std::memory_order_release);
        return true;
    }
    bool Front(T& value) const {
        const size_t head = head_.load(std::memory_order_relaxed);
        if (head == tail_.load(std::memory_order_acquire)) return false;
        value = slots_[head];
        return true;
    }
    void Pop() { head_.store(Next(head_.load(std::memory_order_relaxed)), std::memory_order_release); }

private:
    size_t Next(size_t i) const { return i + 1 == slots_.size() ? 0 : i + 1; }

    std::vector<T> slots_;
    alignas(64) std::atomic<size_t> head_{0};
    alignas(64) std::atomic<size_t> tail_{0};
};

// A buffer whose last sample has been handed to PortAudio.
struct Finished {
    WaveHeader* header = nullptr;
    double due = 0;  // when its last sample has left the DAC, on the monotonic clock
};

// How late a Done may come after its buffer's time.  The notifier sleeps
// until the oldest buffer is due plus this and then posts every buffer due
// by then: with buffers of one MPEG frame (24 to 26 ms) each wake posts two,
// which halves the wakes of the notifier and of the thread it posts to.
// The engine keeps about 0.37 s queued, so 30 ms late leaves it room.
constexpr double kDoneSlack = 0.030;

// ---- What the callback works with -------------------------------------------

struct CallbackState {
    explicit CallbackState(size_t capacity) : queued(capacity), finished(capacity) {}

    SpscRing<WaveHeader*> queued;  // Write -> callback (Reset consumes while the stream is stopped)
    SpscRing<Finished> finished;   // callback -> notifier thread (and Reset)
    sem_t wake{};                  // posted after every push to `finished`
    double sampleRate = 0;
    double latency = 0;  // the stream's output latency, for hosts that give no DAC time

    // The callback's own (Reset changes them only while the stream is stopped).
    WaveHeader* current = nullptr;  // buffer being copied
    uint32_t offset = 0;            // bytes of it copied
    bool playing = false;           // a buffer was taken since the queue last ran dry
    bool dry = false;               // the queue ran dry while playing
    uint64_t dryEpoch = 0;          // `quietEpoch` when it ran dry

    bool named = false;             // the callback's thread has been named (a new thread at every start)
    std::atomic<bool> paused{false};
    // Changed by Drain and Reset: running dry before a change is no gap.
    std::atomic<uint64_t> quietEpoch{0};
    std::atomic<uint64_t> hostUnderflows{0};
    std::atomic<uint64_t> queueGaps{0};
    std::atomic<uint64_t>* total = nullptr;  // the PortAudioOutput's count
};

void CountUnderrun(CallbackState& s, std::atomic<uint64_t>& counter) {
    counter.fetch_add(1, std::memory_order_relaxed);
    s.total->fetch_add(1, std::memory_order_relaxed);
}

int StreamCallback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* time,
                   PaStreamCallbackFlags status, void* user) {
    CallbackState& s = *static_cast<CallbackState*>(user);
    if (!s.named) {
        // Once per stream start (PortAudio starts a new thread each time),
        // so that per-thread CPU figures and profiles can tell it apart.
        pthread_setname_np(pthread_self(), "pa-callback");
        s.named = true;
    }
    auto* out = static_cast<uint8_t*>(output);
    const size_t want = static_cast<size_t>(frames) * 4;
    if (status & paOutputUnderflow) CountUnderrun(s, s.hostUnderflows);
    if (s.paused.load(std::memory_order_acquire)) {
        std::memset(out, 0, want);
        return paContinue;
    }

    // When the first sample of this call leaves the DAC, on the monotonic
    // clock: the host's delay (its DAC time less its current time) from now.
    const double now = time->currentTime;
    const double dac = time->outputBufferDacTime;
    const double monoDac = MonotonicSeconds() + (now > 0 && dac > 0 ? dac - now : s.latency);

    size_t done = 0;
    while (done < want) {
        if (!s.current) {
            WaveHeader* next = nullptr;
            if (!s.queued.Front(next)) break;
            s.queued.Pop();
            if (s.dry && s.quietEpoch.load(std::memory_order_acquire) == s.dryEpoch) CountUnderrun(s, s.queueGaps);
            s.dry = false;
            s.playing = true;
            s.current = next;
            s.offset = 0;
        }
        const size_t n = std::min(want - done, static_cast<size_t>(s.current->length - s.offset));
        std::memcpy(out + done, s.current->data + s.offset, n);
        done += n;
        s.offset += static_cast<uint32_t>(n);
        if (s.offset >= s.current->length) {
            const double after = static_cast<double>(done / 4) / s.sampleRate;
            // Cannot fail: the device holds at most as many buffers as the
            // ring has room for.
            s.finished.Push(Finished{s.current, monoDac + after});
            sem_post(&s.wake);
            s.current = nullptr;
        }
    }
    if (done < want) {
        std::memset(out + done, 0, want - done);
        if (s.playing) {
            s.playing = false;
            s.dry = true;
            s.dryEpoch = s.quietEpoch.load(std::memory_order_acquire);
        }
    }
    return paContinue;
}

// Frames per callback, which through ALSA is also the period: 50 ms.  Each
// period wakes the callback's thread once and, through ALSA's pulse plugin,
// the sound server's client thread twice (the server asks for a period, the
// samples go out), and those wakes are most of what playing costs the
// process.  Periods of 25 ms (what PortAudio picks for 0.1 s by itself)
// cost half as much again.  Longer periods make the device hold more
// ahead, and that comes out of the engine's queue of about 0.37 s: with
// 50 ms periods the last sample a callback writes leaves the DAC about
// 0.2 s later (a pulse server holds the suggested latency and then some).
unsigned long PeriodFrames(uint32_t sampleRate) { return std::max<unsigned long>(64, sampleRate / 20); }

// True for ALSA's PulseAudio device ("pulse") and for ALSA's "default" while
// that one is listed: ALSA leads "default" to the pulse plugin when a server
// answers, and PortAudio lists "pulse" only when it could open it.
bool ThroughSoundServer(const PortAudioFunctions& pa, const char* name) {
    if (!name) return false;
    const std::string_view device(name);
    if (device == "pulse") return true;
    if (device != "default") return false;
    for (PaDeviceIndex i = 0; i < pa.GetDeviceCount(); ++i) {
        const PaDeviceInfo* info = pa.GetDeviceInfo(i);
        if (info && info->name && std::string_view(info->name) == "pulse") return true;
    }
    return false;
}

}  // namespace

// ---- The open device ------------------------------------------------------------

struct PortAudioDevice::Impl {
    Impl(const PortAudioFunctions& functions, std::shared_ptr<std::atomic<uint64_t>> count)
        : pa(functions), cb(kMaxQueuedBuffers), total(std::move(count)) {
        cb.total = total.get();
    }

    bool Start(WaveNotify* n, PaStream* s, double rate, double latency);
    // Posts Done for `h` and forgets it.  Called with notifyMutex held.
    void Complete(WaveHeader* h);
    // Stops the stream and posts Done for everything held, oldest first.
    // Called with both mutexes held.
    PaError Discard();
    void NotifierLoop(const std::stop_token& stop);
    // Asks the notifier to stop (its stop token) and joins it.
    void StopNotifier();

    const PortAudioFunctions pa;  // a copy: the functions stay mapped until the process ends
    CallbackState cb;
    std::shared_ptr<std::atomic<uint64_t>> total;
    PaStream* stream = nullptr;
    WaveNotify* notify = nullptr;
    bool semReady = false;
    bool libraryHeld = false;

    std::mutex writeMutex;   // producers of cb.queued; taken before notifyMutex
    std::mutex notifyMutex;  // posting notices, consuming cb.finished
    std::condition_variable idle;  // `held` fell (with notifyMutex)
    std::atomic<size_t> held{0};   // written, Done not yet posted
    bool closed = false;           // with writeMutex
    // Ends the notifier's wait for a buffer's time (with notifyMutex); a
    // stop request too, through the notifier's stop callback.
    std::condition_variable notifierWake;
    std::jthread notifier;  // last: ended before what it uses goes
};

bool PortAudioDevice::Impl::Start(WaveNotify* n, PaStream* s, double rate, double latency) {
    notify = n;
    stream = s;
    cb.sampleRate = rate;
    cb.latency = latency;
    try {
        notifier = std::jthread([this](std::stop_token stop) {
            pthread_setname_np(pthread_self(), "pa-notifier");
            NotifierLoop(stop);
        });
    } catch (...) {
        return false;
    }
    return true;
}

void PortAudioDevice::Impl::Complete(WaveHeader* h) {
    SetFlags(h, kWaveHeaderDone, kWaveHeaderQueued);
    notify->PostWaveNotice(WaveNotice::Done, h);
    held.fetch_sub(1, std::memory_order_acq_rel);
    idle.notify_all();
}

PaError PortAudioDevice::Impl::Discard() {
    PaError result = paNoError;
    if (pa.IsStreamStopped(stream) == 0) result = pa.AbortStream(stream);
    // The callback has ended: its state is ours until the stream starts.
    Finished f;
    while (cb.finished.Front(f)) {
        cb.finished.Pop();
        Complete(f.header);
    }
    if (cb.current) {
        Complete(cb.current);
        cb.current = nullptr;
        cb.offset = 0;
    }
    WaveHeader* h = nullptr;
    while (cb.queued.Front(h)) {
        cb.queued.Pop();
        Complete(h);
    }
    cb.playing = false;
    cb.dry = false;
    cb.named = false;
    cb.quietEpoch.fetch_add(1, std::memory_order_acq_rel);
    // The notifier may be waiting for the time of a buffer completed here;
    // buffers played after a restart can be due sooner.
    notifierWake.notify_all();
    return result;
}

void PortAudioDevice::Impl::NotifierLoop(const std::stop_token& stop) {
    // A stop request ends either wait: the one for a buffer's time (woken
    // under notifyMutex, so the wake cannot fall between the look at the
    // token and the wait) and the one for the callback's post.
    const std::stop_callback wake(stop, [this] {
        {
            std::lock_guard lock(notifyMutex);
            notifierWake.notify_all();
        }
        sem_post(&cb.wake);
    });
    std::unique_lock lock(notifyMutex);
    for (;;) {
        if (stop.stop_requested()) return;
        // Posts that came while waiting for a time are spent here: the ring
        // is looked at below.  A post after this keeps its count, so nothing
        // pushed from here on goes unnoticed.
        while (sem_trywait(&cb.wake) == 0) {
        }
        const double now = MonotonicSeconds();
        Finished f;
        bool waiting = false;
        while (cb.finished.Front(f)) {
            if (f.due > now) {
                waiting = true;
                break;
            }
            cb.finished.Pop();
            Complete(f.header);
        }
        if (waiting) {
            // Until the oldest buffer is due (and kDoneSlack more).  The
            // callback's posts do not end this wait: what it pushes is due
            // later.  A stop request and Discard do end it.
            using std::chrono::steady_clock;  // CLOCK_MONOTONIC, as MonotonicSeconds
            const steady_clock::time_point until(
                std::chrono::ceil<steady_clock::duration>(std::chrono::duration<double>(f.due + kDoneSlack)));
            notifierWake.wait_until(lock, until);
            continue;
        }
        // Nothing handed over: wait for the callback's next post.  The
        // semaphore is no condition variable: sem_post never blocks, so the
        // callback may post.
        lock.unlock();
        while (sem_wait(&cb.wake) != 0 && errno == EINTR) {
        }
        lock.lock();
    }
}

void PortAudioDevice::Impl::StopNotifier() {
    if (!notifier.joinable()) return;
    notifier.request_stop();  // wakes its waits
    notifier.join();
}

PortAudioDevice::PortAudioDevice(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

PortAudioDevice::~PortAudioDevice() {
    if (!impl_) return;
    Close();
    impl_->StopNotifier();
    if (impl_->stream) impl_->pa.CloseStream(impl_->stream);
    if (impl_->semReady) sem_destroy(&impl_->cb.wake);
    if (impl_->libraryHeld) TerminateLibrary(impl_->pa);
}

WaveResult PortAudioDevice::Prepare(WaveHeader* header) {
    if (!header || (header->length > 0 && !header->data) || header->length % 4 != 0) return kWaveBadParameter;
    if (LoadFlags(header) & kWaveHeaderQueued) return kWaveStillQueued;
    SetFlags(header, kWaveHeaderPrepared, kWaveHeaderDone);
    return kWaveOk;
}

WaveResult PortAudioDevice::Unprepare(WaveHeader* header) {
    if (!header) return kWaveBadParameter;
    if (LoadFlags(header) & kWaveHeaderQueued) return kWaveStillQueued;
    SetFlags(header, 0, kWaveHeaderPrepared);
    return kWaveOk;
}

WaveResult PortAudioDevice::Write(WaveHeader* header) {
    if (!header || (header->length > 0 && !header->data) || header->length % 4 != 0) return kWaveBadParameter;
    Impl& d = *impl_;
    std::lock_guard lock(d.writeMutex);
    if (d.closed) return kWaveDeviceClosed;
    const uint32_t flags = LoadFlags(header);
    if (!(flags & kWaveHeaderPrepared)) return kWaveUnprepared;
    if (flags & kWaveHeaderQueued) return kWaveStillQueued;
    if (d.held.load(std::memory_order_acquire) >= kMaxQueuedBuffers) return kWaveQueueFull;
    SetFlags(header, kWaveHeaderQueued, kWaveHeaderDone);
    d.held.fetch_add(1, std::memory_order_acq_rel);
    d.cb.queued.Push(header);
    return kWaveOk;
}

WaveResult PortAudioDevice::Pause() {
    std::lock_guard lock(impl_->writeMutex);
    if (impl_->closed) return kWaveDeviceClosed;
    impl_->cb.paused.store(true, std::memory_order_release);
    return kWaveOk;
}

WaveResult PortAudioDevice::Restart() {
    std::lock_guard lock(impl_->writeMutex);
    if (impl_->closed) return kWaveDeviceClosed;
    impl_->cb.paused.store(false, std::memory_order_release);
    return kWaveOk;
}

WaveResult PortAudioDevice::Reset() {
    Impl& d = *impl_;
    std::lock_guard writeLock(d.writeMutex);
    if (d.closed) return kWaveDeviceClosed;
    if (d.held.load(std::memory_order_acquire) == 0) return kWaveOk;
    std::lock_guard notifyLock(d.notifyMutex);
    const PaError stopped = d.Discard();
    const PaError started = d.pa.StartStream(d.stream);
    return stopped != paNoError ? stopped : started;
}

WaveResult PortAudioDevice::Drain() {
    Impl& d = *impl_;
    {
        std::lock_guard lock(d.writeMutex);
        if (d.closed) return kWaveDeviceClosed;
    }
    d.cb.quietEpoch.fetch_add(1, std::memory_order_acq_rel);
    std::unique_lock lock(d.notifyMutex);
    while (d.held.load(std::memory_order_acquire) > 0) {
        if (d.idle.wait_for(lock, std::chrono::milliseconds(250)) == std::cv_status::no_timeout) continue;
        // Nothing for a while: make sure the stream still runs (a paused
        // stream runs too, playing silence).  Reset and Close stop it for
        // a moment with writeMutex held, so look with writeMutex held.
        lock.unlock();
        {
            std::lock_guard writeLock(d.writeMutex);
            if (!d.closed && d.held.load(std::memory_order_acquire) > 0 && d.pa.IsStreamActive(d.stream) != 1) {
                std::lock_guard notifyLock(d.notifyMutex);
                d.Discard();
                d.pa.StartStream(d.stream);
                return kWaveStreamStopped;
            }
        }
        lock.lock();
    }
    lock.unlock();
    d.cb.quietEpoch.fetch_add(1, std::memory_order_acq_rel);
    return kWaveOk;
}

WaveResult PortAudioDevice::Close() {
    Impl& d = *impl_;
    PaError result = paNoError;
    {
        std::lock_guard writeLock(d.writeMutex);
        if (d.closed) return kWaveDeviceClosed;
        d.closed = true;
        std::lock_guard notifyLock(d.notifyMutex);
        // With buffers still held, Close is a Reset.  Otherwise only
        // silence is left: every Done came once its last sample had left
        // the DAC.  (Through ALSA a stop drops what the host still buffers,
        // as an abort would.)
        if (d.held.load(std::memory_order_acquire) > 0)
            result = d.Discard();
        else if (d.pa.IsStreamStopped(d.stream) == 0)
            result = d.pa.StopStream(d.stream);
    }
    d.StopNotifier();
    const PaError closed = d.pa.CloseStream(d.stream);
    d.stream = nullptr;
    d.notify->PostWaveNotice(WaveNotice::Closed, nullptr);
    return result != paNoError ? result : closed;
}

uint64_t PortAudioDevice::HostUnderflows() const { return impl_->cb.hostUnderflows.load(std::memory_order_relaxed); }
uint64_t PortAudioDevice::QueueGaps() const { return impl_->cb.queueGaps.load(std::memory_order_relaxed); }
uint64_t PortAudioDevice::Underruns() const { return HostUnderflows() + QueueGaps(); }

double PortAudioDevice::OutputLatency() const {
    const PaStreamInfo* info = impl_->stream ? impl_->pa.GetStreamInfo(impl_->stream) : nullptr;
    return info ? info->outputLatency : impl_->cb.latency;
}

// ---- Devices ---------------------------------------------------------------------

PortAudioOutput::PortAudioOutput() : PortAudioOutput(PortAudioLibrary::Shared()) {}

PortAudioOutput::PortAudioOutput(const PortAudioLibrary& library)
    : library_(library), underruns_(std::make_shared<std::atomic<uint64_t>>(0)) {
    initResult_ = InitializeLibrary(library_);
    if (initResult_ != paNoError) return;
    const PortAudioFunctions& pa = *library_.Functions();
    const PaDeviceIndex count = pa.GetDeviceCount();
    const PaDeviceIndex standard = pa.GetDefaultOutputDevice();
    for (PaDeviceIndex i = 0; i < count; ++i) {
        const PaDeviceInfo* info = pa.GetDeviceInfo(i);
        if (info && info->maxOutputChannels > 0 && i != standard) devices_.push_back(i);
    }
    if (standard != paNoDevice) devices_.push_back(standard);
}

PortAudioOutput::~PortAudioOutput() {
    if (initResult_ == paNoError) TerminateLibrary(*library_.Functions());
}

unsigned PortAudioOutput::DeviceCount() { return static_cast<unsigned>(devices_.size()); }

bool PortAudioOutput::GetDeviceName(unsigned device, std::string& name) {
    if (device >= devices_.size()) return false;
    const PaDeviceInfo* info = library_.Functions()->GetDeviceInfo(devices_[device]);
    if (!info || !info->name) return false;
    name = info->name;
    return true;
}

WaveResult PortAudioOutput::Open(unsigned device, uint32_t sampleRate, WaveNotify* notify,
                                 std::unique_ptr<WaveOutDevice>& out) {
    out.reset();
    if (initResult_ != paNoError) return initResult_;
    if (!notify || sampleRate == 0) return kWaveBadParameter;
    if (device >= devices_.size()) return kWaveBadDevice;
    const PortAudioFunctions& pa = *library_.Functions();
    const PaDeviceInfo* info = pa.GetDeviceInfo(devices_[device]);
    if (!info) return kWaveBadDevice;

    std::unique_ptr<PortAudioDevice::Impl> impl(new (std::nothrow) PortAudioDevice::Impl(pa, underruns_));
    if (!impl) return kWaveNoMemory;
    if (sem_init(&impl->cb.wake, 0, 0) != 0) return kWaveNoMemory;
    impl->semReady = true;
    std::unique_ptr<PortAudioDevice> opened(new (std::nothrow) PortAudioDevice(std::move(impl)));
    if (!opened) return kWaveNoMemory;
    PortAudioDevice::Impl& d = *opened->impl_;
    const PaError init = InitializeLibrary(library_);
    if (init != paNoError) return init;
    d.libraryHeld = true;
    d.closed = true;  // until the stream runs: nothing to close if this fails

    PaStreamParameters params{};
    params.device = devices_[device];
    params.channelCount = 2;
    params.sampleFormat = paInt16;
    params.suggestedLatency = std::max(0.1, info->defaultHighOutputLatency);
    PaStream* stream = nullptr;
    PaError err = pa.OpenStream(&stream, nullptr, &params, sampleRate, PeriodFrames(sampleRate), paNoFlag,
                                &StreamCallback, &d.cb);
    if (err != paNoError) return err;
    d.stream = stream;
    // Through ALSA the callback runs on a thread of PortAudio's; at real-time
    // priority, where the process may have it, a busy machine does not
    // delay it into a gap.  Without the permission PortAudio goes on at
    // normal priority.  Not for a sound server's device, though: there the
    // samples go to the server from its client library's own thread, at
    // normal priority, and every call of the callback's thread into ALSA
    // takes that thread's lock; a real-time callback thread then preempts
    // the lock's holder and hands the lock back and forth (measured: some
    // 40 % more CPU time for the whole process), and it gains nothing.
    const PaHostApiInfo* host = pa.GetHostApiInfo(info->hostApi);
    if (host && host->type == paALSA && !ThroughSoundServer(pa, info->name))
        pa.AlsaEnableRealtimeScheduling(stream, 1);
    const PaStreamInfo* streamInfo = pa.GetStreamInfo(stream);
    if (!d.Start(notify, stream, sampleRate, streamInfo ? streamInfo->outputLatency : params.suggestedLatency))
        return kWaveNoMemory;
    err = pa.StartStream(stream);
    if (err != paNoError) return err;
    d.closed = false;
    notify->PostWaveNotice(WaveNotice::Opened, nullptr);
    out = std::move(opened);
    return kWaveOk;
}

std::string PortAudioOutput::ErrorText(WaveResult error) {
    std::string text;
    switch (error) {
        case kWaveOk: text = "No error"; break;
        case kWaveBadDevice: text = "There is no output device with this number"; break;
        case kWaveBadParameter: text = "Invalid buffer or parameter"; break;
        case kWaveUnprepared: text = "The buffer was not prepared"; break;
        case kWaveStillQueued: text = "The device still holds the buffer"; break;
        case kWaveQueueFull: text = "Too many buffers queued on the device"; break;
        case kWaveDeviceClosed: text = "The device has been closed"; break;
        case kWaveStreamStopped: text = "The audio stream stopped by itself"; break;
        case kWaveNoMemory: text = "Not enough memory"; break;
        case kWaveNoLibrary:
            text = "The sound library could not be loaded (" +
                   (library_.Loaded() ? std::string() : library_.Functions().failure().reason) + ")";
            break;
        default:
            if (error < 0 && library_.Loaded()) {
                const char* pa = library_.Functions()->GetErrorText(error);
                text = pa ? pa : "";
            }
            if (text.empty()) text = "Unknown audio error " + std::to_string(error);
            break;
    }
    if (text.size() > 256) text.resize(256);
    return text;
}

}  // namespace miravel
