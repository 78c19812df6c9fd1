#include "stream/fresh_slabs.h"

#include <sys/mman.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>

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
        // Never destroyed: slabs may be taken while static objects go.
        static SlabPrefetcher* const instance = new SlabPrefetcher;
        return *instance;
    }

    void* Take() {
        {
            std::unique_lock<std::mutex> hold(lock_);
            if (!started_) Start(hold);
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

private:
    static constexpr unsigned kReady = 2;

    // Called with the lock held.  Waits until the thread runs: the process
    // may end right after the first slab is taken, and a thread still being
    // set up by the C library at exit holds memory that leak checkers report.
    void Start(std::unique_lock<std::mutex>& hold) {
        started_ = true;
        try {
            std::thread(&SlabPrefetcher::Run, this).detach();
        } catch (const std::system_error&) {
            // Without the thread every slab is mapped on the spot.
            return;
        }
        running_cv_.wait(hold, [&] { return running_; });
    }

    void Run() {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            running_ = true;
        }
        running_cv_.notify_one();
        for (;;) {
            {
                std::unique_lock<std::mutex> hold(lock_);
                wake_.wait(hold, [&] { return count_ < kReady; });
            }
            void* slab = MapAlignedSlab();
            if (!slab) {
                // Out of memory: try again when the next slab is taken.
                std::unique_lock<std::mutex> hold(lock_);
                wake_.wait(hold);
                continue;
            }
            Touch(slab);
            const std::lock_guard<std::mutex> hold(lock_);
            ready_[count_++] = slab;
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable running_cv_;
    void* ready_[kReady] = {};
    unsigned count_ = 0;
    bool started_ = false;
    bool running_ = false;
};

}  // namespace

void* TakeFreshSlab() { return SlabPrefetcher::Instance().Take(); }

void ReleaseSlab(void* slab) {
    if (slab) ::munmap(slab, kSlabBytes);
}

}  // namespace miravel
