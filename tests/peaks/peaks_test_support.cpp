// Shared pieces of the peaks tests.
#include "tests/peaks/peaks_test_support.h"

#include <cstdlib>

#include "tests/support/run_program.h"

namespace miravel::peakstest {

std::atomic<int> g_decodersMade{0};
std::atomic<long> g_framesDecoded{0};

namespace {

class CountingDecoder final : public Decoder {
public:
    explicit CountingDecoder(std::unique_ptr<Decoder> inner) : inner_(std::move(inner)) {}
    size_t Feed(const uint8_t* bytes, size_t count) override { return inner_->Feed(bytes, count); }
    DecodeResult Decode(uint8_t* out, size_t capacity, size_t* written) override {
        const DecodeResult r = inner_->Decode(out, capacity, written);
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
    if (!inner) return nullptr;
    ++g_decodersMade;
    return std::make_unique<CountingDecoder>(std::move(inner));
}

bool MakeMp3(const testsupport::ScratchDir& dir, const std::string& mp3, const std::vector<std::string>& synth) {
    const std::string wav = dir.File("synth.wav");
    std::vector<std::string> sox = {"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth"};
    sox.insert(sox.end(), synth.begin(), synth.end());
    if (testsupport::RunProgram(sox).exitStatus != 0) return false;
    return testsupport::RunProgram({"lame", "--quiet", "-b", "128", wav, mp3}).exitStatus == 0;
}

ScratchCache::ScratchCache() {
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
