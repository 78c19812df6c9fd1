// The PortAudio device playing into a real PulseAudio server (the `pulse`
// fixture: a private server whose only sink is a null sink), checked by
// recording the sink's monitor: a tone comes out whole, at its frequency,
// without gaps and with its end; Done notices come one per buffer, in order,
// once the buffer has been played; Pause, Restart, Reset and Drain do what
// the engine relies on.
#include <gtest/gtest.h>

#include <portaudio.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "playback/portaudio_output.h"
#include "tests/playback_devices/audio_support.h"
#include "tests/roundtrip/roundtrip_support.h"

namespace miravel::playback_test {
namespace {

using std::chrono::milliseconds;

constexpr uint32_t kRate = 44100;
constexpr size_t kFrame = 1152;                 // frames per buffer, as one MPEG-1 frame
constexpr size_t kLead = 4 * kFrame;            // silence before a tone (see Buffers::Tone)
constexpr double kTolerance = 0.05;             // seconds
constexpr int kLoud = 1000;                     // a sample of the tone (amplitude 16384) away from a zero crossing
constexpr int kQuiet = 300;                     // silence, for finding gaps
constexpr size_t kLongestQuietInTone = 20;      // frames; a 1 kHz tone is below kQuiet for 1 or 2 frames

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
double FramesToSeconds(double frames) { return frames / kRate; }

// How many frames of `signal` the recording holds from frame `at` on,
// exactly.
size_t MatchLength(const std::vector<int16_t>& rec, long at, const std::vector<int16_t>& signal, size_t from = 0) {
    size_t n = 0;
    while (from + n < signal.size() / 2 && static_cast<size_t>(at) + n < rec.size() / 2 &&
           rec[2 * (at + n)] == signal[2 * (from + n)] && rec[2 * (at + n) + 1] == signal[2 * (from + n) + 1])
        ++n;
    return n;
}

std::vector<int16_t> Tail(const std::vector<int16_t>& signal, size_t fromFrame) {
    return std::vector<int16_t>(signal.begin() + static_cast<long>(2 * fromFrame), signal.end());
}

// Every notice after Opened is a Done for buffers 0, 1, 2 ... of `buffers`
// (the first `count`), then Closed when `closed`.
void ExpectDoneInOrder(const std::vector<Notice>& log, Buffers& buffers, size_t count, bool closed) {
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().notice, WaveNotice::Opened);
    size_t next = 0;
    for (size_t i = 1; i < log.size(); ++i) {
        if (closed && i + 1 == log.size()) {
            EXPECT_EQ(log[i].notice, WaveNotice::Closed);
            break;
        }
        ASSERT_EQ(log[i].notice, WaveNotice::Done) << "notice " << i;
        ASSERT_LT(next, buffers.Count());
        EXPECT_EQ(log[i].header, buffers.Header(next)) << "Done " << next << " is for another buffer";
        ++next;
    }
    EXPECT_EQ(next, count) << "Done notices";
    if (closed) {
        EXPECT_EQ(log.back().notice, WaveNotice::Closed);
    }
    for (size_t i = 0; i < count; ++i) {
        EXPECT_EQ(buffers.Header(i)->flags & (kWaveHeaderQueued | kWaveHeaderDone), kWaveHeaderDone) << "buffer " << i;
    }
}

class PulseDevice : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("PULSE_SERVER"), nullptr)
            << "run under ctest: the `pulse` fixture starts the server and sets PULSE_SERVER";
        ASSERT_EQ(output_.InitResult(), kWaveOk) << output_.ErrorText(output_.InitResult());
        ASSERT_GE(output_.DeviceCount(), 1u) << "PortAudio found no device on the PulseAudio server";
        device_ = output_.DeviceCount() - 1;  // the default device
        scratch_ = std::make_unique<roundtrip::ScratchDir>();
    }

    // Opens the default device at kRate.
    std::unique_ptr<WaveOutDevice> Open(NoticeLog& log) {
        std::unique_ptr<WaveOutDevice> d;
        const WaveResult r = output_.Open(device_, kRate, &log, d);
        EXPECT_EQ(r, kWaveOk) << output_.ErrorText(r);
        return d;
    }

    // Prepares and writes buffers [from, to).
    static void WriteAll(WaveOutDevice& d, Buffers& b, size_t from = 0, size_t to = SIZE_MAX) {
        for (size_t i = from; i < std::min(to, b.Count()); ++i) {
            ASSERT_EQ(d.Prepare(b.Header(i)), kWaveOk);
            ASSERT_EQ(d.Write(b.Header(i)), kWaveOk) << "buffer " << i;
        }
    }

    PortAudioOutput output_;
    unsigned device_ = 0;
    std::unique_ptr<roundtrip::ScratchDir> scratch_;
};

TEST_F(PulseDevice, ListsTheServersDevicesWithTheDefaultLast) {
    std::set<std::string> names;
    for (unsigned i = 0; i < output_.DeviceCount(); ++i) {
        std::string name;
        ASSERT_TRUE(output_.GetDeviceName(i, name)) << "device " << i;
        EXPECT_FALSE(name.empty());
        names.insert(name);
    }
    EXPECT_TRUE(names.count("pulse") || names.count("default")) << "ALSA's pulse plugin is not among the devices";
    std::string last;
    ASSERT_TRUE(output_.GetDeviceName(device_, last));
    ASSERT_NE(Pa_GetDefaultOutputDevice(), paNoDevice);
    EXPECT_STREQ(last.c_str(), Pa_GetDeviceInfo(Pa_GetDefaultOutputDevice())->name);
    std::string none;
    EXPECT_FALSE(output_.GetDeviceName(output_.DeviceCount(), none));
}

// Three seconds of a 1 kHz tone as 1152-frame buffers, all written at once;
// the device is closed as soon as the last Done has come, as the engine
// does.  The recording holds the tone sample for sample, its end included.
TEST_F(PulseDevice, PlaysAToneWholeWithOneDonePerBufferInOrder) {
    Buffers tone = Buffers::Tone(kLead, 115 * kFrame, 1000, kRate, kFrame);
    const double duration = FramesToSeconds(115.0 * kFrame);
    Recorder recorder(scratch_->File("tone.wav"));
    std::string error;
    ASSERT_TRUE(recorder.Start(error)) << error;

    NoticeLog log;
    std::unique_ptr<WaveOutDevice> d = Open(log);
    ASSERT_TRUE(d);
    const Clock::time_point start = Clock::now();
    WriteAll(*d, tone);
    ASSERT_TRUE(log.WaitForDone(tone.Count(), milliseconds(20000))) << log.DoneCount() << " Done notices";
    ASSERT_EQ(d->Close(), kWaveOk);
    auto* device = static_cast<PortAudioDevice*>(d.get());
    std::printf("underruns: %llu host, %llu queue gaps; output latency %.3f s\n",
                static_cast<unsigned long long>(device->HostUnderflows()),
                static_cast<unsigned long long>(device->QueueGaps()), device->OutputLatency());
    EXPECT_EQ(device->QueueGaps(), 0u) << "every buffer was queued from the start";
    std::this_thread::sleep_for(milliseconds(1000));
    const std::vector<int16_t> rec = recorder.Stop();

    const std::vector<Notice> notices = log.Snapshot();
    ExpectDoneInOrder(notices, tone, tone.Count(), true);
    // Done means played: buffer k cannot have been played before k + 1
    // buffers' time has passed since the first Write.
    for (size_t k = 0; k < tone.Count(); ++k) {
        const double since = Seconds(notices[k + 1].at - start);
        EXPECT_GE(since, FramesToSeconds(static_cast<double>((k + 1) * kFrame)) - kTolerance) << "Done " << k;
    }

    const Span sound = FindSound(rec, kLoud);
    ASSERT_GE(sound.first, 0) << "nothing recorded";
    EXPECT_NEAR(FramesToSeconds(static_cast<double>(sound.last - sound.first)), duration, kTolerance);
    EXPECT_NEAR(ZeroCrossingHz(rec, sound.first, sound.last, kRate), 1000.0, 5.0);
    EXPECT_LT(LongestQuietRun(rec, sound.first, sound.last, kQuiet), kLongestQuietInTone) << "a gap in the tone";
    const long at = FindExactly(rec, tone.Sound());
    ASSERT_GE(at, 0) << "the tone's first samples are not in the recording";
    EXPECT_EQ(MatchLength(rec, at, tone.Sound()), tone.SoundFrames())
        << "frames of the tone recorded unchanged, of " << tone.SoundFrames();
}

// Drain returns once every buffer has been played and its Done posted;
// closing right after it keeps the end of the sound.
TEST_F(PulseDevice, DrainWaitsUntilEverythingHasBeenPlayed) {
    Buffers tone = Buffers::Tone(kLead, 20 * kFrame, 750, kRate, kFrame);
    Recorder recorder(scratch_->File("drain.wav"));
    std::string error;
    ASSERT_TRUE(recorder.Start(error)) << error;
    NoticeLog log;
    std::unique_ptr<WaveOutDevice> d = Open(log);
    ASSERT_TRUE(d);
    const Clock::time_point start = Clock::now();
    WriteAll(*d, tone);
    ASSERT_EQ(d->Drain(), kWaveOk);
    EXPECT_EQ(log.DoneCount(), tone.Count()) << "Drain returned before every Done";
    EXPECT_GE(Seconds(Clock::now() - start), FramesToSeconds(20.0 * kFrame + kLead) - kTolerance);
    ASSERT_EQ(d->Drain(), kWaveOk) << "with nothing queued";
    ASSERT_EQ(d->Close(), kWaveOk);
    std::this_thread::sleep_for(milliseconds(800));
    const std::vector<int16_t> rec = recorder.Stop();

    ExpectDoneInOrder(log.Snapshot(), tone, tone.Count(), true);
    const long at = FindExactly(rec, tone.Sound());
    ASSERT_GE(at, 0);
    EXPECT_EQ(MatchLength(rec, at, tone.Sound()), tone.SoundFrames()) << "frames recorded unchanged";
}

// Pause keeps the buffers queued (no Done once what was already handed to
// the sound server has played) and Restart goes on from the very next
// sample: the recording holds the tone cut in two by silence, nothing lost
// and nothing twice.
TEST_F(PulseDevice, PauseKeepsBuffersAndRestartGoesOn) {
    Buffers tone = Buffers::Tone(kLead, 39 * kFrame, 1000, kRate, kFrame);
    Recorder recorder(scratch_->File("pause.wav"));
    std::string error;
    ASSERT_TRUE(recorder.Start(error)) << error;
    NoticeLog log;
    std::unique_ptr<WaveOutDevice> d = Open(log);
    ASSERT_TRUE(d);
    auto* device = static_cast<PortAudioDevice*>(d.get());
    WriteAll(*d, tone);
    std::this_thread::sleep_for(milliseconds(300));
    ASSERT_EQ(d->Pause(), kWaveOk);
    ASSERT_EQ(d->Pause(), kWaveOk) << "twice";
    // What the server already has plays out within the latency.
    std::this_thread::sleep_for(milliseconds(static_cast<int>(device->OutputLatency() * 1000) + 250));
    const size_t donePaused = log.DoneCount();
    std::this_thread::sleep_for(milliseconds(600));
    EXPECT_EQ(log.DoneCount(), donePaused) << "Done while paused";
    EXPECT_GT(donePaused, 0u);
    EXPECT_LT(donePaused, tone.Count());
    ASSERT_EQ(d->Restart(), kWaveOk);
    ASSERT_TRUE(log.WaitForDone(tone.Count(), milliseconds(10000))) << log.DoneCount();
    EXPECT_EQ(device->QueueGaps(), 0u) << "silence while paused is no underrun";
    ASSERT_EQ(d->Close(), kWaveOk);
    std::this_thread::sleep_for(milliseconds(800));
    const std::vector<int16_t> rec = recorder.Stop();

    ExpectDoneInOrder(log.Snapshot(), tone, tone.Count(), true);
    const long at = FindExactly(rec, tone.Sound());
    ASSERT_GE(at, 0);
    const size_t before = MatchLength(rec, at, tone.Sound());
    ASSERT_GT(before, 0u);
    ASSERT_LT(before, tone.SoundFrames()) << "the pause left no mark";
    // The rest follows after the silence, from the next frame on.
    const std::vector<int16_t> rest = Tail(tone.Sound(), before);
    const long resumed = FindExactly(rec, rest, 64, static_cast<size_t>(at) + before);
    ASSERT_GT(resumed, at + static_cast<long>(before)) << "the rest of the tone is missing";
    EXPECT_GE(FramesToSeconds(static_cast<double>(resumed - at - static_cast<long>(before))), 0.6)
        << "the pause was shorter than the time paused";
    EXPECT_EQ(MatchLength(rec, resumed, rest), rest.size() / 2) << "frames after the pause recorded unchanged";
    EXPECT_EQ(FindSound(rec, kLoud, static_cast<size_t>(at) + before + 64).first,
              FindSound(rec, kLoud, static_cast<size_t>(resumed)).first)
        << "sound between the two parts";
}

// Reset gives back every buffer, in order, before it returns, and the sound
// stops; the device then plays what is written next.
TEST_F(PulseDevice, ResetReturnsEveryBufferAtOnceAndTheDeviceGoesOn) {
    Buffers first = Buffers::Tone(kLead, 77 * kFrame, 1000, kRate, kFrame);
    Buffers second = Buffers::Tone(0, 12 * kFrame, 500, kRate, kFrame);
    Recorder recorder(scratch_->File("reset.wav"));
    std::string error;
    ASSERT_TRUE(recorder.Start(error)) << error;
    NoticeLog log;
    std::unique_ptr<WaveOutDevice> d = Open(log);
    ASSERT_TRUE(d);
    auto* device = static_cast<PortAudioDevice*>(d.get());
    WriteAll(*d, first);
    std::this_thread::sleep_for(milliseconds(500));
    const size_t doneBefore = log.DoneCount();
    EXPECT_LT(doneBefore, first.Count() / 2);
    ASSERT_EQ(d->Reset(), kWaveOk);
    EXPECT_EQ(log.DoneCount(), first.Count()) << "Reset returned before every Done";
    ExpectDoneInOrder(log.Snapshot(), first, first.Count(), false);
    for (size_t i = 0; i < first.Count(); ++i) ASSERT_EQ(d->Unprepare(first.Header(i)), kWaveOk);
    ASSERT_EQ(d->Reset(), kWaveOk) << "with nothing queued";

    std::this_thread::sleep_for(milliseconds(400));
    WriteAll(*d, second);
    ASSERT_TRUE(log.WaitForDone(first.Count() + second.Count(), milliseconds(10000))) << log.DoneCount();
    EXPECT_EQ(device->QueueGaps(), 0u) << "a reset queue running dry is no underrun";
    ASSERT_EQ(d->Close(), kWaveOk);
    std::this_thread::sleep_for(milliseconds(800));
    const std::vector<int16_t> rec = recorder.Stop();

    const long at = FindExactly(rec, first.Sound());
    ASSERT_GE(at, 0);
    const size_t played = MatchLength(rec, at, first.Sound());
    // Half a second was played (the silence first), plus what the server
    // held at the reset.
    EXPECT_NEAR(FramesToSeconds(static_cast<double>(played)), 0.5 - FramesToSeconds(kLead),
                0.1 + device->OutputLatency());
    const long resumed = FindExactly(rec, second.Sound(), 64, static_cast<size_t>(at) + played);
    ASSERT_GT(resumed, at) << "the tone written after the reset is missing";
    EXPECT_EQ(MatchLength(rec, resumed, second.Sound()), second.SoundFrames());
    EXPECT_GE(FindSound(rec, kLoud, static_cast<size_t>(at) + played).first, resumed)
        << "the first tone went on after the reset";
    EXPECT_NEAR(ZeroCrossingHz(rec, resumed, resumed + static_cast<long>(second.SoundFrames()) - 1, kRate),
                500.0, 5.0);
}

// A buffer written after the queue ran dry while playing is a gap in the
// sound: one underrun.  Running dry before a Drain or a Reset is not.
TEST_F(PulseDevice, CountsAQueueThatRanDryAsAnUnderrun) {
    Buffers tone = Buffers::Tone(0, 5 * kFrame, 1000, kRate, kFrame);
    NoticeLog log;
    std::unique_ptr<WaveOutDevice> d = Open(log);
    ASSERT_TRUE(d);
    auto* device = static_cast<PortAudioDevice*>(d.get());
    const uint64_t before = output_.Underruns();

    WriteAll(*d, tone, 0, 1);
    ASSERT_TRUE(log.WaitForDone(1, milliseconds(5000)));
    EXPECT_EQ(device->QueueGaps(), 0u) << "running dry alone is no gap";
    WriteAll(*d, tone, 1, 2);
    ASSERT_TRUE(log.WaitForDone(2, milliseconds(5000)));
    EXPECT_EQ(device->QueueGaps(), 1u);
    EXPECT_GE(device->Underruns(), 1u);
    EXPECT_GE(output_.Underruns(), before + 1) << "the output's total";

    ASSERT_EQ(d->Drain(), kWaveOk);
    WriteAll(*d, tone, 2, 3);
    ASSERT_TRUE(log.WaitForDone(3, milliseconds(5000)));
    EXPECT_EQ(device->QueueGaps(), 1u) << "after a Drain";

    ASSERT_EQ(d->Pause(), kWaveOk);
    WriteAll(*d, tone, 3, 4);
    ASSERT_EQ(d->Reset(), kWaveOk);
    ASSERT_EQ(d->Restart(), kWaveOk);
    std::this_thread::sleep_for(milliseconds(200));
    WriteAll(*d, tone, 4, 5);
    ASSERT_TRUE(log.WaitForDone(5, milliseconds(5000)));
    EXPECT_EQ(device->QueueGaps(), 1u) << "after a Reset";
    ASSERT_EQ(d->Close(), kWaveOk);
    ExpectDoneInOrder(log.Snapshot(), tone, tone.Count(), true);
}

// Two devices open at once (two documents playing) each return their own
// buffers.
TEST_F(PulseDevice, TwoDevicesPlayAtOnce) {
    Buffers a = Buffers::Tone(0, 10 * kFrame, 1000, kRate, kFrame);
    Buffers b = Buffers::Tone(0, 8 * kFrame, 600, kRate, kFrame);
    NoticeLog logA, logB;
    std::unique_ptr<WaveOutDevice> da = Open(logA);
    std::unique_ptr<WaveOutDevice> db = Open(logB);
    ASSERT_TRUE(da && db);
    WriteAll(*da, a);
    WriteAll(*db, b);
    ASSERT_TRUE(logA.WaitForDone(a.Count(), milliseconds(5000)));
    ASSERT_TRUE(logB.WaitForDone(b.Count(), milliseconds(5000)));
    ASSERT_EQ(da->Close(), kWaveOk);
    ASSERT_EQ(db->Close(), kWaveOk);
    ExpectDoneInOrder(logA.Snapshot(), a, a.Count(), true);
    ExpectDoneInOrder(logB.Snapshot(), b, b.Count(), true);
}

// Calls out of turn are refused with a code that has a text, and change
// nothing.
TEST_F(PulseDevice, RefusesMisuse) {
    NoticeLog log;
    std::unique_ptr<WaveOutDevice> none;
    EXPECT_EQ(output_.Open(output_.DeviceCount(), kRate, &log, none), kWaveBadDevice);
    EXPECT_FALSE(none);
    EXPECT_EQ(output_.Open(device_, kRate, nullptr, none), kWaveBadParameter);
    EXPECT_FALSE(none);
    EXPECT_TRUE(log.Snapshot().empty()) << "no Opened for a failed Open";

    std::unique_ptr<WaveOutDevice> d = Open(log);
    ASSERT_TRUE(d);
    Buffers tone = Buffers::Tone(0, 3 * kFrame, 1000, kRate, kFrame);
    WaveHeader odd = *tone.Header(0);
    odd.length = 6;
    ASSERT_EQ(d->Pause(), kWaveOk);  // keeps written buffers queued
    struct Case {
        const char* what;
        WaveResult result;
        WaveResult expected;
    };
    const std::vector<Case> cases = {
        {"Write of no header", d->Write(nullptr), kWaveBadParameter},
        {"Prepare of a length that is not whole frames", d->Prepare(&odd), kWaveBadParameter},
        {"Write before Prepare", d->Write(tone.Header(0)), kWaveUnprepared},
        {"Prepare", d->Prepare(tone.Header(0)), kWaveOk},
        {"Write", d->Write(tone.Header(0)), kWaveOk},
        {"Write of a queued buffer", d->Write(tone.Header(0)), kWaveStillQueued},
        {"Unprepare of a queued buffer", d->Unprepare(tone.Header(0)), kWaveStillQueued},
        {"Reset", d->Reset(), kWaveOk},
        {"Unprepare after Done", d->Unprepare(tone.Header(0)), kWaveOk},
        {"Write after Unprepare", d->Write(tone.Header(0)), kWaveUnprepared},
        {"Restart", d->Restart(), kWaveOk},
        {"Close", d->Close(), kWaveOk},
        {"Write after Close", d->Write(tone.Header(1)), kWaveDeviceClosed},
        {"Pause after Close", d->Pause(), kWaveDeviceClosed},
        {"Reset after Close", d->Reset(), kWaveDeviceClosed},
        {"Drain after Close", d->Drain(), kWaveDeviceClosed},
        {"Close after Close", d->Close(), kWaveDeviceClosed},
    };
    std::set<std::string> texts;
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, c.expected) << c.what << ": " << output_.ErrorText(c.result);
        const std::string text = output_.ErrorText(c.result);
        EXPECT_FALSE(text.empty()) << c.what;
        EXPECT_LE(text.size(), 256u);
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), 5u) << "one text per code";
    const std::vector<Notice> notices = log.Snapshot();
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[1].notice, WaveNotice::Done);
    EXPECT_EQ(notices[2].notice, WaveNotice::Closed);
    EXPECT_EQ(output_.ErrorText(paInvalidDevice), Pa_GetErrorText(paInvalidDevice));
}

}  // namespace
}  // namespace miravel::playback_test
