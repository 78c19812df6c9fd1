// The playback engine and the document's side of it, played into the
// virtual device: buffers per frame, the end report, loop, pause, stop,
// restart, two documents, destruction while playing, device choice and the
// failures that end a play.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "settings/settings_store.h"
#include "tests/playback/playback_fixture.h"

namespace miravel::playtest {
namespace {

using test::RecordingUserInterface;

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = ToneFile44k();
        ASSERT_FALSE(path_.empty());
        doc_ = std::make_unique<PlayDocument>(ui_, &output_);
        ASSERT_TRUE(doc_->Load(path_));
        ASSERT_GE(doc_->GetFrameCount(), 1000u);
        doc_->SetPlaybackView(&view_);
    }
    void TearDown() override { doc_.reset(); }

    // Manual mode: plays queued buffers until the play has ended.
    bool PlayOutManually() {
        return output_.WaitFor([&] {
            output_.PlayBuffers(1);
            return view_.ended > 0;
        }, 20s);
    }
    bool AllBuffersBack() {
        return output_.WaitFor([&] { return doc_->BuffersInExistence() == 1 && output_.OpenDevices() == 0; }, 10s);
    }

    RecordingUserInterface ui_;
    VirtualWaveOutput output_{1};
    CountingView view_;
    std::string path_;
    std::unique_ptr<PlayDocument> doc_;
};

// N frames give N buffers, one FrameDone each plus two at the end, and one
// end report; the device is closed by then.  A play of one frame is heard.
TEST_F(EngineTest, EveryFrameOfAPlayIsQueuedOnceAndTheEndIsReportedOnce) {
    for (uint32_t frames : {1u, 2u, 14u, 15u, 16u, 150u}) {
        SCOPED_TRACE(frames);
        view_.ended = 0;
        {
            std::lock_guard<std::mutex> lock(view_.mutex);
            view_.frameDones = 0;
        }
        const size_t before = output_.BuffersPlayed();
        doc_->Play(500, 500 + frames - 1);
        ASSERT_TRUE(view_.WaitEnded());
        std::this_thread::sleep_for(30ms);
        EXPECT_EQ(view_.ended, 1);
        EXPECT_EQ(output_.BuffersPlayed() - before, frames);
        EXPECT_EQ(view_.FrameDones(), long(frames) + 2);
        EXPECT_FALSE(doc_->IsPlaying());
        EXPECT_TRUE(AllBuffersBack());
    }
    for (const auto& s : output_.Sessions())
        for (uint32_t length : s.bufferLengths) EXPECT_EQ(length, 4608u);
}

TEST_F(EngineTest, ThePlayheadCountsDownARangeAndJumpsToItsStart) {
    output_.SetManual(true);
    ASSERT_TRUE(doc_->Play(100, 129));
    ASSERT_TRUE(PlayOutManually());
    std::lock_guard<std::mutex> lock(view_.mutex);
    ASSERT_EQ(view_.jumps.size(), 1u);
    EXPECT_EQ(view_.jumps[0].afterFrameDones, 29);  // the 30th buffer
    EXPECT_EQ(view_.jumps[0].frame, 100u);
    EXPECT_EQ(view_.advances, 29 + 2);
}

TEST_F(EngineTest, LoopModeRepeatsUntilTheUserStopsAndAStopReportsNothing) {
    view_.loop = true;
    ASSERT_TRUE(doc_->Play(100, 149));
    ASSERT_TRUE(output_.WaitFor([&] { return view_.FrameDones() >= 175; }, 20s));
    doc_->StopPlay();
    ASSERT_TRUE(AllBuffersBack());
    const long done = view_.FrameDones();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(view_.FrameDones(), done);
    EXPECT_EQ(view_.ended, 0);
    EXPECT_FALSE(doc_->IsPlaying());
    // Every pass jumps back to frame 100 after its 50 buffers.
    std::lock_guard<std::mutex> lock(view_.mutex);
    ASSERT_GE(view_.jumps.size(), 3u);
    for (size_t i = 0; i < view_.jumps.size(); ++i) {
        EXPECT_EQ(view_.jumps[i].frame, 100u);
        EXPECT_EQ(view_.jumps[i].afterFrameDones, long(50 * (i + 1) - 1));
    }
}

TEST_F(EngineTest, PauseHoldsEveryBufferUntilResume) {
    output_.SetManual(true);
    ASSERT_TRUE(doc_->Play(0, 99));
    EXPECT_EQ(output_.BuffersQueued(), size_t(kBuffersAhead));
    output_.PlayBuffers(3);
    ASSERT_TRUE(output_.WaitFor([&] { return view_.FrameDones() == 3; }, 5s));
    ASSERT_TRUE(output_.WaitFor([&] { return output_.BuffersQueued() == size_t(kBuffersAhead); }, 5s));
    doc_->Pause();
    EXPECT_EQ(output_.PlayBuffers(5), 0u);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(view_.FrameDones(), 3);
    EXPECT_EQ(output_.BuffersQueued(), size_t(kBuffersAhead));
    doc_->Resume();
    EXPECT_EQ(output_.PlayBuffers(5), 5u);
    ASSERT_TRUE(output_.WaitFor([&] { return view_.FrameDones() == 8; }, 5s));
    ASSERT_TRUE(PlayOutManually());
    EXPECT_EQ(output_.BuffersPlayed(), 100u);
}

// Fades are allowed while playing: the worker reads the levels the user
// thread changes.  The frames lowered before they were decoded come out
// quieter; nothing breaks (and ThreadSanitizer sees no race).
TEST_F(EngineTest, AFadeWhilePlayingReachesTheFramesNotYetPlayed) {
    output_.SetSpeed(8.0);
    ASSERT_TRUE(doc_->Play(0, 399));
    ASSERT_TRUE(output_.WaitFor([&] { return output_.BuffersPlayed() >= 50; }, 10s));
    for (int i = 0; i < 3; ++i) doc_->GainDown(0, doc_->GetFrameCount() - 1);
    ASSERT_TRUE(view_.WaitEnded());
    const std::vector<int16_t> pcm = output_.Played();
    ASSERT_EQ(pcm.size(), 400u * 2304);
    // The chord is steady: the last frames, decoded after the fade, are
    // several level steps quieter than frames decoded before it.
    const double before = Rms(&pcm[20 * 2304], 2304), after = Rms(&pcm[390 * 2304], 2304);
    EXPECT_LT(after, before * 0.8);
    EXPECT_GT(after, 0.0);
}

// While a play runs the document takes no structural edit, no undo and no
// save; a fade still applies (the worker reads each level as one atomic
// value).
TEST_F(EngineTest, APlayingDocumentRefusesEditsAndSaving) {
    ClipboardBlock block;
    doc_->CopyFrames(block, 10, 14);
    output_.SetManual(true);
    ASSERT_TRUE(doc_->Play(0, 500));
    test::ScratchDir dir;
    EXPECT_FALSE(doc_->OnSaveDocument(dir.File("saved.mp3")));
    EXPECT_TRUE(test::FolderNames(dir.Path()).empty()) << "neither the file nor a temporary one";
    const uint32_t frames = doc_->GetFrameCount();
    doc_->EraseFrames(10, 20);
    doc_->CropFrames(10, 20);
    doc_->PasteFrames(block, 0);
    EXPECT_EQ(doc_->GetFrameCount(), frames);
    EXPECT_FALSE(doc_->CanUndo());
    doc_->GainDown(0, 9);
    EXPECT_TRUE(doc_->IsModified());
    doc_->StopPlay();
    doc_->EraseFrames(10, 20);
    EXPECT_EQ(doc_->GetFrameCount(), frames - 11);
    doc_->PasteFrames(block, 0);
    EXPECT_EQ(doc_->GetFrameCount(), frames - 6);
    doc_->Undo();
    EXPECT_EQ(doc_->GetFrameCount(), frames - 11);
    EXPECT_TRUE(doc_->OnSaveDocument(dir.File("saved.mp3")));
    ReleaseClipboardFrames(block);
}

TEST_F(EngineTest, AUserStopReturnsEveryQueuedBufferAtOnce) {
    output_.SetManual(true);
    ASSERT_TRUE(doc_->Play(0, 500));
    output_.PlayBuffers(5);
    ASSERT_TRUE(output_.WaitFor([&] { return view_.FrameDones() == 5; }, 5s));
    ASSERT_TRUE(output_.WaitFor([&] { return output_.BuffersQueued() == size_t(kBuffersAhead); }, 5s));
    doc_->StopPlay();
    ASSERT_TRUE(AllBuffersBack());
    EXPECT_EQ(output_.Sessions().at(0).discarded, size_t(kBuffersAhead));
    EXPECT_EQ(view_.FrameDones(), 5);
    EXPECT_EQ(view_.ended, 0);
}

// A new play right after a stop, while the stopped play's buffers are still
// coming back: those are not counted as frames of the new one.
TEST_F(EngineTest, ARestartDoesNotCountTheStoppedPlaysBuffers) {
    output_.SetManual(true);
    ASSERT_TRUE(doc_->Play(0, 500));
    output_.PlayBuffers(2);
    ASSERT_TRUE(output_.WaitFor([&] { return view_.FrameDones() == 2; }, 5s));
    doc_->StopPlay();
    doc_->Play(600, 609);
    output_.SetManual(false);
    ASSERT_TRUE(view_.WaitEnded()) << "played " << output_.BuffersPlayed() << " queued " << output_.BuffersQueued()
                                   << " open " << output_.OpenDevices() << " sessions " << output_.Sessions().size()
                                   << " buffers " << doc_->BuffersInExistence() << " done " << view_.FrameDones();
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(view_.FrameDones(), 2 + 10 + 2);
    EXPECT_EQ(view_.ended, 1);
    EXPECT_EQ(output_.BuffersPlayed(), 12u);
    EXPECT_TRUE(AllBuffersBack());
}

TEST_F(EngineTest, TwoDocumentsPlayAtTheSameTime) {
    VirtualWaveOutput shared(2);
    shared.SetSpeed(20.0);
    CountingView otherView;
    PlayDocument a(ui_, &shared), b(ui_, &shared);
    ASSERT_TRUE(a.Load(path_));
    ASSERT_TRUE(b.Load(path_));
    CountingView viewA;
    a.SetPlaybackView(&viewA);
    b.SetPlaybackView(&otherView);
    ASSERT_TRUE(a.Play(0, 199));
    ASSERT_TRUE(b.Play(300, 499));
    EXPECT_TRUE(shared.WaitFor([&] { return shared.OpenDevices() == 2; }, 5s));
    ASSERT_TRUE(viewA.WaitEnded());
    ASSERT_TRUE(otherView.WaitEnded());
    EXPECT_EQ(viewA.FrameDones(), 202);
    EXPECT_EQ(otherView.FrameDones(), 202);
    const auto sessions = shared.Sessions();
    ASSERT_EQ(sessions.size(), 2u);
    for (const auto& s : sessions) EXPECT_EQ(s.bufferLengths.size(), 200u);
}

TEST_F(EngineTest, ADocumentDestroyedWhilePlayingStopsAtOnce) {
    output_.SetSpeed(1.0);
    ASSERT_TRUE(doc_->Play(0, doc_->GetFrameCount() - 1));
    ASSERT_TRUE(output_.WaitFor([&] { return output_.BuffersPlayed() >= 3; }, 5s));
    doc_.reset();
    EXPECT_EQ(output_.OpenDevices(), 0u);
    EXPECT_TRUE(output_.Sessions().at(0).closed);
    EXPECT_EQ(view_.ended, 0);
}

TEST_F(EngineTest, WithoutADeviceEveryStartShowsOneMessage) {
    VirtualWaveOutput none(0);
    doc_->Playback().SetWaveOutput(&none);
    EXPECT_FALSE(doc_->Play(0, 99));
    EXPECT_FALSE(doc_->Play(0, 99));
    ASSERT_EQ(ui_.boxes.size(), 2u);
    for (const auto& box : ui_.boxes) {
        EXPECT_EQ(box.id, kStrNoAudioDevice);
        EXPECT_EQ(box.argument, "");  // nothing could be asked: the caption's own text
    }
    EXPECT_FALSE(doc_->IsPlaying());
    EXPECT_EQ(view_.ended, 2);

    // A device that refuses to open: its error text.
    output_.FailOpen(0, 7);
    doc_->Playback().SetWaveOutput(&output_);
    EXPECT_FALSE(doc_->Play(0, 99));
    ASSERT_EQ(ui_.boxes.size(), 3u);
    EXPECT_EQ(ui_.boxes[2].argument, output_.ErrorText(7));
}

TEST(EngineDeviceOrder, TheConfiguredDeviceFirstThenTheLowerOnes) {
    const std::string path = ToneFile44k();
    ASSERT_FALSE(path.empty());
    test::ScratchDir dir;
    struct Case {
        int setting;  // -1: none
        std::vector<unsigned> tried;
    };
    for (const Case& c : std::vector<Case>{{-1, {2, 1, 0}}, {1, {1, 0}}, {0, {0}}, {2, {2, 1, 0}}, {3, {2, 1, 0}}}) {
        SCOPED_TRACE(c.setting);
        SettingsStore settings(dir.File("settings" + std::to_string(c.setting) + ".ini"));
        if (c.setting >= 0) settings.WriteProfileInt(kSettingsSection, kAudioDeviceValue, c.setting);
        RecordingUserInterface ui;
        VirtualWaveOutput three(3);
        for (unsigned d = 0; d < 3; ++d) three.FailOpen(d, 4);
        PlayDocument doc(ui, &three, &settings);
        ASSERT_TRUE(doc.Load(path));
        EXPECT_FALSE(doc.Play(0, 9));
        EXPECT_EQ(three.OpenAttempts(), c.tried);
    }
    // A device whose capabilities cannot be read is passed over.
    RecordingUserInterface ui;
    VirtualWaveOutput three(3);
    three.HideCaps(2, true);
    PlayDocument doc(ui, &three);
    ASSERT_TRUE(doc.Load(path));
    CountingView view;
    doc.SetPlaybackView(&view);
    doc.Play(0, 9);
    ASSERT_TRUE(view.WaitEnded());
    EXPECT_EQ(three.OpenAttempts(), std::vector<unsigned>{1});
}

TEST_F(EngineTest, ASourceThatCannotBeReadEndsTheStartWithAMessage) {
    test::ScratchDir dir;
    const std::string copy = dir.File("gone.mp3");
    test::WriteAll(copy, test::ReadAll(path_));
    PlayDocument doc(ui_, &output_);
    ASSERT_TRUE(doc.Load(copy));
    // A folder in the deleted file's place: what stands at the name cannot
    // be read (a file that is only deleted is still read through the
    // descriptor its index holds).
    ASSERT_EQ(unlink(copy.c_str()), 0);
    ASSERT_EQ(mkdir(copy.c_str(), 0755), 0);
    EXPECT_FALSE(doc.Play(0, 99));
    EXPECT_FALSE(doc.IsPlaying());
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].id, kStrCannotReadSource);
    EXPECT_EQ(ui_.messages[0].argument, copy);
    EXPECT_TRUE(output_.OpenAttempts().empty());
}

// The engine's failures go to its source as they happen, each naming the
// message its owner shows: a source file that cannot be opened (with the
// system's error), no device to ask, a device that refuses to open (with the
// sound system's text).
TEST(EngineFailures, EachFailureReachesTheSourceOnce) {
    struct Source : PlaybackSource {
        bool GetNextRange(PlayRange&) override { return false; }
        uint16_t GetFrameGain(uint32_t) const override { return 0xFFFF; }
        void FrameDone() override {}
        void PlaybackEnded() override { ++ended; }
        void PlaybackFailed(Failure failure) override {
            std::lock_guard<std::mutex> lock(mutex);
            failures.push_back(std::move(failure));
        }
        std::mutex mutex;
        std::vector<Failure> failures;
        std::atomic<int> ended{0};
    };
    const std::string path = ToneFile44k();
    ASSERT_FALSE(path.empty());
    test::ScratchDir dir;
    const std::string gone = dir.File("gone.mp3");
    struct Case {
        const char* name;
        std::string file;
        unsigned devices;
        WaveResult openError;  // of device 0
        Failure expected;
    };
    VirtualWaveOutput probe;
    const Case cases[] = {
        {"unreadable source", gone, 1, kWaveOk, {FailureKind::NotFound, "", ENOENT, kStrCannotReadSource, gone}},
        {"no device", path, 0, kWaveOk, {FailureKind::Device, "", 0, kStrNoAudioDevice, ""}},
        {"refused device", path, 1, 7, {FailureKind::Device, probe.ErrorText(7), 0, kStrNoAudioDevice, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Source source;
        VirtualWaveOutput output(c.devices);
        if (c.openError != kWaveOk) output.FailOpen(0, c.openError);
        {
            CWavePlayer engine(source);
            engine.SetWaveOutput(&output);
            engine.BeginRun(PlayRange{StretchOf(c.file, 0, UINT64_MAX), 0});
            if (c.file == path) {
                ASSERT_TRUE(output.WaitFor([&] { return source.ended > 0; }, 10s));
            }
        }
        ASSERT_EQ(source.failures.size(), 1u);
        const Failure& f = source.failures[0];
        EXPECT_EQ(f.kind, c.expected.kind);
        EXPECT_EQ(f.reason, c.expected.reason);
        EXPECT_EQ(f.error, c.expected.error);
        EXPECT_EQ(f.message, c.expected.message);
        EXPECT_EQ(f.argument, c.expected.argument);
    }
}

TEST_F(EngineTest, AStartAfterItsEndChangesNothing) {
    PlayRange range{{path_, 8000, 4000, 8000, {}}, 0};
    EXPECT_FALSE(doc_->Playback().BeginRun(range));
    EXPECT_TRUE(ui_.messages.empty());
    EXPECT_TRUE(output_.OpenAttempts().empty());
}

TEST_F(EngineTest, AWriteTheDeviceRefusesEndsPlaybackOnce) {
    output_.FailWritesAfter(5);
    doc_->Play(0, 99);
    ASSERT_TRUE(view_.WaitEnded());
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(view_.ended, 1);
    EXPECT_EQ(output_.BuffersPlayed(), 5u);
    EXPECT_TRUE(AllBuffersBack());
}

// A decoder that never gives output, and a factory that makes none.
class SilentDecoder : public Decoder {
public:
    size_t Feed(const uint8_t*, size_t count) override { return count; }
    DecodeResult Decode(uint8_t*, size_t, size_t* written) override {
        *written = 0;
        return kDecodeError;
    }
    DecoderOutputFormat GetOutputFormat() const override { return {2, 44100}; }
};
std::unique_ptr<Decoder> MakeSilentDecoder() { return std::make_unique<SilentDecoder>(); }
std::unique_ptr<Decoder> MakeNoDecoder() { return nullptr; }

TEST_F(EngineTest, ALoopThatCanQueueNothingEnds) {
    doc_->Playback().SetDecoderFactory(MakeSilentDecoder);
    view_.loop = true;
    doc_->Play(0, 49);
    ASSERT_TRUE(view_.WaitEnded());
    EXPECT_FALSE(doc_->IsPlaying());
    EXPECT_EQ(output_.BuffersPlayed(), 0u);
}

TEST_F(EngineTest, NoDecoderMeansNoStart) {
    doc_->Playback().SetDecoderFactory(MakeNoDecoder);
    EXPECT_FALSE(doc_->Play(0, 49));
    EXPECT_FALSE(doc_->IsPlaying());
    EXPECT_TRUE(output_.OpenAttempts().empty());
}

// Frames at 22.05 kHz pasted behind 44.1 kHz frames: the device is opened
// again at the new rate once the queued audio has played.
TEST_F(EngineTest, ASamplingRateChangeReopensTheDevice) {
    const std::string other = ToneFile22k();
    ASSERT_FALSE(other.empty());
    PlayDocument source(ui_, &output_);
    ASSERT_TRUE(source.Load(other));
    ClipboardBlock block;
    source.CopyFrames(block, 0, 49);
    doc_->PasteFrames(block, 100);
    ReleaseClipboardFrames(block);
    doc_->Play(80, 169);  // 20 at 44.1 kHz, 50 at 22.05 kHz, 20 at 44.1 kHz
    ASSERT_TRUE(view_.WaitEnded());
    const auto sessions = output_.Sessions();
    ASSERT_EQ(sessions.size(), 3u);
    EXPECT_EQ(sessions[0].sampleRate, 44100u);
    EXPECT_EQ(sessions[1].sampleRate, 22050u);
    EXPECT_EQ(sessions[2].sampleRate, 44100u);
    EXPECT_EQ(sessions[0].bufferLengths.size(), 20u);
    EXPECT_EQ(sessions[1].bufferLengths.size(), 50u);
    EXPECT_EQ(sessions[2].bufferLengths.size(), 20u);
    EXPECT_EQ(sessions[1].bufferLengths.at(0), 2304u);
    EXPECT_EQ(view_.FrameDones(), 92);
}

}  // namespace
}  // namespace miravel::playtest

namespace miravel::playtest {
namespace {

// The worker holds the play lock while it reports a played buffer (the
// recording user interface runs the playhead notice right there); a stop
// that cannot get the lock within 200 ms goes on without it and leaves the
// parser to the worker.
class SlowView : public CountingView {
public:
    void AdvancePlayhead() override {
        CountingView::AdvancePlayhead();
        Report();
    }
    void JumpPlayhead(uint32_t frame) override {
        CountingView::JumpPlayhead(frame);
        Report();
    }
    std::atomic<bool> slow{false};
    std::atomic<int> played{0};

private:
    void Report() {
        ++played;
        if (slow) std::this_thread::sleep_for(400ms);
    }
};

TEST(EngineStop, AStopWithoutThePlayLockLeavesTheParserToTheWorker) {
    const std::string path = ToneFile44k();
    ASSERT_FALSE(path.empty());
    test::RecordingUserInterface ui;
    VirtualWaveOutput output;
    output.SetManual(true);
    SlowView view;
    PlayDocument doc(ui, &output);
    ASSERT_TRUE(doc.Load(path));
    doc.SetPlaybackView(&view);
    ASSERT_TRUE(doc.Play(0, 500));
    view.slow = true;
    output.PlayBuffers(1);
    ASSERT_TRUE(output.WaitFor([&] { return view.played == 1; }, 5s));
    const auto t0 = std::chrono::steady_clock::now();
    doc.StopPlay();
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 190ms);  // waited for the lock, then went on
    EXPECT_EQ(output.BuffersQueued(), 0u);                     // the sound stopped at once
    ASSERT_TRUE(output.WaitFor([&] { return doc.BuffersInExistence() == 1 && output.OpenDevices() == 0; }, 10s));
    EXPECT_EQ(view.played, 1);
    EXPECT_EQ(view.ended, 0);
    // The engine starts again normally.
    view.slow = false;
    output.SetManual(false);
    doc.Play(10, 19);
    ASSERT_TRUE(view.WaitEnded());
    EXPECT_EQ(view.played, 1 + 10 + 2);
}

}  // namespace
}  // namespace miravel::playtest

namespace miravel::playtest {
namespace {

// Another document saves over the file a play is reading, while it plays:
// the play goes on with the old audio (the replaced file stays readable for
// the indexes that name it, and their name changes under the worker).
TEST(EngineSave, ASaveOverThePlayedFileLeavesThePlayIntact) {
    test::ScratchDir dir;
    const std::string file = dir.File("shared.mp3");
    test::WriteAll(file, test::ReadAll(ToneFile44k()));
    const std::vector<int16_t> original = DecodeWithMpg123(file);  // without the Info frame
    test::RecordingUserInterface ui;
    VirtualWaveOutput output;
    output.SetSpeed(6.0);
    CountingView view;
    PlayDocument player(ui, &output), saver(ui, &output);
    ASSERT_TRUE(player.Load(file));
    ASSERT_TRUE(saver.Load(file));
    player.EraseFrames(100, 100);  // two segments: the second is opened by name during the play
    player.SetPlaybackView(&view);
    player.Play(0, 599);
    ASSERT_TRUE(output.WaitFor([&] { return output.BuffersPlayed() >= 30; }, 10s));
    saver.EraseFrames(0, 500);
    ASSERT_TRUE(saver.OnSaveDocument(file));
    ASSERT_TRUE(view.WaitEnded(1, 30s));
    const std::vector<int16_t> pcm = output.Played();
    ASSERT_EQ(pcm.size(), 600u * 2304);
    // Output frame k >= 100 is source frame k + 1, which is frame k of
    // mpg123's decoding (it skips the Info frame); a few frames after the
    // splice the decoder has settled.
    for (size_t k = 110; k < 600; ++k)
        for (size_t i = 0; i < 2304; ++i)
            ASSERT_LE(std::abs(pcm[k * 2304 + i] - original[k * 2304 + i]), 1) << "frame " << k;
    EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
}  // namespace miravel::playtest
