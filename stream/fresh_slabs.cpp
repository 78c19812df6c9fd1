#include "stream/fresh_slabs.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <system_error>
#include <thread>
#include <utility>

namespace miravel {
namespace {

// Twice the size mapped, the aligned middle kept.
void* MapAlignedSlab() {
    void* map = ::mmap(nullptr, 2 * kSlabBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return nullptr;
    const auto at = reinterpret_cast<uintptr_t>(map);
    const uintptr_t aligned = (at + kSlabBytes - 1) & ~uintptr_t{kSlabBytes - 1};
    if (aligned > at) ::munmap(map, aligned - at);
    if (at + kSlabBytes > aligned) ::munmap(reinterpret_cast<void*>(aligned + kSlabBytes), at + kSlabBytes - aligned);
    void* p = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    ::madvise(p, kSlabBytes, MADV_HUGEPAGE);  // a hint: without huge pages the slab fills page by page
#endif
    return p;
}

// Faults every page in.  Reading would map the shared zero page, so each
// page is written (with the zero it already holds).
void Touch(void* slab) {
    const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE) > 0 ? ::sysconf(_SC_PAGESIZE) : 4096);
    auto* bytes = static_cast<volatile unsigned char*>(slab);
    for (size_t at = 0; at < kSlabBytes; at += page) bytes[at] = 0;
}

class SlabPrefetcher {
public:
    static SlabPrefetcher& Instance() {
        // Never destroyed: slabs may be taken while static objects go (once
        // the thread has ended, they are mapped on the spot).
        static SlabPrefetcher* const instance = [] {
            auto* made = new SlabPrefetcher;
            created_.store(made, std::memory_order_release);
            return made;
        }();
        return *instance;
    }
    // The instance if one was made, without making one.
    static SlabPrefetcher* Created() { return created_.load(std::memory_order_acquire); }

    void* Take() {
        {
            std::unique_lock<std::mutex> hold(lock_);
            ++takes_;
            if (!started_) Start();
            if (count_ > 0) {
                void* slab = ready_[--count_];
                hold.unlock();
                wake_.notify_one();
                return slab;
            }
        }
        wake_.notify_one();
        return MapAlignedSlab();
    }

    // Ends the thread and joins it; slabs are then mapped on the spot.  A
    // process copied by fork has no such thread: it leaves the copy alone.
    void Stop() {
        std::jthread ending;
        {
            const std::lock_guard<std::mutex> hold(lock_);
            if (!thread_.joinable() || startedIn_ != ::getpid()) return;
            ending = std::move(thread_);
        }
        ending.request_stop();  // wakes its waits
        ending.join();
    }

private:
    static constexpr unsigned kReady = 2;

    // Called with the lock held.
    void Start() {
        started_ = true;
        try {
            thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
            startedIn_ = ::getpid();
        } catch (const std::system_error&) {
            // Without the thread every slab is mapped on the spot.
        }
    }

    void Run(const std::stop_token& stop) {
        for (;;) {
            {
                std::unique_lock<std::mutex> hold(lock_);
                wake_.wait(hold, stop, [&] { return count_ < kReady; });
                if (stop.stop_requested()) return;
            }
            void* slab = MapAlignedSlab();
            if (!slab) {
                // Out of memory: try again when the next slab is taken.
                std::unique_lock<std::mutex> hold(lock_);
                const unsigned long seen = takes_;
                wake_.wait(hold, stop, [&] { return takes_ != seen; });
                continue;
            }
            Touch(slab);
            const std::lock_guard<std::mutex> hold(lock_);
            ready_[count_++] = slab;
        }
    }

    static inline std::atomic<SlabPrefetcher*> created_{nullptr};

    std::mutex lock_;
    std::condition_variable_any wake_;  // also woken by a stop request
    void* ready_[kReady] = {};
    unsigned count_ = 0;
    unsigned long takes_ = 0;
    bool started_ = false;
    pid_t startedIn_ = 0;
    std::jthread thread_;
};

// Ends the prefetcher's thread when static objects go, so that no thread of
// it is left running (or still being set up by the C library) when the
// process ends: leak checkers, which look after the static objects have
// gone, find every bit of it freed.  Constructed before main, it goes after
// every static object made once main has run; one that takes a slab while
// going later still gets one, mapped on the spot.
struct StopPrefetcherAtExit {
    ~StopPrefetcherAtExit() {
        if (SlabPrefetcher* prefetcher = SlabPrefetcher::Created()) prefetcher->Stop();
    }
} g_stopPrefetcherAtExit;

}  // namespace

void* TakeFreshSlab() { return SlabPrefetcher::Instance().Take(); }

void ReleaseSlab(void* slab) {
    if (slab) ::munmap(slab, kSlabBytes);
}

}  // namespace miravel
