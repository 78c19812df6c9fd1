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

inline constexpr uint32_t kPreRollFrames = 200;
inline constexpr uint32_t kPostRollFrames = 200;

// Its fields are its own: the windows and the command-line tool read them
// through its queries and change them through its operations.
class PlayModeState {
public:
    explicit PlayModeState(AudioDocument* document);

    // --- Selection and playhead (inclusive frame numbers) ---
    uint32_t SelStart() const { return m_selStart; }
    uint32_t SelEnd() const { return m_selEnd; }
    uint32_t Playhead() const { return m_playhead; }
    // The selection changed.
    void SetSelection(uint32_t start, uint32_t end);
    // The selection down to its first frame; the play range stays as it is.
    void CollapseSelection() { m_selEnd = m_selStart; }
    // Moves the playhead (a GUI repaints it through the hook).
    void SetPlayhead(uint32_t frame);
    std::function<void(uint32_t)> onPlayheadMoved;
    // The playhead where the window shows it (a GUI keeps it on the last
    // frame it draws), set from within the hook: the hook is not called.
    void SetShownPlayhead(uint32_t frame) { m_playhead = frame; }

    // --- Play state ---
    // One of PlayState; paused keeps the state it paused (PausedState), and
    // the mode last started or paused stays in LastPlayMode until a stop.
    int PlayState() const { return m_playState; }
    int PausedState() const { return m_pausedState; }
    int LastPlayMode() const { return m_lastPlayMode; }
    // The frames the running mode plays, and the document's last frame
    // when the range was last worked out.
    uint32_t PlayStart() const { return m_playStart; }
    uint32_t PlayEnd() const { return m_playEnd; }
    uint32_t LastFrame() const { return m_lastFrame; }
    // The end of the play range until a mode sets the range (a window that
    // shows its frames for the first time ends it at its last frame).
    void SetPlayEnd(uint32_t frame) { m_playEnd = frame; }
    // The play state as if a play had reached it, without asking the
    // document to play, pause or stop: for checking a window's rules in
    // each state without an engine.
    void ForcePlayState(int state, int pausedState = kPlayStopped) {
        m_playState = state;
        m_pausedState = pausedState;
    }

    void UpdatePlayRange();
    void StartPlayMode(int mode);
    void StopPlayback();
    void TogglePause();
    // After a mouse selection with loop mode on: the last mode again, on
    // the new selection.
    void ReplayLastMode();
    void ToggleLoop() { m_loop = !m_loop; }
    bool LoopMode() const { return m_loop; }  // any thread
    // Loop mode is on and the last mode plays from the selection, so a new
    // mouse selection replays it (ReplayLastMode).
    bool LoopFollowsSelection() const {
        return LoopMode() && m_lastPlayMode >= kPlayToSelection && m_lastPlayMode <= kPlaySelection;
    }

    // Notices from the engine, on the owning thread.
    void AdvancePlayhead();
    void JumpPlayhead(uint32_t frame);
    void OnPlayEnded();

private:
    void RefreshLastFrame();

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
