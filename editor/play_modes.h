// The play modes as a waveform view runs them, without any display: each
// editor window (editor/editor_window_state.h) owns one PlayModeState, which
// holds the window's selection, playhead and play state; the nine Play
// commands (editor/commands.h) start, stop and pause it.  Each mode turns
// the selection into the frame ranges to play and asks the document to play
// them.
//
// The engine's notices (playhead moves, end of playback) arrive on the
// playback worker thread.  PlaybackNoticeQueue takes them there and hands
// them to the PlayModeState on the thread that owns it (Deliver): a GUI
// calls Deliver from its event loop, the command-line tool from its wait
// loop.  Everything in PlayModeState except LoopMode belongs to that one
// thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include "playback/playback_view.h"

namespace miravel {

class AudioDocument;

// Play states; the values are those of m_playState and m_lastPlayMode.
enum PlayState : int {
    kPlayToSelection = 0,      // from the beginning to the selection
    kPlayAroundSelection = 1,  // the frames before and after the selection
    kPlayAfterSelection = 2,   // the second range of state 1
    kPlayBehindSelection = 3,  // from behind the selection to the end
    kPlaySelection = 4,
    kPlayFromPlayhead = 5,
    kPlayAll = 6,
    kPlayStopped = 7,
    kPlayPaused = 8,
};

inline constexpr uint32_t kPreRollFrames = 200;
inline constexpr uint32_t kPostRollFrames = 200;

class PlayModeState {
public:
    explicit PlayModeState(AudioDocument* document);

    // The selection changed (inclusive frame numbers).
    void SetSelection(uint32_t start, uint32_t end);
    void UpdatePlayRange();
    void StartPlayMode(int mode);
    void StopPlayback();
    void TogglePause();
    // After a mouse selection with loop mode on: the last mode again, on
    // the new selection.
    void ReplayLastMode();
    void ToggleLoop() { m_loop = !m_loop; }

    // Notices from the engine, on the owning thread.
    void AdvancePlayhead();
    void JumpPlayhead(uint32_t frame);
    void OnPlayEnded();
    // Moves the playhead (a GUI repaints it through the hook).
    void SetPlayhead(uint32_t frame);
    std::function<void(uint32_t)> onPlayheadMoved;

    bool LoopMode() const { return m_loop; }  // any thread

    int m_playState = kPlayStopped;
    int m_pausedState = kPlayStopped;
    int m_lastPlayMode = kPlayStopped;
    uint32_t m_playStart = 0;
    uint32_t m_playEnd = 0;
    uint32_t m_selStart = 0;
    uint32_t m_selEnd = 0;
    uint32_t m_playhead = 0;
    uint32_t m_lastFrame = 0;
    const uint32_t m_preRoll = kPreRollFrames;
    const uint32_t m_postRoll = kPostRollFrames;
    std::atomic<bool> m_loop{false};

private:
    void RefreshLastFrame();

    AudioDocument* document_;
};

// Takes the engine's notices on the worker thread and delivers them to a
// PlayModeState on its own thread.
class PlaybackNoticeQueue : public PlaybackView {
public:
    explicit PlaybackNoticeQueue(PlayModeState* state) : state_(state) {}

    void AdvancePlayhead() override;
    void JumpPlayhead(uint32_t frame) override;
    void OnPlayEnded() override;
    bool LoopMode() const override { return state_->LoopMode(); }

    // Applies every queued notice in order; returns how many there were.
    size_t Deliver();
    // Waits until a notice is queued or the time runs out.
    bool WaitForNotice(std::chrono::milliseconds timeout);

private:
    enum class Kind { Advance, Jump, Ended };
    struct Notice {
        Kind kind;
        uint32_t frame;
    };
    void Push(Notice n);

    PlayModeState* state_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Notice> queue_;
};

}  // namespace miravel
