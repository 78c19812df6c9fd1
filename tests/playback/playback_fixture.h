// Shared pieces of the playback tests: MP3 files made with sox and lame at
// test time, documents loaded from them that play into a virtual device,
// a view that counts the engine's notices, and mpg123 as the reference
// decoder.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "document/audio_document.h"
#include "playback/playback_view.h"
#include "playback/virtual_wave_output.h"
#include "tests/roundtrip/roundtrip_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recording_ui.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

namespace miravel::playtest {

using namespace std::chrono_literals;

// Encodes a sox signal with lame into the process's scratch folder (once
// per name); empty when a tool failed (the failure is recorded).
inline std::string MakeMp3(const std::string& name, const std::vector<std::string>& soxSignal,
                           const std::vector<std::string>& lameOptions) {
    static test::ScratchDir dir;
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    const std::string mp3 = dir.File(name + ".mp3");
    if (test::Exists(mp3)) return mp3;
    const std::string wav = dir.File(name + ".wav");
    // sox -R -n <format options> out.wav synth ...: the output options sit
    // before the file name, the effect after it.
    std::vector<std::string> argv = {"sox", "-R", "-n"};
    size_t i = 0;
    for (; i < soxSignal.size() && soxSignal[i] != "synth"; ++i) argv.push_back(soxSignal[i]);
    argv.push_back(wav);
    for (; i < soxSignal.size(); ++i) argv.push_back(soxSignal[i]);
    const auto s = test::RunProgram(argv, 60);
    EXPECT_EQ(s.exitStatus, 0) << test::Describe(s);
    std::vector<std::string> lame = {"lame", "--quiet"};
    lame.insert(lame.end(), lameOptions.begin(), lameOptions.end());
    lame.push_back(wav);
    lame.push_back(mp3);
    const auto l = test::RunProgram(lame, 60);
    EXPECT_EQ(l.exitStatus, 0) << test::Describe(l);
    return s.exitStatus == 0 && l.exitStatus == 0 ? mp3 : std::string();
}

// About 27 s of a two-tone chord at 44.1 kHz stereo, 128 kbit/s: 1000+ frames.
inline std::string ToneFile44k() {
    return MakeMp3("tone44k", {"-r", "44100", "-c", "2", "-b", "16", "synth", "27", "sine", "440", "sine", "660",
                               "gain", "-8"},
                   {"-b", "128"});
}
// 5 s at 22.05 kHz (MPEG-2), stereo.
inline std::string ToneFile22k() {
    return MakeMp3("tone22k", {"-r", "22050", "-c", "2", "-b", "16", "synth", "5", "sine", "300", "gain", "-8"},
                   {"-b", "64"});
}

// Counts what the engine tells the first view.  Thread-safe.
class CountingView : public PlaybackView {
public:
    void AdvancePlayhead() override {
        std::lock_guard<std::mutex> lock(mutex);
        ++advances;
        ++frameDones;
    }
    void JumpPlayhead(uint32_t frame) override {
        std::lock_guard<std::mutex> lock(mutex);
        jumps.push_back({frameDones, frame});
        ++frameDones;
    }
    void OnPlayEnded() override { ++ended; }
    bool LoopMode() const override { return loop; }

    long FrameDones() {
        std::lock_guard<std::mutex> lock(mutex);
        return frameDones;
    }
    bool WaitEnded(int times = 1, std::chrono::milliseconds timeout = 20s) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (ended < times) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    struct Jump {
        long afterFrameDones;  // FrameDone notices before this jump
        uint32_t frame;
    };
    std::mutex mutex;
    long advances = 0;
    long frameDones = 0;
    std::vector<Jump> jumps;
    std::atomic<int> ended{0};
    std::atomic<bool> loop{false};
};

// A document that plays into `output` and records the file ranges the
// engine asks for after the first.
class PlayDocument : public AudioDocument {
public:
    PlayDocument(UserInterface& ui, WaveOutput* output, const SettingsStore* settings = nullptr)
        : AudioDocument(ui, settings) {
        Playback().SetWaveOutput(output);
        Playback().SetRangeObserver([this](const PlayRange& range) {
            std::lock_guard<std::mutex> lock(rangeMutex_);
            ranges_.push_back(range);
        });
    }
    // The engine stops before the recorded ranges go.
    ~PlayDocument() { Playback().Shutdown(); }

    std::vector<PlayRange> Ranges() {
        std::lock_guard<std::mutex> lock(rangeMutex_);
        return ranges_;
    }
    int32_t BuffersInExistence() const { return Playback().Engine().BuffersInExistence(); }
    bool DeviceOpen() const { return Playback().Engine().DeviceOpen(); }
    // The frame numbers of the document whose bit offsets start and end `r`.
    std::pair<long, long> FramesOf(const PlayRange& r) const {
        long first = -1, last = -1;
        for (uint32_t i = 0; i < GetFrameCount(); ++i) {
            const FrameEntry* e = Frame(i);
            const uint64_t bits = e->index->BitOffsetAt(e->entry);
            if (bits == r.startBits && first < 0) first = i;
            if (bits == r.endBits) last = i;
        }
        return {first, last};
    }

private:
    std::mutex rangeMutex_;
    std::vector<PlayRange> ranges_;
};

// PCM of a whole file decoded by mpg123 (16-bit, interleaved stereo, no
// gapless trimming: one frame of samples per audio frame).
inline std::vector<int16_t> DecodeWithMpg123(const std::string& path) {
    const auto r = test::RunProgram({"mpg123", "-q", "-s", "--stereo", "--no-gapless", path}, 120);
    EXPECT_EQ(r.exitStatus, 0) << test::Describe(r);
    std::vector<int16_t> pcm(r.out.size() / 2);
    std::memcpy(pcm.data(), r.out.data(), pcm.size() * 2);
    return pcm;
}

inline double Rms(const int16_t* samples, size_t count) {
    double sum = 0;
    for (size_t i = 0; i < count; ++i) sum += double(samples[i]) * samples[i];
    return count ? std::sqrt(sum / count) : 0.0;
}

}  // namespace miravel::playtest
