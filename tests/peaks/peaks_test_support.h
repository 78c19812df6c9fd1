// Shared pieces of the peaks tests: a test file made with sox and lame, a
// decoder factory that counts the decoders it makes and the frames they
// decode, a cache folder of the test's own, and a user interface whose
// tasks for the user-interface thread wait in a queue until the test runs
// them (as a window's event loop would).
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "playback/decoder.h"
#include "tests/support/recording_ui.h"
#include "tests/support/scratch_dir.h"

namespace miravel::peakstest {

// Makes `mp3` from a sox synthesis (`synth` arguments after "synth"),
// at 44.1 kHz stereo, 128 kbit/s; false when a tool failed.
bool MakeMp3(const testsupport::ScratchDir& dir, const std::string& mp3, const std::vector<std::string>& synth);

// Decoders made and frames decoded through CountingDecoderFactory.
extern std::atomic<int> g_decodersMade;
extern std::atomic<long> g_framesDecoded;
std::unique_ptr<Decoder> CountingDecoderFactory();

// Points XDG_CACHE_HOME at a folder of its own for as long as it lives.
class ScratchCache {
public:
    ScratchCache();
    ~ScratchCache();
    std::string Folder() const { return dir_.File("cache"); }

private:
    testsupport::ScratchDir dir_;
    std::string saved_;
    bool hadSaved_ = false;
};

class QueuedUi : public testing::RecordingUserInterface {
public:
    void RunOnUiThread(std::function<void()> task) override {
        std::lock_guard<std::mutex> lock(queueMutex_);
        queue_.push_back(std::move(task));
    }
    // Runs the tasks queued so far; returns how many ran.
    size_t Pump() {
        std::deque<std::function<void()>> now;
        {
            std::lock_guard<std::mutex> lock(queueMutex_);
            now.swap(queue_);
        }
        for (auto& t : now)
            if (t) t();
        return now.size();
    }

private:
    std::mutex queueMutex_;
    std::deque<std::function<void()>> queue_;
};

}  // namespace miravel::peakstest
