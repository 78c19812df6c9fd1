/*
 * Keeps one window's selection, playhead and play state, and turns the state into the frame range
 * that the document is asked to play, pause, resume or stop. StartPlayMode works out the range
 * before it calls the document. The engine's notices arrive through AdvancePlayhead, JumpPlayhead
 * and OnPlayEnded. ReplayLastMode restarts the last mode on a new selection while loop mode is on.
 */
#include "editor/play_modes.h"

#include <algorithm>

#include "document/audio_document.h"

namespace miravel {

PlayModeState::PlayModeState(AudioDocument* document) : document_(document) { RefreshLastFrame(); }

void PlayModeState::RefreshLastFrame() {
    const uint32_t count = document_ ? document_->GetFrameCount() : 0;
    // With no document or no frames the last frame stays 0, so count - 1 never wraps.
    m_lastFrame = count > 0 ? count - 1 : 0;
}

void PlayModeState::SetSelection(uint32_t start, uint32_t end) {
    // The selection is stored in order, so a drag from right to left still gives start <= end.
    m_selStart = std::min(start, end);
    m_selEnd = std::max(start, end);
    UpdatePlayRange();
}

void PlayModeState::UpdatePlayRange() {
    RefreshLastFrame();
    switch (m_playState) {
        case kPlayToSelection:
            m_playStart = 0;
            m_playEnd = m_selStart;
            break;
        case kPlayAroundSelection:
            // Pre-roll stops at frame 0: a selection starting at 150 with 200 frames of pre-roll
            // plays 0 to 150.
            m_playStart = m_selStart > m_preRoll ? m_selStart - m_preRoll : 0;
            m_playEnd = m_selStart;
            break;
        case kPlayAfterSelection:
            m_playStart = m_selEnd;
            m_playEnd = std::min(m_selEnd + m_postRoll, m_lastFrame);
            break;
        case kPlayBehindSelection:
            m_playStart = m_selEnd;
            m_playEnd = m_lastFrame;
            break;
        case kPlaySelection:
            m_playStart = m_selStart;
            m_playEnd = m_selEnd;
            break;
        case kPlayFromPlayhead:
            m_playStart = m_playhead;
            m_playEnd = m_lastFrame;
            break;
        case kPlayAll:
            m_playStart = 0;
            m_playEnd = m_lastFrame;
            break;
        default:  // stopped and paused keep their range
            break;
    }
}

void PlayModeState::StartPlayMode(int mode) {
    // Stopping first also resets m_lastPlayMode, which the next line sets again.
    if (m_playState != kPlayStopped) StopPlayback();
    m_playState = m_lastPlayMode = mode;
    UpdatePlayRange();
    SetPlayhead(m_playStart);
    bool playing;
    // Both ranges go to the document in one call: from the pre-roll start to the selection start,
    // then from the selection end to the post-roll end, clamped at the last frame.
    if (mode == kPlayAroundSelection)
        playing = document_->PlayAround(m_playStart, m_selStart, m_selEnd, std::min(m_selEnd + m_postRoll, m_lastFrame));
    else
        playing = document_->Play(m_playStart, m_playEnd);
    if (!playing) m_playState = kPlayStopped;  // m_lastPlayMode keeps the mode
}

void PlayModeState::StopPlayback() {
    document_->StopPlay();
    m_playState = m_lastPlayMode = kPlayStopped;
}

void PlayModeState::TogglePause() {
    if (m_playState == kPlayStopped) return;
    if (m_playState == kPlayPaused) {
        document_->Resume();
        m_playState = m_lastPlayMode = m_pausedState;
    } else {
        document_->Pause();
        m_pausedState = m_lastPlayMode = m_playState;
        m_playState = kPlayPaused;
    }
}

void PlayModeState::ReplayLastMode() {
    if (!m_loop) return;
    // A replay happens only while states 0 to 4 run; playing from the playhead, playing all,
    // stopped and paused all return here.
    if (m_playState < kPlayToSelection || m_playState > kPlaySelection) return;
    switch (m_lastPlayMode) {
        case kPlayToSelection:
            StartPlayMode(kPlayToSelection);
            break;
        case kPlayAroundSelection:
        case kPlayAfterSelection:
            StartPlayMode(kPlayAroundSelection);
            break;
        case kPlayBehindSelection:
        case kPlaySelection:
        case kPlayFromPlayhead:
        case kPlayAll:
            StartPlayMode(m_lastPlayMode);
            break;
        default:
            break;
    }
}

void PlayModeState::SetPlayhead(uint32_t frame) {
    m_playhead = frame;
    if (onPlayheadMoved) onPlayheadMoved(frame);
}

// Each notice moves the playhead through SetPlayhead, so the hook sees every step.
void PlayModeState::AdvancePlayhead() { SetPlayhead(m_playhead + 1); }
void PlayModeState::JumpPlayhead(uint32_t frame) { SetPlayhead(frame); }

// Clearing the last mode as well ends LoopFollowsSelection, so a later mouse selection does not
// replay the play that ended.
void PlayModeState::OnPlayEnded() { m_playState = m_lastPlayMode = kPlayStopped; }

}  // namespace miravel
