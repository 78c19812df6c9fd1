// Shared pieces of the peaks tests: a decoder factory that counts the
// decoders it makes and the frames they decode, and a cache folder of the
// test's own.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "playback/decoder.h"
#include "tests/support/recording_ui.h"
#include "tests/support/scratch_dir.h"

namespace miravel::peakstest {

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
    test::ScratchDir dir_;
    std::string saved_;
    bool hadSaved_ = false;
};

}  // namespace miravel::peakstest
