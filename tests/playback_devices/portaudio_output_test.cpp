// The PortAudio device playing into a real PulseAudio server (the `pulse`
// fixture: a private server whose only sink is a null sink), checked by
// recording the sink's monitor: a tone comes out whole, at its frequency,
// without gaps and with its end; Done notices come one per buffer, in order,
// once the buffer has been played; Pause, Restart, Reset and Drain do what
// the engine relies on.
#include <gtest/gtest.h>

#include <dirent.h>
#include <portaudio.h>
#include <sched.h>

#include <cstdlib>
#include <fstream>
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

// Follows `signal` through the recording from frame `at` on, frame by
// frame, stepping over runs of digital silence (where the host ran dry and
// the sound server played silence) until a frame differs or the signal
// ends.  Nothing we did wrong hides behind a run of silence: a lost, repeated
// or changed frame stops the walk.
struct Walk {
    size_t matched = 0;      // frames of the signal found, in order
    size_t gaps = 0;         // runs of silence stepped over inside the signal
    size_t longestGap = 0;   // frames
    size_t end = 0;          // the recording's frame after the last one matched
};

Walk WalkSignal(const std::vector<int16_t>& rec, long at, const std::vector<int16_t>& signal) {
    Walk w;
    const size_t frames = rec.size() / 2, length = signal.size() / 2;
    size_t i = static_cast<size_t>(at);
    auto same = [&](size_t r, size_t s) { return rec[2 * r] == signal[2 * s] && rec[2 * r + 1] == signal[2 * s + 1]; };
    while (w.matched < length && i < frames) {
        if (same(i, w.matched)) {
            ++i;
            ++w.matched;
            continue;
        }
        size_t silent = i;
        while (silent < frames && rec[2 * silent] == 0 && rec[2 * silent + 1] == 0) ++silent;
        if (silent == i || silent == frames || !same(silent, w.matched)) break;
        ++w.gaps;
        w.longestGap = std::max(w.longestGap, silent - i);
        i = silent;
    }
    w.end = i;
    return w;
}

// True when the recording can be judged sample by sample: the host did not
// run dry.  On a busy machine the sound server's client thread can come too
// late; the host reports that (paOutputUnderflow), and while it recovers
// samples may be lost, which is none of our doing.  Such a run still checks
// every notice.
bool RecordingIsExact(PortAudioDevice& device) {
    std::printf("underruns: %llu host, %llu queue gaps; output latency %.3f s\n",
                static_cast<unsigned long long>(device.HostUnderflows()),
                static_cast<unsigned long long>(device.QueueGaps()), device.OutputLatency());
    if (device.HostUnderflows() == 0) return true;
    std::printf("the host ran dry: the recording is not compared sample by sample\n");
    return false;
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

    // Queues all of `b` while paused, so that a busy machine cannot let the
    // device run dry between two Writes, then plays.
    static void QueueAll(WaveOutDevice& d, Buffers& b) {
        ASSERT_EQ(d.Pause(), kWaveOk);
        WriteAll(d, b);
        ASSERT_EQ(d.Restart(), kWaveOk);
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
    const Status recording = recorder.Start();
    ASSERT_TRUE(recording.ok()) << recording.failure().reason;

    NoticeLog log;
    std::unique_ptr<WaveOutDevice> d = Open(log);
    ASSERT_TRUE(d);
    const Clock::time_point start = Clock::now();
    QueueAll(*d, tone);
    ASSERT_TRUE(log.WaitForDone(tone.Count(), milliseconds(20000))) << log.DoneCount() << " Done notices";
    ASSERT_EQ(d->Close(), kWaveOk);
    auto* device = static_cast<PortAudioDevice*>(d.get());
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

    if (!RecordingIsExact(*device)) return;
    const long at = FindExactly(rec, tone.Sound());
    ASSERT_GE(at, 0) << "the tone's first samples are not in the recording";
    const Walk walk = WalkSignal(rec, at, tone.Sound());
    EXPECT_EQ(walk.matched, tone.SoundFrames()) << "frames of the tone recorded unchanged and in order";
    EXPECT_EQ(walk.gaps, 0u) << "gaps in the tone";
    const Span sound = FindSound(rec, kLoud);
    EXPECT_NEAR(FramesToSeconds(static_cast<double>(sound.last - sound.first)), duration, kTolerance);
    EXPECT_NEAR(ZeroCrossingHz(rec, sound.first, sound.last, kRate), 1000.0, 5.0);
    EXPECT_LT(LongestQuietRun(rec, sound.first, sound.last, kQuiet), kLongestQuietInTone) << "a gap in the tone";
}

// Drain returns once every buffer has been played and its Done posted;
// closing right after it keeps the end of the sound.
TEST_F(PulseDevice, DrainWaitsUntilEverythingHasBeenPlayed) {
    Buffers tone = Buffers::Tone(kLead, 20 * kFrame, 750, kRate, kFrame);
    Recorder recorder(scratch_->File("drain.wav"));
    const Status recording = recorder.Start();
    ASSERT_TRUE(recording.ok()) << recording.failure().reason;
    NoticeLog log;
    std::unique_ptr<WaveOutDevice> d = Open(log);
    ASSERT_TRUE(d);
    const Clock::time_point start = Clock::now();
    QueueAll(*d, tone);
    ASSERT_EQ(d->Drain(), kWaveOk);
    EXPECT_EQ(log.DoneCount(), tone.Count()) << "Drain returned before every Done";
    EXPECT_GE(Seconds(Clock::now() - start), FramesToSeconds(20.0 * kFrame + kLead) - kTolerance);
    ASSERT_EQ(d->Drain(), kWaveOk) << "with nothing queued";
    ASSERT_EQ(d->Close(), kWaveOk);
    std::this_thread::sleep_for(milliseconds(800));
    const std::vector<int16_t> rec = recorder.Stop();

    ExpectDoneInOrder(log.Snapshot(), tone, tone.Count(), true);
    if (!RecordingIsExact(*static_cast<PortAudioDevice*>(d.get()))) return;
    const long at = FindExactly(rec, tone.Sound());
    ASSERT_GE(at, 0);
    const Walk walk = WalkSignal(rec, at, tone.Sound());
    EXPECT_EQ(walk.matched, tone.SoundFrames()) << "frames recorded unchanged and in order, the end included";
    EXPECT_EQ(walk.gaps, 0u);
}

// Pause keeps the buffers queued (no Done once what was already handed to
// the sound server has played) and Restart goes on from the very next
// sample: the recording holds the tone cut in two by silence, nothing lost
// and nothing twice.
TEST_F(PulseDevice, PauseKeepsBuffersAndRestartGoesOn) {
    Buffers tone = Buffers::Tone(kLead, 39 * kFrame, 1000, kRate, kFrame);
    Recorder recorder(scratch_->File("pause.wav"));
    const Status recording = recorder.Start();
    ASSERT_TRUE(recording.ok()) << recording.failure().reason;
    NoticeLog log;
    std::unique_ptr<WaveOutDevice> d = Open(log);
    ASSERT_TRUE(d);
    auto* device = static_cast<PortAudioDevice*>(d.get());
    QueueAll(*d, tone);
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
    if (!RecordingIsExact(*device)) return;
    const long at = FindExactly(rec, tone.Sound());
    ASSERT_GE(at, 0);
    const Walk walk = WalkSignal(rec, at, tone.Sound());
    EXPECT_EQ(walk.matched, tone.SoundFrames()) << "frames recorded unchanged and in order";
    EXPECT_EQ(walk.gaps, 1u) << "one run of silence, the pause";
    EXPECT_GE(FramesToSeconds(static_cast<double>(walk.longestGap)), 0.6)
        << "the pause was shorter than the time paused";
}

// Reset gives back every buffer, in order, before it returns, and the sound
// stops; the device then plays what is written next.
TEST_F(PulseDevice, ResetReturnsEveryBufferAtOnceAndTheDeviceGoesOn) {
    Buffers first = Buffers::Tone(kLead, 77 * kFrame, 1000, kRate, kFrame);
    Buffers second = Buffers::Tone(0, 12 * kFrame, 500, kRate, kFrame);
    Recorder recorder(scratch_->File("reset.wav"));
    const Status recording = recorder.Start();
    ASSERT_TRUE(recording.ok()) << recording.failure().reason;
    NoticeLog log;
    std::unique_ptr<WaveOutDevice> d = Open(log);
    ASSERT_TRUE(d);
    auto* device = static_cast<PortAudioDevice*>(d.get());
    QueueAll(*d, first);
    std::this_thread::sleep_for(milliseconds(500));
    const size_t doneBefore = log.DoneCount();
    EXPECT_LT(doneBefore, first.Count() / 2);
    ASSERT_EQ(d->Reset(), kWaveOk);
    EXPECT_EQ(log.DoneCount(), first.Count()) << "Reset returned before every Done";
    ExpectDoneInOrder(log.Snapshot(), first, first.Count(), false);
    for (size_t i = 0; i < first.Count(); ++i) ASSERT_EQ(d->Unprepare(first.Header(i)), kWaveOk);
    ASSERT_EQ(d->Reset(), kWaveOk) << "with nothing queued";

    std::this_thread::sleep_for(milliseconds(400));
    QueueAll(*d, second);
    ASSERT_TRUE(log.WaitForDone(first.Count() + second.Count(), milliseconds(10000))) << log.DoneCount();
    EXPECT_EQ(device->QueueGaps(), 0u) << "a reset queue running dry is no underrun";
    ASSERT_EQ(d->Close(), kWaveOk);
    std::this_thread::sleep_for(milliseconds(800));
    const std::vector<int16_t> rec = recorder.Stop();

    if (!RecordingIsExact(*device)) return;
    const long at = FindExactly(rec, first.Sound());
    ASSERT_GE(at, 0);
    const Walk cut = WalkSignal(rec, at, first.Sound());
    EXPECT_EQ(cut.gaps, 0u);
    // Every buffer Done before the reset was heard; of the rest at most what
    // the callback had handed over (the output latency) and what was played
    // while Reset was being called.
    const double doneSeconds = FramesToSeconds(static_cast<double>(doneBefore * kFrame)) - FramesToSeconds(kLead);
    const double heard = FramesToSeconds(static_cast<double>(cut.matched));
    EXPECT_GE(heard, doneSeconds) << "Done came for buffers not played";
    EXPECT_LE(heard, doneSeconds + device->OutputLatency() + 0.1) << "the sound went on after the reset";
    const long resumed = FindExactly(rec, second.Sound(), 64, cut.end);
    ASSERT_GT(resumed, at) << "the tone written after the reset is missing";
    const Walk next = WalkSignal(rec, resumed, second.Sound());
    EXPECT_EQ(next.matched, second.SoundFrames());
    EXPECT_EQ(next.gaps, 0u);
    EXPECT_GE(FindSound(rec, kLoud, cut.end).first, resumed) << "the first tone went on after the reset";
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

// The ids of this process's threads called `name`.
std::vector<pid_t> ThreadsNamed(const std::string& name) {
    std::vector<pid_t> found;
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return found;
    while (const dirent* e = readdir(dir)) {
        std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string threadName;
        if (std::getline(comm, threadName) && threadName == name) found.push_back(std::atoi(e->d_name));
    }
    closedir(dir);
    return found;
}

// On the sound server's devices the callback thread stays at normal
// priority even where real-time priority would be granted (as to root): a
// real-time thread only preempts the server's client thread, which carries
// the samples, and trades that thread's lock back and forth with it.
TEST_F(PulseDevice, CallbackThreadKeepsNormalPriorityOnTheSoundServer) {
    Buffers tone = Buffers::Tone(0, 4 * kFrame, 1000, kRate, kFrame);
    for (unsigned i = 0; i < output_.DeviceCount(); ++i) {
        std::string name;
        ASSERT_TRUE(output_.GetDeviceName(i, name));
        if (name != "pulse" && name != "default") continue;
        NoticeLog log;
        std::unique_ptr<WaveOutDevice> d;
        ASSERT_EQ(output_.Open(i, kRate, &log, d), kWaveOk) << name;
        WriteAll(*d, tone);
        ASSERT_TRUE(log.WaitForDone(1, milliseconds(5000))) << name;
        const std::vector<pid_t> callback = ThreadsNamed("pa-callback");
        ASSERT_EQ(callback.size(), 1u) << name << ": the callback's thread";
        EXPECT_EQ(sched_getscheduler(callback[0]), SCHED_OTHER) << name;
        ASSERT_EQ(d->Close(), kWaveOk);
    }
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
    QueueAll(*da, a);
    QueueAll(*db, b);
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
