#include "document/audio_document.h"

#include <algorithm>
#include <cstring>

#include "document/wait_cursor.h"
#include "resources/user_interface.h"

namespace miravel {

AudioDocument::AudioDocument(UserInterface* ui, const SettingsStore* settings, FrameClipboard* clipboard)
    : StreamLoader(ui),
      StreamExporter(ui),
      CWavePlayer(ui, settings),
      ui_(ui),
      settings_(settings),
      clipboard_(clipboard),
      progress_(ui) {}

AudioDocument::~AudioDocument() {
    // Playback first: no engine callback may reach a document being torn down.
    ShutdownPlayback();
    ClearUndo();
    FreeFrames();
}

void AudioDocument::FreeFrames() {
    for (size_t i = 0; i < frames_.Count(); ++i) DeleteFrameEntry(frames_.Get(i));
    frames_.Truncate(0);
    segments_.clear();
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
    return static_cast<uint16_t>(e->level);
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

bool AudioDocument::AppendFrame(FrameIndex* index, uint32_t entry, int16_t level) {
    FrameEntry* e = NewFrameEntry(index, entry, level, 0, 1.0f);
    if (!e) return false;
    if (!frames_.Append(e)) {
        delete e;  // the caller keeps its reference
        return false;
    }
    return true;
}

// --- Segments ---

void AudioDocument::RebuildSegments() {
    segments_.clear();
    const uint32_t n = GetFrameCount();
    if (n == 0) return;
    const FrameEntry* first = frames_.Get(0);
    Segment current{first->index, first->entry, first->entry, 0, 0, 1};
    for (uint32_t k = 1; k < n; ++k) {
        const FrameEntry* e = frames_.Get(k);
        if (e->index == current.index && e->entry == current.lastEntry + 1) {
            current.lastEntry = e->entry;
            current.documentLast = k;
            continue;
        }
        current.count = current.lastEntry - current.firstEntry + 1;
        segments_.push_back(current);
        current = Segment{e->index, e->entry, e->entry, k, k, 1};
    }
    current.count = current.lastEntry - current.firstEntry + 1;
    segments_.push_back(current);
}

// --- Edits ---

void AudioDocument::CopyFrames(ClipboardBlock& block, uint32_t a, uint32_t b) const {
    if (frames_.Count() == 0 || a > b || b >= frames_.Count()) return;
    ReleaseClipboardFrames(block);
    auto copies = std::make_unique<ChunkedPtrArray<FrameEntry>>();
    for (uint32_t i = a; i <= b; ++i) {
        FrameEntry* c = CopyFrameEntry(*frames_.Get(i));
        if (!c || !copies->Append(c)) {
            DeleteFrameEntry(c);
            break;
        }
    }
    block.count = static_cast<uint32_t>(copies->Count());
    block.frames = std::move(copies);
}

// Opens k empty slots before position p, moving the entries from p on up.
void AudioDocument::InsertSlots(uint32_t p, uint32_t k) {
    const size_t oldCount = frames_.Count();
    for (uint32_t j = 0; j < k; ++j) frames_.Append(nullptr);
    for (size_t i = oldCount; i-- > p;) frames_.Set(i + k, frames_.Get(i));
}

void AudioDocument::PasteFrames(const ClipboardBlock& block, uint32_t p) {
    if (block.count == 0 || !block.frames || m_nPlaying != 0) return;
    if (p > frames_.Count()) p = static_cast<uint32_t>(frames_.Count());
    WaitCursor wait(ui_);
    const uint32_t k = static_cast<uint32_t>(block.frames->Count());
    PushUndo(UndoInserted, p, k);
    InsertSlots(p, k);
    for (uint32_t j = 0; j < k; ++j) frames_.Set(p + j, CopyFrameEntry(*block.frames->Get(j)));
    // A copy that could not be made leaves no hole behind.
    for (uint32_t j = k; j-- > 0;)
        if (!frames_.Get(p + j)) DeleteFrames(p + j, p + j);
    if (k > 0) {
        frames_.Get(p)->cutEdge = 1;
        frames_.Get(p + k - 1)->cutEdge = 1;
    }
    for (Marker& m : markers_)
        if (m.position >= p) m.position += k;
    SetModifiedFlag(true);
    RebuildSegments();
    UpdateAllViews();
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
    const size_t count = frames_.Count();
    if (count == 0 || s > count) return;
    const uint32_t last = static_cast<uint32_t>(count - 1);
    // e = s - 1 (also 0 - 1) asks for no frame: only the sides are marked.
    const uint32_t asked = e + 1u - s;
    if (asked != 0 && e > last) e = last;
    if (s > 0) frames_.Get(s - 1)->cutEdge = 1;
    if (asked == 0 ? s <= last : e < last) frames_.Get(asked == 0 ? s : e + 1)->cutEdge = 1;
    if (asked == 0 || s > last) return;
    const uint32_t n = e - s + 1;
    for (uint32_t i = s; i <= e; ++i) DeleteFrameEntry(frames_.Get(i));
    for (size_t i = size_t{e} + 1; i < count; ++i) frames_.Set(i - n, frames_.Get(i));
    frames_.Truncate(count - n);
    MarkersRemoved(s, e);
}

void AudioDocument::EraseFrames(uint32_t a, uint32_t b) {
    if (frames_.Count() == 0 || a > b || a >= frames_.Count()) return;
    WaitCursor wait(ui_);
    if (b >= frames_.Count()) b = GetFrameCount() - 1;
    PushUndo(UndoRemoved, a, b - a + 1);
    DeleteFrames(a, b);
    SetModifiedFlag(true);
    RebuildSegments();
}

void AudioDocument::CropFrames(uint32_t a, uint32_t b) {
    if (frames_.Count() == 0 || m_nPlaying != 0 || a > b || a >= frames_.Count()) return;
    WaitCursor wait(ui_);
    const uint32_t last = GetFrameCount() - 1;
    if (b > last) b = last;
    PushUndo(UndoRemoved, b + 1, last - b);
    DeleteFrames(b + 1, last);
    PushUndo(UndoRemoved, 0, a);
    DeleteFrames(0, a - 1);
    SetModifiedFlag(true);
    RebuildSegments();
}

// --- Undo ---

void AudioDocument::DeleteUndoRecord(UndoRecord& r) {
    if (r.frames) {
        for (size_t i = 0; i < r.frames->Count(); ++i) DeleteFrameEntry(r.frames->Get(i));
        r.frames.reset();
    }
    r.markers.clear();
}

void AudioDocument::PushUndo(int kind, uint32_t first, uint32_t count) {
    if (undo_.size() >= kMaxUndoSteps) {
        DeleteUndoRecord(undo_.back());
        undo_.pop_back();
    }
    UndoRecord r;
    r.kind = kind;
    r.first = first;
    r.count = count;
    if (kind == UndoRemoved) {
        r.frames = std::make_unique<ChunkedPtrArray<FrameEntry>>();
        for (uint32_t i = first; i < first + count && i < frames_.Count(); ++i) {
            FrameEntry* c = CopyFrameEntry(*frames_.Get(i));
            if (!c || !r.frames->Append(c)) {
                DeleteFrameEntry(c);
                break;
            }
        }
        r.count = static_cast<uint32_t>(r.frames->Count());
    }
    r.markers = markers_;
    undo_.push_front(std::move(r));
}

void AudioDocument::Undo() {
    if (m_nPlaying != 0) return;
    if (undo_.empty()) {
        if (ui_) ui_->ShowMessage(kStrUndoEmpty, {}, MessageIcon::Information);
        return;
    }
    WaitCursor wait(ui_);
    UndoRecord r = std::move(undo_.front());
    undo_.pop_front();
    if (r.kind == UndoRemoved) {
        const uint32_t first = std::min<uint32_t>(r.first, GetFrameCount());
        const uint32_t count = r.frames ? static_cast<uint32_t>(r.frames->Count()) : 0;
        InsertSlots(first, count);
        // The copies pass into the table with their references.
        for (uint32_t j = 0; j < count; ++j) frames_.Set(first + j, r.frames->Get(j));
        r.frames->Truncate(0);
        r.frames.reset();
    } else if (r.count > 0) {
        DeleteFrames(r.first, r.first + r.count - 1);
    }
    markers_ = std::move(r.markers);
    SetModifiedFlag(true);
    RebuildSegments();
}

void AudioDocument::ClearUndo() {
    for (UndoRecord& r : undo_) DeleteUndoRecord(r);
    undo_.clear();
}

}  // namespace miravel
