// Opening a file into a document and saving a document to a file.
//
// A save writes a temporary file of its own next to the file it replaces
// and replaces that file with it durably (files::DurableReplace), so that at
// any moment the file at `path` is either the whole old file or the whole
// new one, whatever else stands in the folder and whoever else saves there.
// A `path` that is a symbolic link keeps the link: the file it names is
// replaced.  A `path` where something other than a file stands (a folder, a
// device, a FIFO) is refused.  Frame indexes of other documents, undo
// records or the clipboard that still read the old file are first pointed
// at a descriptor of it, which keeps its contents readable after the rename
// for as long as they live.
//
// Every frame index a document reads keeps its file open (FrameIndex::
// HoldSource: the loader's descriptor, or the written file's after a
// save), so a file deleted or moved away while it is open still gives its
// frames to a save under another name.  A save to the document's own file
// (Save) that is no longer there asks for another name instead of making
// the file anew.
#include <fcntl.h>
#include <sys/stat.h>
#include <cerrno>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "bitstream/file_io.h"
#include "document/audio_document.h"
#include "files/durable_replace.h"
#include "resources/user_interface.h"
#include "settings/settings_store.h"

namespace miravel {

namespace {

constexpr uint32_t kMarkerBufferBytes = kMaxMarkers * kMarkerRecordBytes;

// Points every frame index that reads the file at `path` at an open
// descriptor of it, so the file's present contents stay readable after the
// file is replaced.  The descriptor closes with the last such index.
void KeepReadableForIndexes(const std::string& path) {
    auto held = std::make_shared<bitstream::UniqueFile>(bitstream::OpenForRead(path.c_str()));
    if (!*held) return;
    const std::string name = "/proc/self/fd/" + std::to_string(held->get());
    const std::shared_ptr<void> keeper = std::move(held);
    FrameIndex::ForEachNaming(path.c_str(), [&](FrameIndex& x) { x.RetargetSource(name, keeper); });
}

}  // namespace

// --- Opening ---

bool AudioDocument::FileGone() const {
    struct stat st {};
    return !m_strPath.empty() && ::stat(m_strPath.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

std::string AudioDocument::ReadableFileName() const {
    if (!FileGone()) return m_strPath;
    // The index of the frames read from the file opens it by its descriptor.
    for (const Segment& s : segments_)
        if (s.index->DisplayName() == m_strPath) return s.index->ReadableName();
    return m_strPath;
}

Status AudioDocument::OpenFile(const std::string& path) {
    m_strPath = path;
    std::vector<uint8_t> markers(kMarkerBufferBytes);
    uint32_t length = kMarkerBufferBytes;
    scanned_ = {};
    if (!loader_.Open(path.c_str(), markers.data(), length, bitstream::kIndexRingSize)) {
        if (loader_.RanOutOfMemory()) return OutOfMemoryFailure().Told(kStrLoadOutOfMemory, path);
        return Failure{FailureKind::BadInput, {}, 0, kStrCannotOpen, path};
    }
    const uint64_t bits = loader_.FileSizeBits();
    bigFile_ = (bits >> 32) != 0;
    progress_.Begin(0, static_cast<int64_t>(bigFile_ ? bits >> 16 : bits), kStrLoading, path);
    for (uint32_t at = 0; at + kMarkerRecordBytes <= length; at += kMarkerRecordBytes)
        markers_.push_back(DecodeMarker(markers.data() + at));
    return {};
}

Status AudioDocument::OnOpenDocument(const std::string& path) {
    Status opened = OpenFile(path);
    // Running out of memory warns; a file this program does not read is an
    // exclamation.
    if (!opened)
        TellUser(ui_, opened.failure(),
                 opened.failure().kind == FailureKind::OutOfMemory ? MessageIcon::Warning : MessageIcon::Exclamation);
    return opened;
}

Status AudioDocument::Scan() {
    loader_.Scan();
    return scanned_;
}

Status AudioDocument::Load(const std::string& path) {
    Status opened = OnOpenDocument(path);
    if (!opened) return opened;
    return Scan();
}

void AudioDocument::OnFrameIndexed(FrameIndex* index, uint32_t frameNumber, uint16_t level, uint64_t bitOffset,
                                   uint32_t, uint16_t, uint16_t, uint16_t, uint32_t) {
    // The entry takes over the reference the index gained for this frame.
    if (!AppendFrame(index, frameNumber - 1, static_cast<int16_t>(level))) {
        index->Release(1);
        loader_.StopOutOfMemory();  // a document without this frame is not the file
        return;
    }
    progress_.Update(static_cast<int64_t>(bigFile_ ? bitOffset >> 16 : bitOffset));
}

void AudioDocument::OnScanFinished() {
    appending_.reset();
    form_ = loader_.IndexChunkMode() ? OutputForm::Riff : OutputForm::Raw;
    progress_.Hide();
    if (loader_.RanOutOfMemory()) {
        // Part of the file is no document: it stays empty.
        frames_.Clear();
        markers_.clear();
        scanned_ = OutOfMemoryFailure().Told(kStrLoadOutOfMemory, m_strPath);
        TellUser(ui_, scanned_.failure(), MessageIcon::Warning);
    } else if (GetFrameCount() > 0) {
        frames_.Get(0)->cutEdge = 1;
        frames_.Get(frames_.LastIndex())->cutEdge = 1;
        frames_.Get(0)->index->SetSourceName(m_strPath);
    } else {
        // No failure: the file opens as an empty document, after a notice.
        ui_.ShowMessage(kStrBadFormat, m_strPath, MessageIcon::Information);
    }
    m_nFadeCurve = 0;
    RebuildSegments();
    loader_.ReleaseIndex();  // the frames hold the index from now on
    Changed(DocumentChange::Loaded);
}

// --- Saving ---

uint16_t AudioDocument::TargetGain(uint32_t outputFrameNumber) {
    progress_.Update(outputFrameNumber);
    return GetFrameGain(outputFrameNumber);
}

// Writes the frames to the temporary file of `replace` (raw or RIFF);
// succeeds when every frame was written.  What is wrong with a source is
// told as the export meets it, naming the source; the save's own failure
// is its caller's to tell.
Status AudioDocument::WriteFile(files::DurableReplace& replace, FrameIndex* written, OutputForm form) {
    // Exactly the frames the document holds are written.
    saveWalk_ = SegmentWalker(segments_, 0, GetFrameCount() - 1);
    const FileStretch first = *saveWalk_.Next();
    // The tags of the document's file go with it, unless the user said no;
    // a file deleted since it was opened gives them through its descriptor.
    const std::string file = ReadableFileName();
    const bool keepTags =
        (settings_ ? settings_->GetProfileInt(kSettingsSection, kKeepTagsValue, kKeepTagsDefault) : kKeepTagsDefault) != 0;
    exporter_.KeepTags(keepTags, file);
    exporter_.SetWriteBehind(true);  // the file is flushed below: start its disk writes early
    Status exported;
    if (form == OutputForm::Raw) {
        if (!replace.Create()) return SystemFailure(replace.Error());
        exported = exporter_.ExportFrames(replace.Descriptor(), first, written);
    } else {
        size_t n = markers_.size();
        if (n > kMaxMarkers) {
            ui_.ShowMessage(kStrNoMoreMarkers, {}, MessageIcon::Information);
            n = kMaxMarkers;
        }
        std::vector<uint8_t> records(n * kMarkerRecordBytes);
        for (size_t i = 0; i < n; ++i) EncodeMarker(markers_[i], records.data() + i * kMarkerRecordBytes);
        if (!replace.Create()) return SystemFailure(replace.Error());
        exported = exporter_.ExportRiff(file.c_str(), replace.Descriptor(), first, written, records.data(),
                                        static_cast<uint32_t>(records.size()));
    }
    if (!exported) {
        TellUser(ui_, exported.failure(), MessageIcon::Warning);
        return exported;
    }
    // The written index describes the file as written: a later save from
    // it checks that it is still that file.
    written->SetSourceIdentity(IdentityOfPath(replace.TempPath().c_str()));
    return {};
}

// The frame table of the written file, one entry per frame of `written`,
// made before the file replaces the target; false (nothing made) when
// memory ran out: the save then fails and the target stays as it was.
bool AudioDocument::PrepareAdoption(FrameIndex* written, FrameTable& table) {
    // The written index counts no entry references: each adopted frame
    // takes one.
    const uint32_t n = written->Count();
    FrameEntryBatch batch;
    for (uint32_t i = 0; i < n; ++i) {
        FrameEntry* e = batch.New(written, i, static_cast<int16_t>(written->LevelAt(i)), 0, 1.0f);
        if (!e) {
            table.Clear();
            return false;
        }
        written->AddRef(1);
        if (!table.Append(e)) {
            DeleteFrameEntry(e);
            table.Clear();
            return false;
        }
    }
    return true;
}

// The document now consists of the frames of the written file.
void AudioDocument::AdoptWrittenFile(FrameIndex* written, const std::string& path,
                                     FrameTable& table) {
    written->SetSourceName(path);
    // Held open like a loaded file, when it is still the file written.
    bitstream::UniqueFile held(bitstream::OpenForRead(path.c_str()));
    if (held && written->MatchesSource(held.get())) written->HoldSource(std::move(held));
    written->SetVersionCode(GetVersionId());
    written->SetLayerCode(GetLayer());
    frames_ = std::move(table);
    ClearUndo();
    if (clipboard_) clipboard_->Release();
    RebuildSegments();
}

// A save in stages: the temporary file, written in full, and, when the
// document is to refer to it afterwards, the document's frame table for
// after the save, until the file replaces the target.
struct StagedSave {
    StagedSave(const std::string& target, UserInterface& tellUser) : path(target), replace(target), ui(tellUser) {}

    std::string path;
    // Removes the temporary file on every way out that does not replace
    // the target.
    files::DurableReplace replace;
    UserInterface& ui;
    FrameIndexRef written;  // the written file's index; afterwards held only by the frames that adopt it
    FrameTable adopted;
};

void StagedSaveDelete::operator()(StagedSave* save) const { delete save; }

namespace {

// Why the flush or the replacement of a staged save failed.
Failure ReplaceFailure(const StagedSave& save) {
    if (save.replace.FailedStep() == files::DurableReplace::Step::Target)
        return Failure{FailureKind::Refused, "not a file", 0, kStrNotRegularFile, save.path};
    return SystemFailure(save.replace.Error()).Told(kStrCannotWrite, save.path);
}

// Flushes a staged save's file unless done, puts it in place and flushes
// its folder unless `folder` is Later.
Status PutInPlace(StagedSave& save, files::DurableReplace::FolderFlush folder) {
    const std::string& path = save.path;
    files::DurableReplace& replace = save.replace;
    const bool ok = replace.Commit(
        [&] {
            // The indexes may name the file by the link or by the file's own path.
            KeepReadableForIndexes(path);
            if (replace.ReplacedPath() != path) KeepReadableForIndexes(replace.ReplacedPath());
        },
        folder);
    if (!ok) return ReplaceFailure(save);
    return {};
}

}  // namespace

Result<StagedSavePtr> AudioDocument::WriteStaged(const std::string& path, OutputForm form, bool adopt) {
    // A running play reads the segment list that a save rebuilds.
    if (segments_.empty()) return Fail(FailureKind::Refused, "the document holds no frames");
    if (IsPlaying()) return Fail(FailureKind::Refused, "the document is playing");
    StagedSavePtr save(new (std::nothrow) StagedSave(path, ui_));
    if (save) save->written = FrameIndexRef::Create(EntryReferences::None);
    if (!save || !save->written) return OutOfMemoryFailure().Told(kStrSaveOutOfMemory, path);
    if (form == OutputForm::Raw && !markers_.empty() && ui_.AskOkCancel(kStrMarkersLost, m_strPath) != Answer::Ok)
        return Fail(FailureKind::Cancelled, "the user kept the markers");
    progress_.Begin(0, GetFrameCount(), kStrSaving, path);
    // The document's frame table after the save is made before the target
    // is replaced: running out of memory for it fails the save.
    Status wrote = WriteFile(save->replace, save->written.get(), form);
    const bool outOfMemory = wrote ? adopt && !PrepareAdoption(save->written.get(), save->adopted)
                                   : wrote.failure().kind == FailureKind::OutOfMemory;
    if (!wrote || outOfMemory) {
        progress_.Hide();
        save->replace.Abandon();
        if (outOfMemory) return OutOfMemoryFailure().Told(kStrSaveOutOfMemory, path);
        if (save->replace.FailedStep() != files::DurableReplace::Step::None) return ReplaceFailure(*save);
        return std::move(wrote).failure().Told(kStrCannotWrite, path);  // why, in the system's words
    }
    return save;
}

Result<StagedSavePtr> AudioDocument::StageFile(const std::string& path, OutputForm form) {
    Result<StagedSavePtr> save = WriteStaged(path, form, false);
    if (!save) TellUser(ui_, save.failure(), MessageIcon::Warning);
    progress_.Hide();
    if (!save) return save;
    (*save)->written.reset();  // no document adopts it
    (*save)->replace.StartFlush();
    return save;
}

Status FlushStagedFile(StagedSave& save) {
    if (save.replace.Flush()) return {};
    Failure failure = ReplaceFailure(save);
    TellUser(save.ui, failure, MessageIcon::Warning);
    return failure;
}

Status CommitStagedFile(StagedSave& save, files::DurableReplace::FolderFlush folder) {
    Status placed = PutInPlace(save, folder);
    if (!placed) TellUser(save.ui, placed.failure(), MessageIcon::Warning);
    return placed;
}

Status AudioDocument::Save() {
    if (FileGone())
        return Failure{FailureKind::Deleted, m_strPath + " was deleted or moved away while it was open", 0, {},
                       m_strPath};
    return OnSaveDocument(m_strPath, form_);
}

Status AudioDocument::OnSaveDocument(const std::string& path, OutputForm form) {
    const Result<StagedSavePtr> staged = WriteStaged(path, form, true);
    if (!staged) {
        TellUser(ui_, staged.failure(), MessageIcon::Warning);
        return staged.failure();
    }
    StagedSave& save = **staged;
    Status placed = PutInPlace(save, files::DurableReplace::FolderFlush::Now);
    if (!placed) TellUser(ui_, placed.failure(), MessageIcon::Warning);
    progress_.Hide();
    if (!placed) return placed;
    AdoptWrittenFile(save.written.get(), path, save.adopted);
    m_strPath = path;
    form_ = form;
    Changed(DocumentChange::Saved);
    return {};
}

}  // namespace miravel
