// The play modes as a waveform view runs them, without any display: each
// editor window (editor/editor_window_state.h) owns one PlayModeState, which
// holds the window's selection, playhead and play state; the nine Play
// commands (editor/commands.h) start, stop and pause it.  Each mode turns
// the selection into the frame ranges to play and asks the document to play
// them.
//
// The engine's notices (playhead moves, end of playback) reach the
// document's playback view on the user-interface thread: the document hands
// them over with UserInterface::RunOnUiThread, whose tasks a GUI runs in its
// event loop and the command-line tool in its wait loop.  A window without
// a display takes them with PlayModeNotices.  Everything in PlayModeState
// except LoopMode belongs to the user-interface thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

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

// Command identifiers of the Play menu (the other commands of a window are
// in editor/commands.h).
enum PlayCommand : int {
    kCmdPlayFromBeginning = 32773,
    kCmdPlayUnselected = 32774,
    kCmdPlayFromPosition = 32776,
    kCmdPlayComplete = 32777,
    kCmdPlayStop = 32778,
    kCmdPlayPause = 32779,
    kCmdPlayBehindSelection = 32780,
    kCmdPlaySelected = 32781,
    kCmdPlayLoop = 32782,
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

// The playback view of a window without a display (the command-line
// tool's): each notice, run on the user-interface thread, goes straight to
// the window's PlayModeState.
class PlayModeNotices final : public PlaybackView {
public:
    explicit PlayModeNotices(PlayModeState* state) : state_(state) {}

    void AdvancePlayhead() override { state_->AdvancePlayhead(); }
    void JumpPlayhead(uint32_t frame) override { state_->JumpPlayhead(frame); }
    void OnPlayEnded() override { state_->OnPlayEnded(); }
    bool LoopMode() const override { return state_->LoopMode(); }

private:
    PlayModeState* state_;
};

}  // namespace miravel
