// The waveform view of a document window: it paints the editor state of
// its window and routes the window's events to the editor layer's rules
// (editor/view_geometry.h, editor/selection_drag.h, editor/level_range.h,
// editor/selection_keys.h for the wheel)
// and command objects (editor/commands.h).  Partial repaints go through
// the window's invalid area: the paint handler redraws only the columns
// inside it, so a playhead step reads and paints at most two columns.
// The active view tells the bars above the documents (StatusReadout) its
// selection, its playhead and the MPEG facts of the frame under it.  Shown
// as the decoded waveform (View menu), the view measures the peaks of its
// document's source files on a worker thread (editor/waveform_peaks.h) and
// repaints as they arrive; the worker never touches the window.
#include "view/vortane_view.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/mdi.h>
#include <wx/utils.h>

#include "document/audio_document.h"
#include "document/frame_entry.h"
#include "editor/commands.h"
#include "editor/selection_keys.h"
#include "settings/settings_store.h"
#include "view/frame_scroll_bar.h"
#include "view/status_readout.h"
#include "view/system_clipboard.h"
#include "view/view_printout.h"
#include "view/vortane_doc.h"
#include "view/window_command_input.h"

namespace miravel {

namespace {

// The view most recently activated or set up.  Only ever compared with a
// view's own address, so it may outlive the view it names.
const CVortaneView* g_activeView = nullptr;

PlayActivity ActivityOf(const EditorWindowState& s) {
    if (s.PlayState() == kPlayStopped) return PlayActivity::Stopped;
    if (s.PlayState() == kPlayPaused) return PlayActivity::Paused;
    return PlayActivity::Playing;
}

// The right button is the only button or key held.
bool RightButtonAlone(const wxMouseEvent& e) {
    return e.RightIsDown() && !e.LeftIsDown() && !e.MiddleIsDown() && !e.ControlDown() && !e.ShiftDown() &&
           !e.AltDown();
}

wxRect Everything() { return {-1000000, -1000000, 2000000, 2000000}; }

// --- what the bars show of a window (null readout: no bars) ---

int32_t TimeAt(const AudioDocument& doc, uint32_t frame) { return static_cast<int32_t>(doc.FrameToMs(frame)); }

// The selection's start and length; empty for a document of at most one
// frame.
void ShowSelection(StatusReadout* out, const AudioDocument& doc, const EditorWindowState& s) {
    if (!out) return;
    if (s.geometry.lastFrame > 0) {
        const int32_t start = TimeAt(doc, s.SelStart());
        out->SetSelStart(start);
        out->SetSelLength(TimeAt(doc, s.SelEnd() + 1) - start);
    } else {
        out->SetSelStart(-1);
        out->SetSelLength(-1);
    }
}

// The MPEG facts of the frame under the playhead.
void ShowFrameFacts(StatusReadout& out, const AudioDocument& doc, uint32_t frame) {
    out.SetMode(doc.GetFrameMode(frame));
    out.SetBitrate(doc.GetFrameBitrate(frame));
    out.SetSampleRate(doc.GetFrameSampleRate(frame));
    out.SetLayer(doc.GetLayer());
}

// All eight fields, or all empty when `shown` is false or the document
// has at most one frame.
void ShowStatus(StatusReadout* out, const AudioDocument& doc, const EditorWindowState& s, bool shown) {
    if (!out) return;
    if (shown && s.geometry.lastFrame > 0) {
        ShowFrameFacts(*out, doc, s.Playhead());
        out->SetTotal(TimeAt(doc, s.geometry.lastFrame + 1));
        out->SetPosition(TimeAt(doc, s.Playhead()));
        ShowSelection(out, doc, s);
        return;
    }
    for (auto field : {&StatusReadout::SetMode, &StatusReadout::SetBitrate, &StatusReadout::SetLayer})
        (out->*field)(-1);
    out->SetSampleRate(-1);
    for (auto field : {&StatusReadout::SetTotal, &StatusReadout::SetPosition, &StatusReadout::SetSelStart,
                       &StatusReadout::SetSelLength})
        (out->*field)(-1);
}

}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(CVortaneView, wxView);

CVortaneView::~CVortaneView() = default;

CVortaneDoc& CVortaneView::Doc() const { return *static_cast<CVortaneDoc*>(GetDocument()); }

bool CVortaneView::IsActiveView() const { return g_activeView == this; }

bool CVortaneView::OnCreate(wxDocument* doc, long flags) {
    if (!wxView::OnCreate(doc, flags)) return false;
    state_ = std::make_unique<EditorWindowState>(&Doc().Core(), doc->GetFirstView() == this);
    state_->PlayModes().onPlayheadMoved = [this](uint32_t frame) { OnPlayheadMoved(frame); };
    input_ = std::make_unique<WindowCommandInput>(*this);
    auto* tmpl = static_cast<VortaneDocTemplate*>(doc->GetDocumentTemplate());
    wxFrame* frame = tmpl->MakeFrame(*doc, *this);
    canvas_ = new WaveformCanvas(frame, this);
    // The main window's own commands (help, About, configuration) are the
    // main window's to run.
    for (const EditorCommand* command : AllCommands()) {
        if (!command->NeedsDocumentWindow()) continue;
        Bind(wxEVT_MENU, &CVortaneView::OnMenuCommand, this, WxIdOfCommand(command->Id()));
        Bind(wxEVT_UPDATE_UI, &CVortaneView::OnUpdateCommand, this, WxIdOfCommand(command->Id()));
    }
    SetFrame(frame);
    frame->Show();
    CallAfter(&CVortaneView::InitialUpdate);
    return true;
}

void CVortaneView::InitialUpdate() {
    brushes_ = WaveformBrushes::From(Doc().Services().colours);
    levels_ = LevelRange{};
    const wxSize client = canvas_->GetClientSize();
    state_->geometry = InitialViewGeometry(client.x, client.y);
    const ViewGeometry& g = state_->geometry;

    scrollBar_ = new CFrameScrollBar;
    scrollBar_->CreateBar(canvas_, ToWxRect(ScrollBandRect(g)));
    ShowScrollBar();
    slider_ = new CLevelSlider;
    slider_->Create(canvas_, this, kLevelColumnWidth, g.drawH, -1, 255);
    PlaceSliderHandles();

    g_activeView = this;
    initialised_ = true;
    OnUpdate(nullptr, nullptr);
    if (state_->IsFirstView()) {
        Doc().Core().SetPlaybackView(this);
        // The frames are read once per document (the document reads them
        // when it opens a file; this finds them read).
        Doc().LoadFrames();
    }
    state_->PlayModes().SetPlayEnd(state_->geometry.lastFrame);
    SetDisplay(WaveformDisplayOf(
        Doc().Services().settings.GetProfileInt(kSettingsSection, kWaveformDisplayValue, 0)));
}

void CVortaneView::OnUpdate(wxView*, wxObject*) {
    if (!initialised_) return;
    UpdateForFrameCount(state_->geometry, Doc().Core().GetFrameCount());
    coded_.KeepOnly(Doc().Core());
    ShowScrollBar();
    // The bars show the active window only.
    if (IsActiveView()) ShowStatus(Doc().Services().readout, Doc().Core(), *state_, true);
    MeasurePeaks();
    canvas_->Refresh(true);
}

void CVortaneView::OnActivateView(bool activate, wxView* activeView, wxView*) {
    if (activate && activeView == this) {
        g_activeView = this;
        if (initialised_) ShowStatus(Doc().Services().readout, Doc().Core(), *state_, true);
    }
}

bool CVortaneView::OnClose(bool deleteWindow) {
    if (!wxView::OnClose(deleteWindow)) return false;
    // The bars go empty until another window is activated.
    if (IsActiveView() && state_) ShowStatus(Doc().Services().readout, Doc().Core(), *state_, false);
    if (state_ && state_->IsFirstView()) {
        if (!state_->IsStopped()) state_->PlayModes().StopPlayback();
        Doc().Core().SetPlaybackView(nullptr);
    }
    peaks_.reset();  // cancels the worker and waits for it
    ShowMeasuring();  // empties the message pane if it told of this window's measuring
    return true;
}

wxPrintout* CVortaneView::OnCreatePrintout() { return new ViewPrintout(this); }

void CVortaneView::RecreateBrushes() {
    brushes_ = WaveformBrushes::From(Doc().Services().colours);
    if (canvas_) canvas_->Refresh(true);
}

// --- painting ---

ColumnStyle CVortaneView::Style() const { return {brushes_, levels_, state_->SelStart(), state_->SelEnd()}; }

// A frame that codes no sound is drawn as silence, however high the gain
// its encoder gave it (210 is common for digital silence).
uint16_t CVortaneView::ReadLevel(uint32_t frame) const {
    const AudioDocument& doc = Doc().Core();
    const uint16_t word = doc.GetFrameDisplay(frame);
    const FrameEntry* entry = doc.Frame(frame);
    if (entry && !coded_.CodesSound(*entry)) return word & 0x8000u;  // a cut edge keeps its mark
    return word;
}

void CVortaneView::OnDraw(wxDC* dc) { PaintClientArea(*dc, Everything()); }

// One read per column in either display: the level word of the column's
// first frame, or the largest figures of all the frames it covers.
void CVortaneView::PaintColumns(wxDC& dc, const FramePaint& plan, const wxRect& clip) {
    if (Display() == WaveformDisplay::Waveform) {
        const AudioDocument& doc = Doc().Core();
        const FigureReader read = [this, &doc](uint32_t first, uint32_t last) {
            return peaks_ ? peaks_->ColumnFigures(doc, first, last) : std::nullopt;
        };
        PaintWaveColumns(dc, plan, Style(), read, clip);
        return;
    }
    const LevelReader read = [this](uint32_t f) { return ReadLevel(f); };
    PaintFrameColumns(dc, plan, Style(), read, clip);
}

void CVortaneView::SetDisplay(WaveformDisplay display) {
    state_->SetDisplay(display);
    if (display == WaveformDisplay::LevelBars) peaks_.reset();
    MeasurePeaks();
    ShowMeasuring();
    if (canvas_) RefreshWaveform();
}

void CVortaneView::MeasurePeaks() {
    if (!initialised_ || Display() != WaveformDisplay::Waveform) return;
    if (!peaks_) {
        // Arrivals run on this thread (RunOnUiThread); those that show in
        // the window repaint the waveform area, whose paint reads one frame
        // per column.
        peaks_ = std::make_unique<WaveformPeaks>(
            Doc().Ui(), [this](const FrameIndex* index, uint32_t first, uint32_t count) {
                const ViewGeometry& g = state_->geometry;
                const uint32_t last = std::min(g.lastFrame, g.firstVisible + g.visibleFrames);
                if (canvas_ && ArrivalShows(Doc().Core(), g.firstVisible, last, index, first, count))
                    RefreshWaveform();
                ShowMeasuring();
            });
    }
    peaks_->Start(Doc().Core());
    ShowMeasuring();
}

void CVortaneView::ShowMeasuring() {
    auto* child = dynamic_cast<wxMDIChildFrame*>(GetFrame());
    wxMDIParentFrame* main = child ? child->GetMDIParent() : nullptr;
    if (!main || !main->GetStatusBar()) return;
    wxString text;
    if (peaks_ && IsActiveView() && Display() == WaveformDisplay::Waveform && !peaks_->Complete()) {
        // The frames of the document's source files, each file once.
        std::vector<const FrameIndex*> sources;
        uint64_t total = 0;
        for (const Segment& s : Doc().Core().Segments())
            if (s.index && std::find(sources.begin(), sources.end(), s.index) == sources.end()) {
                sources.push_back(s.index);
                total += s.index->Count();
            }
        const uint64_t arrived = std::min(peaks_->FramesArrived(), total);
        const int percent = total ? static_cast<int>(arrived * 100 / total) : 0;
        text = wxString::Format(_("Measuring the waveform... %d %%"), percent);
    }
    if (text == measuringShown_) return;
    measuringShown_ = text;
    main->SetStatusText(text, 0);
}

void CVortaneView::PaintClientArea(wxDC& dc, const wxRect& clip) {
    if (!initialised_) return;
    if (IsActiveView()) ShowSelection(Doc().Services().readout, Doc().Core(), *state_);
    const ViewGeometry& g = state_->geometry;
    PaintColumns(dc, PlanViewPaint(g), clip);
    uint32_t playhead = paintedPlayhead_;
    const PlayheadRepaint here = MovePlayhead(g, playhead, paintedPlayhead_);
    if (here.playheadRect) PaintPlayhead(dc, *here.playheadRect, brushes_);
}

void CVortaneView::PaintForPrinting(wxDC& dc) { PaintColumns(dc, PlanViewPaint(state_->geometry, true), Everything()); }

void CVortaneView::RefreshWaveform() { canvas_->RefreshRect(ToWxRect(WaveformRect(state_->geometry)), false); }

void CVortaneView::RefreshPlayhead() { OnPlayheadMoved(paintedPlayhead_); }

// Every playhead move (mouse, play commands, playback notices) ends here:
// the columns under the old and the new position are invalidated.
void CVortaneView::OnPlayheadMoved(uint32_t frame) {
    if (!initialised_) return;
    const PlayheadRepaint r = MovePlayhead(state_->geometry, paintedPlayhead_, frame);
    state_->PlayModes().SetShownPlayhead(r.playhead);
    for (const wxRect& rect : PlayheadRepaintRects(state_->geometry, r)) canvas_->RefreshRect(rect, false);
    StatusReadout* out = Doc().Services().readout;
    if (out && r.playhead < state_->geometry.lastFrame && IsActiveView()) {
        ShowFrameFacts(*out, Doc().Core(), r.playhead);
        out->SetPosition(TimeAt(Doc().Core(), r.playhead));
    }
}

void CVortaneView::ShowScrollBar() {
    if (scrollBar_) scrollBar_->ShowState(state_->geometry.scrollBar);
}

void CVortaneView::PlaceSliderHandles() {
    const int drawH = state_->geometry.drawH;
    slider_->SetHighHandle(HandleY(levels_.high, drawH));
    slider_->SetLowHandle(HandleY(levels_.low, drawH));
}

// --- events from the canvas ---

void CVortaneView::OnCanvasMouse(const wxMouseEvent& event) {
    if (!initialised_) return;
    const ViewGeometry& g = state_->geometry;
    drag_.selStart = state_->SelStart();
    drag_.selEnd = state_->SelEnd();
    drag_.playhead = state_->Playhead();
    MouseContext context;
    context.activeView = IsActiveView();
    context.play = ActivityOf(*state_);
    context.loopFollowsSelection = state_->PlayModes().LoopFollowsSelection();
    const int x = event.GetX(), y = event.GetY();

    MouseOutcome out;
    const wxEventType t = event.GetEventType();
    if (t == wxEVT_LEFT_DOWN) out = LeftButtonDown(drag_, g, x, y);
    else if (t == wxEVT_MOTION) out = MouseMove(drag_, g, context, x, y, RightButtonAlone(event));
    else if (t == wxEVT_LEFT_UP) out = LeftButtonUp(drag_, g, context, x, y, RightButtonAlone(event));
    else if (t == wxEVT_RIGHT_DOWN) out = RightButtonDown(drag_, g, context, x, y);
    else if (t == wxEVT_RIGHT_UP) out = RightButtonUp(drag_, g, context, x, y);

    if (out.captureMouse && !canvas_->HasCapture()) canvas_->CaptureMouse();
    if (out.selectionChanged) state_->SetSelection(drag_.selStart, drag_.selEnd);
    if (out.showSelection) ShowSelection(Doc().Services().readout, Doc().Core(), *state_);
    if (out.repaintWaveform || out.repaintVisibleFrames) RefreshWaveform();
    if (out.playheadMoved) state_->SetPlayhead(out.playhead.playhead);
    if (out.releaseMouse && canvas_->HasCapture()) canvas_->ReleaseMouse();
    if (out.replayLastMode) state_->PlayModes().ReplayLastMode();
    if (out.repaintPlayhead) RefreshPlayhead();
}

void CVortaneView::OnCanvasWheel(const wxMouseEvent& event) {
    if (!initialised_) return;
    WheelInput in;
    in.rotation = event.GetWheelRotation();
    in.delta = event.GetWheelDelta();
    in.horizontal = event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL;
    in.control = event.ControlDown();
    in.x = event.GetX();
    if (!ApplyWheel(state_->geometry, wheelRest_, in)) return;
    ShowScrollBar();
    RefreshWaveform();
}

void CVortaneView::OnCaptureLost() { drag_.capture = false; }

void CVortaneView::OnCanvasSize(int width, int height) {
    if (!initialised_) return;
    ResizeView(state_->geometry, width, height);
    const ViewGeometry& g = state_->geometry;
    scrollBar_->SetSize(ToWxRect(ScrollBandRect(g)));
    ShowScrollBar();
    slider_->SetSize(ToWxRect(LevelColumnRect(g)));
    PlaceSliderHandles();
    canvas_->Refresh(true);
}

void CVortaneView::OnScrollBar(ScrollCode code, int thumbPosition) {
    if (!initialised_) return;
    if (Scroll(state_->geometry, code, scrollBar_->ThumbToFrame(thumbPosition))) RefreshWaveform();
    // The control moved its thumb by itself; it shows the rule's result.
    ShowScrollBar();
}

// --- the level slider ---

LevelDragResult CVortaneView::SetLevelHighFromY(int y) {
    const LevelDragResult r = SetHighFromY(levels_, y, state_->geometry.drawH);
    if (r.accepted) {
        slider_->SetHighHandle(y);
        RefreshWaveform();
    }
    return r;
}

LevelDragResult CVortaneView::SetLevelLowFromY(int y) {
    const LevelDragResult r = SetLowFromY(levels_, y, state_->geometry.drawH);
    if (r.accepted) {
        slider_->SetLowHandle(y);
        RefreshWaveform();
    }
    return r;
}

// --- commands ---

CommandContext CVortaneView::Context(CommandInput& input) {
    CVortaneDoc& doc = Doc();
    return {doc.Core(), *state_, doc.Services().clipboard, doc.Services().ui, input};
}

void CVortaneView::OnMenuCommand(wxCommandEvent& event) {
    const int command = CommandOfWxId(event.GetId());
    // Frames go on the system clipboard as our own block; once another
    // program has copied something, a paste takes that, not our frames,
    // so ours are not pasted.
    if (command == kCmdPaste && !SystemClipboardHoldsOurFrames()) return;
    const CommandResult result = RunCommand(command, Context(*input_));
    if ((command == kCmdCopy || command == kCmdCut) && result.outcome == CommandOutcome::Done) PublishFrameBlock();
    ShowCommandResult(result);
}

CommandResult CVortaneView::RunCommandWith(int command, CommandInput& input) {
    CommandResult result = RunCommand(command, Context(input));
    ShowCommandResult(result);
    return result;
}

void CVortaneView::OnUpdateCommand(wxUpdateUIEvent& event) {
    const EditorCommand* command = FindCommand(CommandOfWxId(event.GetId()));
    if (!command) return;
    const CommandContext context = Context(*input_);
    event.Enable(command->IsEnabled(context));
    if (event.IsCheckable()) event.Check(command->IsChecked(context));
}

// Changes of the document repaint every view through OnUpdate; what a
// command changed in this window alone is shown here, and why it failed
// is told.
void CVortaneView::ShowCommandResult(const CommandResult& result) {
    if (result.failure) TellUser(Doc().Ui(), *result.failure, result.icon);
    if (!initialised_ || !result.redrawWindow) return;
    ShowScrollBar();
    RefreshWaveform();
}

// --- playback notices ---

void CVortaneView::AdvancePlayhead() {
    state_->PlayModes().AdvancePlayhead();
    if (FollowPlayhead(state_->geometry, state_->Playhead())) {
        ShowScrollBar();
        RefreshWaveform();
    }
}

void CVortaneView::JumpPlayhead(uint32_t frame) { state_->PlayModes().JumpPlayhead(frame); }

void CVortaneView::OnPlayEnded() {
    state_->PlayModes().OnPlayEnded();
    RefreshPlayhead();
}

bool CVortaneView::LoopMode() const { return state_->LoopMode(); }

}  // namespace miravel
