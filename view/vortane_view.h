// The waveform view of a document window: one per window, a second window
// on the same document (Window > New Window) is a second view.  It holds
// its window's editor state (selection, playhead, play modes, zoom and
// scrolling; editor/editor_window_state.h) and the level range, paints the
// document's frames as one column each (or per group of frames when zoomed
// out) and routes the mouse, size, scroll bar and menu commands to the
// editor layer's rules and command objects.  The document's first view also
// takes the playback notices, which the document delivers on the
// user-interface thread.
#pragma once

#include <memory>

#include <wx/docview.h>

#include "editor/editor_window_state.h"
#include "editor/level_range.h"
#include "editor/selection_drag.h"
#include "editor/waveform_display.h"
#include "editor/waveform_peaks.h"
#include "operations/coded_frames.h"
#include "playback/playback_view.h"
#include "view/level_slider.h"
#include "view/waveform_canvas.h"

class wxUpdateUIEvent;

namespace miravel {

class CFrameScrollBar;
class CVortaneDoc;
class CommandInput;
class WindowCommandInput;
struct CommandContext;
struct CommandResult;

class CVortaneView : public wxView, public LevelSliderOwner, public PlaybackView {
public:
    CVortaneView() = default;
    ~CVortaneView() override;

    bool OnCreate(wxDocument* doc, long flags) override;
    // Brushes, geometry, scroll bar, level slider and state, then (first
    // view only) the document's frames.  OnCreate queues it: the first view
    // is made before its document opens the file.
    void InitialUpdate();
    void OnDraw(wxDC* dc) override;
    void OnUpdate(wxView* sender, wxObject* hint) override;
    void OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) override;
    bool OnClose(bool deleteWindow) override;
    wxPrintout* OnCreatePrintout() override;

    // Builds the six brushes again from the process's colours and repaints
    // the whole view (after the user chose a colour).
    void RecreateBrushes();

    // The level slider's handles.
    LevelDragResult SetLevelHighFromY(int y) override;
    LevelDragResult SetLevelLowFromY(int y) override;

    // Playback notices (first view only), on the user-interface thread.
    void AdvancePlayhead() override;
    void JumpPlayhead(uint32_t frame) override;
    void OnPlayEnded() override;
    bool LoopMode() const override;

    // --- from the canvas ---
    // Paints the part of the client area inside `clip`.
    void PaintClientArea(wxDC& dc, const wxRect& clip);
    void OnCanvasMouse(const wxMouseEvent& event);
    // The wheel scrolls; with Ctrl it zooms around the pointer.
    void OnCanvasWheel(const wxMouseEvent& event);
    void OnCanvasSize(int width, int height);
    void OnScrollBar(ScrollCode code, int thumbPosition);
    void OnCaptureLost();
    // Paints the window's frames on paper: twice as high, columns twice as
    // wide, the frames the window shows.
    void PaintForPrinting(wxDC& dc);

    // --- for the window's tests ---
    CVortaneDoc& Doc() const;
    EditorWindowState& State() { return *state_; }
    const LevelRange& Levels() const { return levels_; }
    // The brushes the view paints with (made from the colours at creation
    // and by RecreateBrushes).
    const WaveformBrushes& Brushes() const { return brushes_; }
    WaveformCanvas* Canvas() const { return canvas_; }
    CFrameScrollBar* ScrollBar() const { return scrollBar_; }
    bool IsActiveView() const;
    bool IsInitialised() const { return initialised_; }
    // Level bars or the decoded waveform (View menu; the window state's
    // choice): set, the view measures or drops the peaks and repaints.
    WaveformDisplay Display() const { return state_->Display(); }
    void SetDisplay(WaveformDisplay display);
    // Runs `command` on this window as its menu item does, with `input`
    // answering in place of the window's dialogs (the window's tests answer
    // a file dialog so: a native one has no path until it is shown).
    CommandResult RunCommandWith(int command, CommandInput& input);
    // The decoded waveform's figures; null until the waveform is chosen.
    const WaveformPeaks* Peaks() const { return peaks_.get(); }

private:
    // The context of this window's commands, answered by `input`.
    CommandContext Context(CommandInput& input);
    void OnMenuCommand(wxCommandEvent& event);
    void OnUpdateCommand(wxUpdateUIEvent& event);
    void ShowCommandResult(const CommandResult& result);
    void OnPlayheadMoved(uint32_t frame);
    void RefreshWaveform();
    void RefreshPlayhead();
    void PlaceSliderHandles();
    void ShowScrollBar();
    ColumnStyle Style() const;
    uint16_t ReadLevel(uint32_t frame) const;
    void PaintColumns(wxDC& dc, const FramePaint& plan, const wxRect& clip);
    // Starts measuring whatever the document's frames need (waveform only).
    void MeasurePeaks();
    // While the waveform is being measured, how far, in the main window's
    // message pane (while this window is the active one); emptied when it
    // is done, the level bars are chosen or the window closes.
    void ShowMeasuring();

    std::unique_ptr<EditorWindowState> state_;
    WaveformBrushes brushes_;
    LevelRange levels_;
    SelectionDrag drag_;
    // Where the playhead was last painted; a move repaints the column there.
    uint32_t paintedPlayhead_ = 0;
    int wheelRest_ = 0;  // rotation short of a whole notch
    WaveformCanvas* canvas_ = nullptr;      // owned by the frame
    CLevelSlider* slider_ = nullptr;        // owned by the canvas
    CFrameScrollBar* scrollBar_ = nullptr;  // owned by the canvas
    bool initialised_ = false;
    // Answers the commands' questions with the window's dialogs.
    std::unique_ptr<WindowCommandInput> input_;
    // Measures the source files' peaks on its worker thread while the
    // waveform is shown; dropped (cancelled and joined) when the view closes.
    std::unique_ptr<WaveformPeaks> peaks_;
    // Which frames of the sources shown code sound, for the level bars.
    mutable CodedEntryCache coded_;
    wxString measuringShown_;  // what ShowMeasuring put in the message pane

    wxDECLARE_DYNAMIC_CLASS(CVortaneView);
};

}  // namespace miravel
