// What one editor window on a document holds, without any display: the
// selection, the playhead and the play state (through the window's
// PlayModeState), whether the window is the document's first view, the
// choice of level bars or waveform, and the waveform's geometry (zoom,
// scrolling and their limits, editor/view_geometry.h).  The window's commands (editor/commands.h) read their
// enabling rules from here and leave their effects here; a GUI window draws
// this state, the command-line tool sets it from its arguments.
//
// Frame numbers are document frame numbers from 0; the selection
// SelStart()..SelEnd() is inclusive, so a collapsed selection (start equal
// to end) still names the one frame the cut, copy and erase commands take.
#pragma once

#include <cstdint>

#include "editor/play_modes.h"
#include "editor/view_geometry.h"
#include "editor/waveform_display.h"

namespace miravel {

class AudioDocument;

class EditorWindowState {
public:
    // `firstView`: the window is the first of the document's views, the one
    // the document sends its playback notices to, and so the only one that
    // may start a play.
    explicit EditorWindowState(AudioDocument* document, bool firstView = true)
        : play_(document), firstView_(firstView) {}
    EditorWindowState(const EditorWindowState&) = delete;
    EditorWindowState& operator=(const EditorWindowState&) = delete;

    // --- Selection and playhead ---
    uint32_t SelStart() const { return play_.SelStart(); }
    uint32_t SelEnd() const { return play_.SelEnd(); }
    // More than one frame selected (the rule of the commands that act on a
    // stretch of frames rather than on one).
    bool HasSpan() const { return play_.SelStart() != play_.SelEnd(); }
    // Selects a..b, in either order.
    void SetSelection(uint32_t a, uint32_t b) { play_.SetSelection(a, b); }
    // The selection down to its first frame; the play range stays as it is.
    void CollapseSelection() { play_.CollapseSelection(); }
    uint32_t Playhead() const { return play_.Playhead(); }
    void SetPlayhead(uint32_t frame) { play_.SetPlayhead(frame); }
    // After a structural edit: the selection collapsed at frame 0 and the
    // playhead at frame 0.
    void ResetToStart() {
        play_.SetSelection(0, 0);
        play_.SetPlayhead(0);
    }

    // --- Play state ---
    PlayModeState& PlayModes() { return play_; }
    const PlayModeState& PlayModes() const { return play_; }
    int PlayState() const { return play_.PlayState(); }
    // Neither playing nor paused: the edits of the document are allowed.
    bool IsStopped() const { return play_.PlayState() == kPlayStopped; }
    bool LoopMode() const { return play_.LoopMode(); }

    // --- Level bars or the decoded waveform (View menu) ---
    WaveformDisplay Display() const { return display_; }
    void SetDisplay(WaveformDisplay display) { display_ = display; }

    // --- Views of the document ---
    bool IsFirstView() const { return firstView_; }
    void SetFirstView(bool first) { firstView_ = first; }

    // --- Waveform geometry ---
    // Zoom, scrolling and the drawing area; the window sets its size and
    // the frame count (ResizeView, UpdateForFrameCount), the zoom commands zoom it
    // and read its limit flags.
    ViewGeometry geometry;

private:
    PlayModeState play_;
    WaveformDisplay display_ = WaveformDisplay::LevelBars;
    bool firstView_;
};

}  // namespace miravel
