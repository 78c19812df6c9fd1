#include "document/audio_document.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "document/wait_cursor.h"
#include "resources/user_interface.h"

namespace miravel {

namespace {

// Removes entries s..e of `table` as AudioDocument::DeleteFrames does: the
// frames on either side of the gap become cut edges (e = s - 1 removes
// nothing and only marks the sides), e is limited to the last entry.  The
// removed entries move to the end of `keep` when it is given, otherwise
// they are deleted.  True when entries were removed (s..e, with e as
// limited); the second result is the number that went to `keep` (fewer
// than removed when memory for it ran out; the rest are deleted).
bool RemoveEntries(FrameTable& table, uint32_t s, uint32_t& e, FrameTable* keep, size_t* kept = nullptr) {
    const size_t count = table.Count();
    if (count == 0 || s > count) return false;
    const uint32_t last = static_cast<uint32_t>(count - 1);
    // e = s - 1 (also 0 - 1) asks for no frame: only the sides are marked.
    const uint32_t asked = e + 1u - s;
    if (asked != 0 && e > last) e = last;
    if (s > 0) table.Get(s - 1)->cutEdge = 1;
    if (asked == 0 ? s <= last : e < last) table.Get(asked == 0 ? s : e + 1)->cutEdge = 1;
    if (asked == 0 || s > last) return false;
    const uint32_t n = e - s + 1;
    const size_t moved = keep ? table.MoveOut(s, n, *keep) : 0;
    if (kept) *kept = moved;
    if (!keep) table.Erase(s, n);
    return true;
}

// Removes frames s..e of `table` (as RemoveEntries) into `step`, an empty
// step of removed frames: the step takes the removed entries themselves,
// as they were before the removal (removing changes only the frames on
// either side).  True when entries were removed.
bool RemoveIntoStep(FrameTable& table, UndoRecord& step, uint32_t s, uint32_t& e) {
    size_t kept = 0;
    const bool removed = RemoveEntries(table, s, e, &step.frames, &kept);
    step.count = static_cast<uint32_t>(kept);
    return removed;
}

}  // namespace

AudioDocument::AudioDocument(UserInterface& ui, const SettingsStore* settings, FrameClipboard* clipboard)
    : ui_(ui),
      settings_(settings),
      clipboard_(clipboard),
      progress_(ui),
      loader_(ui, this),
      exporter_(ui, this),
      playback_(*this, ui, settings) {}

AudioDocument::~AudioDocument() {
    // Playback first: no engine callback may reach a document being torn down.
    playback_.Shutdown();
}

void AudioDocument::AddListener(DocumentListener* listener) {
    if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void AudioDocument::RemoveListener(DocumentListener* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void AudioDocument::Changed(DocumentChange change) {
    if (change == DocumentChange::Loaded || change == DocumentChange::Saved)
        modified_ = false;
    else if (ChangeModifies(change))
        modified_ = true;
    // A copy: a listener may remove itself while it is told.
    const std::vector<DocumentListener*> listeners = listeners_;
    for (DocumentListener* listener : listeners) listener->OnDocumentChanged(*this, change);
}

// --- Accessors ---

uint16_t AudioDocument::GetFrameDisplay(uint32_t i) const {
    const FrameEntry* e = Frame(i);
    if (!e) return 0;
    return static_cast<uint16_t>((static_cast<uint16_t>(e->level) & 0x7FFFu) | (e->cutEdge ? 0x8000u : 0u));
}

uint32_t AudioDocument::GetFrameSampleRate(uint32_t i) const {
    const FrameEntry* e = Frame(i);
    return e ? e->index->SampleRateAt(e->entry) : 0;
}

uint16_t AudioDocument::GetFrameMode(uint32_t i) const {
    const FrameEntry* e = Frame(i);
    return e ? e->index->ModeAt(e->entry) : 0;
}

uint16_t AudioDocument::GetFrameBitrate(uint32_t i) const {
    const FrameEntry* e = Frame(i);
    return e ? e->index->BitrateAt(e->entry) : 0;
}

uint16_t AudioDocument::GetLayer() const {
    const FrameEntry* e = Frame(0);
    return e ? e->index->LayerCode() : 0xFFFF;
}

uint16_t AudioDocument::GetVersionId() const {
    const FrameEntry* e = Frame(0);
    return e ? e->index->VersionCode() : 0xFFFF;
}

uint16_t AudioDocument::GetFrameGain(uint32_t i, uint16_t* unfaded) const {
    const FrameEntry* e = Frame(i);
    if (!e) {
        if (unfaded) *unfaded = 0;
        return 0;
    }
    if (unfaded) *unfaded = e->index->LevelAt(e->entry);
    // Playback reads this on its worker thread while a fade may be changing it.
    return static_cast<uint16_t>(std::atomic_ref<int16_t>(const_cast<FrameEntry*>(e)->level).load(std::memory_order_relaxed));
}

int64_t AudioDocument::FrameToMs(uint32_t n) const {
    if (frames_.Count() == 0 || segments_.empty() || n == 0) return 0;
    int64_t t = 0;
    for (const Segment& s : segments_) {
        const FrameIndex& x = *s.index;
        if (s.count > n) return t + x.EndTimeAt(s.firstEntry + n) - x.EndTimeAt(s.firstEntry);
        t += int64_t{x.EndTimeAt(s.lastEntry)} - x.EndTimeAt(s.firstEntry) + x.DurationAt(s.firstEntry);
        n -= s.count;
        if (n == 0) return t;
    }
    return t;  // beyond the last frame: the total duration
}

void AudioDocument::GetMarkerName(uint32_t i, char* buffer) const {
    if (i < markers_.size()) std::memcpy(buffer, markers_[i].name, kMarkerNameBytes);
}

void AudioDocument::AppendMarker(const Marker& m) {
    markers_.push_back(m);
    Changed(DocumentChange::MarkersChanged);
}

bool AudioDocument::AppendFrame(FrameIndex* index, uint32_t entry, int16_t level) {
    // Loading appends a million entries in a row: their cells come a batch
    // at a time.
    if (!appending_) appending_.reset(new (std::nothrow) FrameEntryBatch);
    FrameEntry* e = appending_ ? appending_->New(index, entry, level, 0, 1.0f) : NewFrameEntry(index, entry, level, 0, 1.0f);
    if (!e) return false;
    if (!frames_.Append(e)) {
        e->index = nullptr;  // the caller keeps its reference
        DeleteFrameEntry(e);
        return false;
    }
    return true;
}

void AudioDocument::FramesAppended() {
    appending_.reset();
    RebuildSegments();
}

bool AudioDocument::AppendFramesOf(FrameIndex& index, uint32_t first, uint32_t last) {
    if (first > last || last >= index.Count() || IsPlaying()) return false;
    const size_t before = frames_.Count();
    bool appended = true;
    for (uint32_t e = first; appended && e <= last; ++e) {
        index.AddRef(1);  // for the entry, which takes it over
        appended = AppendFrame(&index, e, static_cast<int16_t>(index.LevelAt(e)));
        if (!appended) index.Release(1);
    }
    if (!appended) frames_.Erase(before, frames_.Count() - before);
    FramesAppended();
    if (appended) Changed(DocumentChange::Loaded);
    return appended;
}

// --- Segments ---

void AudioDocument::RebuildSegments() {
    segments_.clear();
    const uint32_t n = GetFrameCount();
    if (n == 0) return;
    const FrameEntry* first = frames_.Get(0);
    Segment current{first->index, first->entry, first->entry, 0, 0, 1};
    uint32_t k = 1;
    frames_.ForEach(1, n - 1, [&](const FrameEntry* e) {
        if (e->index == current.index && e->entry == current.lastEntry + 1) {
            current.lastEntry = e->entry;
            current.documentLast = k++;
            return;
        }
        current.count = current.lastEntry - current.firstEntry + 1;
        segments_.push_back(current);
        current = Segment{e->index, e->entry, e->entry, k, k, 1};
        ++k;
    });
    current.count = current.lastEntry - current.firstEntry + 1;
    segments_.push_back(current);
}

// --- Edits ---

void AudioDocument::CopyFrames(ClipboardBlock& block, uint32_t a, uint32_t b) const {
    if (frames_.Count() == 0 || a > b || b >= frames_.Count()) return;
    ReleaseClipboardFrames(block);
    auto copies = std::make_unique<FrameTable>();
    copies->AppendCopies(frames_, a, size_t{b} - a + 1);
    block.count = static_cast<uint32_t>(copies->Count());
    block.frames = std::move(copies);
}

void AudioDocument::PasteFrames(const ClipboardBlock& block, uint32_t p) {
    if (block.count == 0 || !block.frames || IsPlaying()) return;
    if (p > frames_.Count()) p = static_cast<uint32_t>(frames_.Count());
    WaitCursor wait(ui_);
    const uint32_t k = static_cast<uint32_t>(block.frames->Count());
    PushUndo(UndoKind::Inserted, p, k);
    if (!frames_.InsertCopies(p, *block.frames, 0, k)) {
        history_.DropNewest();  // memory ran out: nothing was pasted
        return;
    }
    // A copy that could not be made leaves no hole behind.
    for (uint32_t j = k; j-- > 0;)
        if (!frames_.Get(p + j)) DeleteFrames(p + j, p + j);
    if (k > 0) {
        frames_.Get(p)->cutEdge = 1;
        frames_.Get(p + k - 1)->cutEdge = 1;
    }
    for (Marker& m : markers_)
        if (m.position >= p) m.position += k;
    RebuildSegments();
    Changed(DocumentChange::Pasted);
}

void AudioDocument::MarkersRemoved(uint32_t s, uint32_t e) {
    const uint32_t n = e - s + 1;
    std::vector<Marker> kept;
    kept.reserve(markers_.size());
    for (Marker m : markers_) {
        if (m.position >= s && m.position <= e) continue;
        if (m.position > e) m.position -= n;
        kept.push_back(m);
    }
    markers_.swap(kept);
}

void AudioDocument::DeleteFrames(uint32_t s, uint32_t e) {
    if (RemoveEntries(frames_, s, e, nullptr)) MarkersRemoved(s, e);
}

void AudioDocument::EraseFrames(uint32_t a, uint32_t b) {
    if (frames_.Count() == 0 || IsPlaying() || a > b || a >= frames_.Count()) return;
    WaitCursor wait(ui_);
    if (b >= frames_.Count()) b = GetFrameCount() - 1;
    if (RemoveIntoStep(frames_, PushUndo(UndoKind::Removed, a, 0), a, b)) MarkersRemoved(a, b);
    RebuildSegments();
    Changed(DocumentChange::Erased);
}

void AudioDocument::CropFrames(uint32_t a, uint32_t b) {
    if (frames_.Count() == 0 || IsPlaying() || a > b || a >= frames_.Count()) return;
    WaitCursor wait(ui_);
    const uint32_t last = GetFrameCount() - 1;
    if (b > last) b = last;
    uint32_t e = last;
    if (RemoveIntoStep(frames_, PushUndo(UndoKind::Removed, b + 1, 0), b + 1, e)) MarkersRemoved(b + 1, e);
    e = a - 1;
    if (RemoveIntoStep(frames_, PushUndo(UndoKind::Removed, 0, 0), 0, e)) MarkersRemoved(0, e);
    RebuildSegments();
    Changed(DocumentChange::Cropped);
}

// --- Undo ---

// A new step of the history; a structural step keeps the marker list of
// now.
UndoRecord& AudioDocument::PushUndo(UndoKind kind, uint32_t first, uint32_t count) {
    UndoRecord& step = history_.Push(kind, first, count);
    if (IsStructuralStep(kind)) step.markers = markers_;
    return step;
}

// Reverts step `r` and makes `inverse` the step that reverts that again.
// False when memory ran out before anything changed (`r` is then as it
// was).
bool AudioDocument::ApplyStep(UndoRecord& r, UndoRecord& inverse) {
    inverse.first = r.first;
    // A structural step puts back its marker list; the step that reverts it
    // keeps the list of now.
    if (IsStructuralStep(r.kind)) inverse.markers = markers_;
    if (r.kind == UndoKind::Removed) {
        const uint32_t first = std::min<uint32_t>(r.first, GetFrameCount());
        const uint32_t count = static_cast<uint32_t>(r.frames.Count());
        // The step's entries pass into the table with their references.
        if (!frames_.MoveIn(first, r.frames)) return false;
        inverse.kind = UndoKind::Inserted;
        inverse.first = first;
        inverse.count = count;
    } else if (r.kind == UndoKind::Inserted) {
        inverse.kind = UndoKind::Removed;
        inverse.count = 0;
        if (r.count > 0) {
            uint32_t e = r.first + r.count - 1;
            RemoveIntoStep(frames_, inverse, r.first, e);
        }
    } else if (r.kind == UndoKind::Levels) {
        // The step's gains and levels trade places with the table's.
        const uint32_t n = GetFrameCount();
        const uint32_t count = r.first < n ? std::min(r.count, n - r.first) : 0;
        for (uint32_t k = 0; k < count; ++k) {
            FrameEntry& f = *frames_.Get(r.first + k);
            const GainAndLevel now{f.gain, f.level};
            f.gain = r.levels[k].gain;
            std::atomic_ref<int16_t>(f.level).store(r.levels[k].level, std::memory_order_relaxed);
            r.levels[k] = now;
        }
        inverse.kind = UndoKind::Levels;
        inverse.count = r.count;
        inverse.levels = std::move(r.levels);
        return true;
    } else {
        inverse.kind = UndoKind::Curve;
        inverse.curve = m_nFadeCurve;
        m_nFadeCurve = r.curve;
        return true;
    }
    markers_ = std::move(r.markers);
    RebuildSegments();
    return true;
}

// Takes the next step of `direction`, reverts it and keeps the step that
// reverts that again in the other list; ends in the change funnel
// (`structural` for frames moved).  False when there is no step, when a
// structural step waits while the document plays, or when memory ran out.
bool AudioDocument::StepAcross(EditHistory::Direction direction, DocumentChange structural) {
    const UndoRecord* next = history_.Next(direction);
    if (!next) return false;
    const UndoKind kind = next->kind;
    if (IsStructuralStep(kind) && IsPlaying()) return false;
    WaitCursor wait(ui_);
    if (!history_.Step(direction, [this](UndoRecord& step, UndoRecord& inverse) { return ApplyStep(step, inverse); }))
        return false;
    Changed(IsStructuralStep(kind)        ? structural
            : kind == UndoKind::Levels ? DocumentChange::Faded
                                       : DocumentChange::CurveChanged);
    return true;
}

void AudioDocument::Undo() {
    // While playing, as before: nothing at all for a structural step or
    // for none.
    if (IsPlaying() && (!CanUndo() || UndoIsStructural())) return;
    if (!CanUndo()) {
        ui_.ShowMessage(kStrUndoEmpty, {}, MessageIcon::Information);
        return;
    }
    StepAcross(EditHistory::Direction::Undo, DocumentChange::Undone);
}

void AudioDocument::Redo() { StepAcross(EditHistory::Direction::Redo, DocumentChange::Redone); }

void AudioDocument::ClearUndo() { history_.Clear(); }

}  // namespace miravel
