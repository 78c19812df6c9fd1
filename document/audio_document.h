// One open audio file being edited, without any display.
//
// The document holds a frame table (FrameTable, which owns its entries): an
// ordered sequence of FrameEntry records, each naming one frame of a source
// file through that file's FrameIndex and carrying a fade gain.  Edits move
// entries, never audio; fades change gains and levels.  From the table the
// document derives its segment list (maximal runs of consecutive entries of
// one FrameIndex), which playback and saving walk as stretches of source
// files with one SegmentWalker (stream/segments.h).  Its history
// (EditHistory) keeps the steps to undo and redo; reverting a step is the
// document's.
//
// One change funnel: every change to the document (paste, erase, cut, crop,
// undo, redo, load, save, fades, curve, markers) ends in Changed, which sets the
// modified flag and then tells every listener once (DocumentListener); a
// structural change rebuilds the segment list before that.  Frames come
// into the table only through edits, loads (the loader's sink appends
// them one by one), TakePartOf and AppendFramesOf, each ending there.
//
// The document is built from parts it owns: a StreamLoader that indexes
// its file, a StreamExporter that writes it, and its playback
// (DocumentPlayback, which owns the engine).  They reach the document back
// through small interfaces of their own (IndexedFrameSink, ExportSource,
// PlaybackSource); none of their API is the document's.  While a play runs
// the document refuses structural edits and saving.
//
// Failures of opening and saving come back as Status or Result; the
// document tells them to the user through its UserInterface at the moment
// they happen (TellUser), as the window and the tool show them.
//
// Frame numbers are document frame numbers from 0; ranges are inclusive.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/document_listener.h"
#include "document/document_playback.h"
#include "document/edit_history.h"
#include "document/frame_clipboard.h"
#include "document/frame_entry.h"
#include "document/frame_table.h"
#include "document/marker.h"
#include "document/progress_window.h"
#include "files/durable_replace.h"
#include "resources/result.h"
#include "stream/stream_exporter.h"
#include "stream/segments.h"
#include "stream/stream_loader.h"

namespace miravel {

class SettingsStore;

// A save written to its temporary file and not yet in place
// (AudioDocument::StageSave); dropping it removes the temporary file.
struct StagedSave;
struct StagedSaveDelete {
    void operator()(StagedSave* save) const;
};
using StagedSavePtr = std::unique_ptr<StagedSave, StagedSaveDelete>;

// The later stages of a staged save: flushing its file to the disk and
// closing it (a caller that stages many files holds open only those not
// flushed yet), then putting it in place (flushing it first when that was
// not done), leaving the folder's flush to the caller when `folder` is
// Later (files::FlushFolderOf).  Each tells why not through the document's
// UserInterface, which must outlive the staged save, and returns that
// failure.  Dropping a staged save before its commit leaves the target
// untouched.
Status FlushStagedFile(StagedSave& save);
Status CommitStagedFile(StagedSave& save, files::DurableReplace::FolderFlush folder);

// Value of fade curve `curve` (0 straight, 1 and 2 steep then flat, 3 flat
// then steep; any other number straight) at x in 0..1.
float FadeCurveValue(int curve, float x);

class AudioDocument : private IndexedFrameSink, private ExportSource {
public:
    // `ui` shows the document's messages and progress; `settings` supplies
    // the fade depth, the lead-in and lead-out of the automatic fade and the
    // audio device at the moment of each command (null: the defaults);
    // `clipboard` is the process's clipboard, emptied by a successful save.
    explicit AudioDocument(UserInterface& ui = SilentUi(), const SettingsStore* settings = nullptr,
                           FrameClipboard* clipboard = nullptr);
    ~AudioDocument() override;
    AudioDocument(const AudioDocument&) = delete;
    AudioDocument& operator=(const AudioDocument&) = delete;

    // --- Listeners (the views, the command-line tool, the tests) ---
    // A listener stays registered until it is removed; it must be removed
    // before it goes.
    void AddListener(DocumentListener* listener);
    void RemoveListener(DocumentListener* listener);

    // --- Accessors ---
    uint32_t GetFrameCount() const { return static_cast<uint32_t>(frames_.Count()); }
    // The level, with bit 15 set for a cut edge; 0 for an empty document.
    uint16_t GetFrameDisplay(uint32_t i) const;
    uint32_t GetFrameSampleRate(uint32_t i) const;
    uint16_t GetFrameMode(uint32_t i) const;
    uint16_t GetFrameBitrate(uint32_t i) const;
    // Layer and version code of frame 0's FrameIndex; 0xFFFF when empty.
    uint16_t GetLayer() const;
    uint16_t GetVersionId() const;
    // Start time of frame n in milliseconds (the total duration for n at or
    // beyond the frame count).
    int64_t FrameToMs(uint32_t n) const;
    const FrameEntry* Frame(uint32_t i) const { return i < frames_.Count() ? frames_.Get(i) : nullptr; }
    const std::vector<Segment>& Segments() const { return segments_; }

    // The entry's current level, and its unfaded level through `unfaded`.
    // Playback reads it on its worker thread.
    uint16_t GetFrameGain(uint32_t i, uint16_t* unfaded = nullptr) const;

    // --- Edits ---
    // Copies frames a..b into `block` (count, frames); an empty document
    // leaves the block as it is.
    void CopyFrames(ClipboardBlock& block, uint32_t a, uint32_t b) const;
    // Inserts the block's frames before frame p, with an undo step.
    void PasteFrames(const ClipboardBlock& block, uint32_t p);
    // Removes frames a..b with an undo step.
    void EraseFrames(uint32_t a, uint32_t b);
    // Removes everything outside a..b, in two undo steps.
    void CropFrames(uint32_t a, uint32_t b);

    // --- Fades (each one step of the history) ---
    // Lower gains along the current curve by up to the fade depth: a fade in
    // lowers frame s most and leaves frame e, a fade out the opposite.
    void FadeIn(uint32_t s, uint32_t e);
    void FadeOut(uint32_t s, uint32_t e);
    // A fade in over the lead-in at the start of a..b and a fade out over
    // the lead-out at its end.
    void FadeAuto(uint32_t a, uint32_t b);
    // Gains back to 1.0.
    void FadeDelete(uint32_t a, uint32_t b);
    // Every gain down or up by the fade depth, within 0.0 to 1.0.
    void GainDown(uint32_t a, uint32_t b);
    void GainUp(uint32_t a, uint32_t b);
    // The curve of later fades; a step of the history when it differs from
    // the current one.
    void SetFadeCurve(int curve);
    int FadeCurve() const { return m_nFadeCurve; }

    // --- Undo and redo ---
    // One history of at most kMaxUndoSteps steps to undo and as many to
    // redo.  Every new step (an edit, a fade, a level step, another curve)
    // empties the list to redo.  A structural step is neither undone nor
    // redone while the document plays; a level or curve step is, as fades
    // are made while it plays.
    //
    // Reverts the newest step and keeps it to redo; with none, shows a
    // message.
    void Undo();
    // Carries out again the step undone last; with none, does nothing.
    void Redo();
    // Empties both lists.
    void ClearUndo();
    bool CanUndo() const { return history_.CanUndo(); }
    bool CanRedo() const { return history_.CanRedo(); }
    size_t UndoDepth() const { return history_.UndoDepth(); }
    size_t RedoDepth() const { return history_.RedoDepth(); }
    // The next step to undo (to redo) moves frames; false when there is none.
    bool UndoIsStructural() const { return history_.NextIsStructural(EditHistory::Direction::Undo); }
    bool RedoIsStructural() const { return history_.NextIsStructural(EditHistory::Direction::Redo); }

    // --- Markers ---
    uint32_t GetMarkerCount() const { return static_cast<uint32_t>(markers_.size()); }
    uint32_t GetMarkerPos(uint32_t i) const { return i < markers_.size() ? markers_[i].position : 0; }
    int16_t GetMarkerKind(uint32_t i) const { return i < markers_.size() ? markers_[i].kind : int16_t{PlainMarker}; }
    // Copies the name into `buffer` (at least 100 bytes) for a valid index.
    void GetMarkerName(uint32_t i, char* buffer) const;
    const std::vector<Marker>& Markers() const { return markers_; }
    void AppendMarker(const Marker& m);

    // Replaces every marker (a cue sheet read in); ends in MarkersChanged.
    void ReplaceMarkers(std::vector<Marker> markers);

    // --- Parts (splitting) ---
    // Makes this empty document hold copies of frames first..last of
    // `source`, in the source's output form, with the source's markers in
    // that range (moved to the part's frame numbers; a source in RIFF form
    // only) and the source's file as the file its tags come from, so that
    // OnSaveDocument writes the part as a save of the source would write
    // those frames.  False, with nothing taken, for an empty range, a
    // document that is not empty, or when memory ran out.
    bool TakePartOf(const AudioDocument& source, uint32_t first, uint32_t last);

    // --- A document put together in memory ---
    // Appends entries first..last of `index` at the end, unfaded, each
    // taking a reference of its own, as a load appends the frames it
    // indexes; ends in the Loaded change.  False, with nothing appended,
    // for entries `index` does not have, while the document plays, or when
    // memory ran out.
    bool AppendFramesOf(FrameIndex& index, uint32_t first, uint32_t last);

    // --- Open and save ---
    // Each of these tells the user why it fails through the document's
    // UserInterface, at the moment it fails, as the window and the tool
    // show it, and returns that failure too: its kind for callers that act
    // on it, never to be told again.
    //
    // Opens `path` and reads its markers; the frames are indexed by Scan()
    // (a window runs it when its first view is set up).  Fails when the
    // file cannot be opened (kStrCannotOpen) or memory ran out
    // (kStrLoadOutOfMemory).
    Status OnOpenDocument(const std::string& path);
    // Indexes the opened file's frames; ends in the Loaded change.  Fails
    // when memory ran out (kStrLoadOutOfMemory): the document is then
    // empty, never a part of the file.  A file without frames opens as an
    // empty document after a notice (kStrBadFormat).
    Status Scan();
    // OnOpenDocument and Scan.
    Status Load(const std::string& path);
    // Writes the document in `form` to a temporary file of its own next to
    // `path` (next to the file it names, for a symbolic link), which then
    // replaces that file in one step; a raw file holds no markers, so the
    // user is asked first when there are any.  Fails when there is nothing
    // to save or the document plays (Refused), the user declines the marker
    // question (Cancelled), something other than a file stands at `path`
    // (kStrNotRegularFile), or the write fails (kStrCannotWrite; the
    // document then keeps its changes and its path, the file at `path` is
    // untouched).  The write fails when a source file is no longer the file
    // its frames were indexed from or does not hold them where its index
    // says (kStrSourceChanged, kStrIndexMismatch, told first), and when
    // memory runs out (kStrSaveOutOfMemory).  On success the document
    // refers to the written file, and `form` is its form from then on.
    Status OnSaveDocument(const std::string& path, OutputForm form);
    // The same in the document's form.
    Status OnSaveDocument(const std::string& path) { return OnSaveDocument(path, form_); }
    // Saves to the document's own file (Path()) in its form, unless that
    // file was deleted or moved away since it was opened or last saved:
    // then nothing is written and nothing told, and the failure, of kind
    // Deleted (its argument the path), leaves the caller to ask for another
    // name.  The frames are still there to save under one: the document's
    // frame indexes keep their files open.
    Status Save();

    // The first stage of a save for a caller that writes several files
    // into one folder and flushes them to the disk together (a split into
    // parts): writes the document to a temporary file next to `path` in
    // full in `form` and starts its disk writes, as OnSaveDocument would,
    // with the same messages; fails where OnSaveDocument would fail before
    // its flush.  The document does not come to refer to the file, and the
    // staged save may outlive it: FlushStagedFile and CommitStagedFile
    // finish it.
    Result<StagedSavePtr> StageFile(const std::string& path, OutputForm form);

    // --- Playback ---
    DocumentPlayback& Playback() { return playback_; }
    const DocumentPlayback& Playback() const { return playback_; }
    // The view told about the playhead and the end of playback, and asked
    // for loop mode (the document's first view); null for none.
    void SetPlaybackView(PlaybackView* view) { playback_.SetView(view); }
    bool Play(uint32_t first, uint32_t last) { return playback_.Play(first, last); }
    bool PlayAround(uint32_t first1, uint32_t last1, uint32_t first2, uint32_t last2) {
        return playback_.PlayAround(first1, last1, first2, last2);
    }
    void StopPlay() { playback_.Stop(); }
    void Pause() { playback_.Pause(); }
    void Resume() { playback_.Resume(); }
    bool IsPlaying() const { return playback_.IsPlaying(); }

    // --- State ---
    bool IsModified() const { return modified_; }
    const std::string& Path() const { return m_strPath; }
    // The form a save keeps: RIFF for a file opened from its index chunk,
    // raw for any other, then the form it was last saved in.
    OutputForm Form() const { return form_; }

private:
    // The change funnel: the modified flag, then every listener.
    void Changed(DocumentChange change);

    // Loader and exporter callbacks.
    void OnFrameIndexed(FrameIndex* index, uint32_t frameNumber, uint16_t level, uint64_t bitOffset,
                        uint32_t sampleRate, uint16_t mode, uint16_t bitrateKbps, uint16_t durationMs,
                        uint32_t endTimeMs) override;
    void OnScanFinished() override;
    std::optional<FileStretch> NextSegment() override { return saveWalk_.Next(); }
    uint16_t TargetGain(uint32_t outputFrameNumber) override;

    // Appends a frame of `index` at the end of the table, taking over one
    // reference the caller holds (the loader's sink, for each indexed
    // frame).  Whoever appends calls FramesAppended once at the end.
    bool AppendFrame(FrameIndex* index, uint32_t entry, int16_t level);
    // Gives back the cells AppendFrame took ahead and rebuilds the segments.
    void FramesAppended();
    void RebuildSegments();
    UndoRecord& PushUndo(UndoKind kind, uint32_t first, uint32_t count);
    bool ApplyStep(UndoRecord& r, UndoRecord& inverse);
    bool StepAcross(EditHistory::Direction direction, DocumentChange structural);
    void PushLevelStep(uint32_t a, uint32_t b);
    bool FadeBounds(uint32_t& s, uint32_t& e) const;
    void DeleteFrames(uint32_t s, uint32_t e);
    void MarkersRemoved(uint32_t s, uint32_t e);
    bool Fade(uint32_t s, uint32_t e, bool fadeIn);
    float FadeDepth() const;
    void SetGain(FrameEntry& f, float gain);
    bool ClampRange(uint32_t& a, uint32_t& b) const;

    // OnOpenDocument without telling.
    Status OpenFile(const std::string& path);
    // No file is found at the document's path any more (a link there
    // names none).
    bool FileGone() const;
    // The name to read the document's file by (its tags, a RIFF file's
    // other chunks): its path, or, when the file was deleted or moved away,
    // the held descriptor of the index its frames were read from.
    std::string ReadableFileName() const;
    // A save up to its temporary file written in full, without telling
    // (but for a source's failure, told as the export meets it).
    Result<StagedSavePtr> WriteStaged(const std::string& path, OutputForm form, bool adopt);
    Status WriteFile(files::DurableReplace& replace, FrameIndex* written, OutputForm form);
    bool PrepareAdoption(FrameIndex* written, FrameTable& table);
    void AdoptWrittenFile(FrameIndex* written, const std::string& path, FrameTable& table);

    UserInterface& ui_;
    const SettingsStore* settings_;
    FrameClipboard* clipboard_;
    std::vector<DocumentListener*> listeners_;
    ProgressWindow progress_;
    StreamLoader loader_;
    StreamExporter exporter_;
    std::string m_strPath;
    int m_nFadeCurve = 0;    // 0 to 3
    OutputForm form_ = OutputForm::Raw;
    bool bigFile_ = false;   // the loaded file's size in bits needs more than 32 bits
    Status scanned_;         // the outcome of the last scan
    SegmentWalker saveWalk_;  // the stretches not yet handed to the exporter
    FrameTable frames_;
    std::unique_ptr<FrameEntryBatch> appending_;  // cells for AppendFrame, while frames are appended
    std::vector<Segment> segments_;
    std::vector<Marker> markers_;
    EditHistory history_;
    bool modified_ = false;
    DocumentPlayback playback_;  // last: its engine reads what is above until it is shut down
};

}  // namespace miravel
