// A document's playback: the engine (CWavePlayer) and the document's side
// of it.  Play and PlayAround turn frame ranges of the document into
// stretches of its source files, which the engine asks for one after the
// other; a play in loop mode starts again from its first range.  Played
// buffers move the playhead of the view that shows the playback (the
// document's first view) and the end of a play stops it.
//
// Threads.  The engine asks for ranges and gains and reports played buffers
// and failures on its worker thread, under its play lock; the bookkeeping
// below is written by the user-interface thread only while no play runs.
// The playhead notices go to the user-interface thread through a mailbox
// (resources/ui_mailbox.h): they reach the view only if this playback still
// exists and the view is still the document's playback view when they run
// there.  The engine's failures are told to the user there too, in order
// with the notices, also when the document has gone by then (the user
// interface outlives every document).  LoopMode is asked on the feeding
// thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "playback/playback_view.h"
#include "playback/wave_player.h"
#include "resources/ui_mailbox.h"
#include "stream/segments.h"

namespace miravel {

class AudioDocument;
class SettingsStore;
class UserInterface;

class DocumentPlayback final : private PlaybackSource {
public:
    DocumentPlayback(const AudioDocument& document, UserInterface& ui, const SettingsStore* settings);
    ~DocumentPlayback() override;
    DocumentPlayback(const DocumentPlayback&) = delete;
    DocumentPlayback& operator=(const DocumentPlayback&) = delete;

    // Where the sound goes and what decodes it; set while nothing plays.
    void SetWaveOutput(WaveOutput* output) { engine_.SetWaveOutput(output); }
    void SetDecoderFactory(DecoderFactory factory) { engine_.SetDecoderFactory(factory); }
    // The view told about the playhead and the end of playback, and asked
    // for loop mode; null for none.  Set on the user-interface thread.
    void SetView(PlaybackView* view) { view_ = view; }

    // Plays frames first..last: true while the play runs.  False when the
    // document has no frames, the range is empty, playback could not start,
    // or every frame was handed to the device during the start (the queued
    // audio still plays).
    bool Play(uint32_t first, uint32_t last);
    // Plays first1..last1, then first2..last2.
    bool PlayAround(uint32_t first1, uint32_t last1, uint32_t first2, uint32_t last2);
    // The user stops: everything queued is discarded, nothing is reported.
    void Stop();
    void Pause() { engine_.Pause(); }
    void Resume() { engine_.Resume(); }
    bool IsPlaying() const { return playing_ != 0; }
    // No buffer is queued any more and the device is closed.
    bool Drained() const { return engine_.BuffersInExistence() <= 1 && !engine_.DeviceOpen(); }
    const CWavePlayer& Engine() const { return engine_; }
    // Starts the engine on a range of its own (the range tests use).
    bool BeginRun(const PlayRange& range) { return engine_.BeginRun(range); }
    // Called on the feeding thread with every range after a play's first
    // (a second stretch, the part after the selection, a loop); set while
    // nothing plays.  For diagnostics and tests.
    void SetRangeObserver(std::function<void(const PlayRange&)> observer) { rangeObserver_ = std::move(observer); }

    // Ends playback for good: no callback reaches the document afterwards.
    void Shutdown() { engine_.ShutdownPlayback(); }

private:
    // Engine callbacks.
    bool GetNextRange(PlayRange& range) override;
    uint16_t GetFrameGain(uint32_t frameNo) const override;
    void FrameDone() override;
    void PlaybackEnded() override;
    void PlaybackFailed(Failure failure) override;

    bool StartPlay(int mode, uint32_t first1, uint32_t last1, uint32_t first2, uint32_t last2);
    // Walks frames first..last, handing out the stretch of the first
    // segment; the rest follow with ContinueRange.
    void StartRange(uint32_t first, uint32_t last, PlayRange& range);
    bool ContinueRange(PlayRange& range);
    // Runs `notice` on the view on the user-interface thread.
    template <typename Notice>
    void Notify(Notice notice);

    bool NextRangeOf(PlayRange& range);

    const AudioDocument& document_;
    UserInterface& ui_;
    std::function<void(const PlayRange&)> rangeObserver_;
    std::atomic<PlaybackView*> view_{nullptr};  // as the notices find it when they run
    UiMailbox notices_;                          // after the view: closed before it goes
    std::atomic<int> playing_{0};  // 2 while a play runs
    SegmentWalker walk_;           // the stretches of the current frame range not yet delivered
    int m_playMode = 0;            // 0 one range; 1 the first of two is delivered; 2 the second is
    uint32_t m_range1First = 0, m_range1Last = 0;
    uint32_t m_range2First = 0, m_range2Last = 0;
    int32_t m_posCountdown = 0;  // buffers still to play before the playhead jumps
    uint32_t m_posStart = 0;     // where the playhead jumps to
    int32_t m_posCount = 0;      // the countdown after a jump
    CWavePlayer engine_;         // last: it calls back into what is above
};

}  // namespace miravel
