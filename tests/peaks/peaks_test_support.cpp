// Shared pieces of the peaks tests.
#include "tests/peaks/peaks_test_support.h"

#include <cstdlib>

namespace miravel::peakstest {

std::atomic<int> g_decodersMade{0};
std::atomic<long> g_framesDecoded{0};

namespace {

// Passes every call straight to the wrapped decoder; only Decode adds anything, counting in
// g_framesDecoded the calls that succeed and wrote output.
class CountingDecoder final : public Decoder {
public:
    explicit CountingDecoder(std::unique_ptr<Decoder> inner) : inner_(std::move(inner)) {}
    size_t Feed(const uint8_t* bytes, size_t count) override { return inner_->Feed(bytes, count); }
    DecodeResult Decode(uint8_t* out, size_t capacity, size_t* written) override {
        const DecodeResult r = inner_->Decode(out, capacity, written);
        // A successful call that wrote zero bytes is not counted, so the count tracks only calls
        // that produced output.
        if (DecodeSucceeded(r) && *written > 0) ++g_framesDecoded;
        return r;
    }
    DecoderOutputFormat GetOutputFormat() const override { return inner_->GetOutputFormat(); }

private:
    std::unique_ptr<Decoder> inner_;
};

}  // namespace

std::unique_ptr<Decoder> CountingDecoderFactory() {
    std::unique_ptr<Decoder> inner = CreateMpg123Decoder();
    // When no mpg123 decoder can be made, g_decodersMade stays unchanged and the null is passed on
    // to the caller.
    if (!inner) return nullptr;
    ++g_decodersMade;
    return std::make_unique<CountingDecoder>(std::move(inner));
}

ScratchCache::ScratchCache() {
    // The previous value is kept so the destructor can restore it; when there was none, the
    // destructor unsets the variable instead.
    if (const char* v = std::getenv("XDG_CACHE_HOME")) {
        saved_ = v;
        hadSaved_ = true;
    }
    ::setenv("XDG_CACHE_HOME", Folder().c_str(), 1);
}

ScratchCache::~ScratchCache() {
    if (hadSaved_) ::setenv("XDG_CACHE_HOME", saved_.c_str(), 1);
    else ::unsetenv("XDG_CACHE_HOME");
}

}  // namespace miravel::peakstest
