#include "stream/stream_exporter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "bitstream/frame_level.h"
#include "resources/user_interface.h"
#include "stream/mpeg_format.h"

namespace miravel {

using namespace bitstream;

bool StreamExporter::WriteOut(const uint8_t* bytes, size_t n, const uint8_t* more, size_t n2) {
    if (!riffMode_) return raw_.Write(bytes, n, more, n2);
    return riff_.AppendData(bytes, n) != 0 && (n2 == 0 || riff_.AppendData(more, n2) != 0);
}

// Writes the run of unchanged frames from the ring, in two pieces when it
// wraps around the ring's end.  Its last frame is held back in a copy
// (HoldFrame): the next frame may be a joint whose repair lays bytes into
// it.
void StreamExporter::FlushRun() {
    if (runBytes_ == 0) return;
    const uint8_t* ringEnd = parser_->ring + parser_->ringSize;
    const size_t keep = runBytes_ - runLastBytes_;
    const size_t head = std::min(keep, static_cast<size_t>(ringEnd - runFirst_));
    if (keep > 0 && !WriteOut(runFirst_, head, parser_->ring, keep - head)) {
        writeFailed_ = true;
        FailWrite(WriterError());
    }
    // The last frame, also where it wraps.
    const uint8_t* last = runFirst_ + keep;
    if (last >= ringEnd) last -= parser_->ringSize;
    const size_t lastHead = std::min(static_cast<size_t>(runLastBytes_), static_cast<size_t>(ringEnd - last));
    uint8_t copy[bitstream::kMaxFrameBytes];
    std::memcpy(copy, last, lastHead);
    std::memcpy(copy + lastHead, parser_->ring, runLastBytes_ - lastHead);
    runBytes_ = 0;
    HoldFrame(copy, runLastBytes_, runLastHeader_);
}

void StreamExporter::HoldFrame(const uint8_t* bytes, unsigned n, const FrameHeader& h) {
    WriteHeldFrame();
    std::memcpy(held_, bytes, n);
    heldBytes_ = n;
    heldHeader_ = h;
}

void StreamExporter::WriteHeldFrame() {
    if (heldBytes_ == 0) return;
    if (!WriteOut(held_, heldBytes_)) {
        writeFailed_ = true;
        FailWrite(WriterError());
    }
    heldBytes_ = 0;
}

// Writes the frame the parser has just handed out.
void StreamExporter::WriteFrame() {
    const FrameHeader& h = parser_->header;
    if (h.layer != kLayerIII) return;  // Layer II frames are left out
    layer3Taken_ = true;
    if (segmentOpens_ && !TakeInfoFrame()) return;

    if (riffMode_ && framesWritten_ == 0) {
        uint8_t format[kMpegFormatBytes];
        BuildMpegFormat(h, SamplingRateHz(h), static_cast<uint16_t>(BitrateKbps(h).value_or(0)), format);
        if (!riff_.WriteFormat(format, sizeof format)) writeFailed_ = true;
        dataStart_ = riff_.BeginData();
        if (dataStart_ == 0) writeFailed_ = true;
        if (writeFailed_) FailWrite(riff_.WriteError());
    }

    // Joint repair: the first frame of a stretch that does not continue the
    // output is rewritten below, where it may get the main data it reaches
    // back for (stream/joint_repair.h).
    const bool atJoint = repairJoints_ && joints_.AtJoint(parser_->lastFramePosition);

    unsigned bytes = h.frameBits / 8u;
    const uint64_t frameOffset = dataStart_ + outputBytes_;
    const uint16_t target = source_ ? source_->TargetGain(framesWritten_ + framesLeftOut_) : kTargetUnchanged;
    GainChange change{};
    if (target != kTargetUnchanged) {
        sideInfo_ = parser_->sideInfo;
        change = ApplyTargetGain(h, sideInfo_, target);
    } else if (newIndex_) {
        change.level = static_cast<uint16_t>(FrameLevel(h, parser_->sideInfo));
    }
    RingBitReader src = parser_->frameStartReader;
    // An info frame is kept in a copy; a frame at a joint may be rewritten.
    bool unchanged = !atJoint && !change.changed && src.bitsLeft == 8 && !infoPending_;
    if (unchanged && h.protectionBit == 0) {
        RingBitReader field = src;
        field.SkipBits(32);
        unchanged = field.GetBits(16) == ComputeCrc(src, h);
    }
    const uint64_t bitPosition = parser_->lastFramePosition;
    FrameHeader written = h;  // as written: a repaired frame has another bit rate
    if (unchanged) {
        // As it lies in the ring: joins the run when it follows the run's
        // last frame in the source.
        if (runBytes_ > 0 && bitPosition != runEndBits_) FlushRun();
        if (runBytes_ == 0) {
            WriteHeldFrame();  // it goes before the run
            runFirst_ = parser_->frameFirstByte;
        }
        runBytes_ += bytes;
        runEndBits_ = bitPosition + h.frameBits;
        runLastBytes_ = bytes;
        runLastHeader_ = h;
    } else {
        // Rewritten in a copy of its own, never in the ring: a frame found
        // after a loss of sync may share bytes with the one before it.  A
        // frame that does not start on a byte boundary is shifted onto one,
        // so that the output holds whole frames.
        FlushRun();
        if (src.bitsLeft == 8) {
            const auto untilEnd = static_cast<unsigned>(src.last - src.cur + 1);
            if (bytes <= untilEnd) {
                std::memcpy(frame_, src.cur, bytes);
            } else {
                std::memcpy(frame_, src.cur, untilEnd);
                std::memcpy(frame_ + untilEnd, src.first, bytes - untilEnd);
            }
        } else {
            for (unsigned i = 0; i < bytes; ++i) frame_[i] = static_cast<uint8_t>(src.GetBits(8));
        }
        RingBitReader copy;
        copy.Init(frame_, frame_ + bytes - 1);
        if (change.changed) WriteGlobalGains(copy, h, sideInfo_);
        FrameHeader renewed = h;
        if (atJoint) {
            // The frame in front of the joint is the one held back.
            FrameInFront inFront;
            if (heldBytes_ > 0) inFront = {held_, heldBytes_, heldHeader_};
            joints_.Repair(frame_, bytes, renewed, sourceFile_, bitPosition, &inFront);
            copy.Init(frame_, frame_ + bytes - 1);
        }
        RenewCrc(copy, renewed);
        written = renewed;
        if (infoPending_) {
            // The info frame goes out at once: the audio CRC begins after it.
            WriteHeldFrame();
            if (!WriteOut(frame_, bytes)) {
                writeFailed_ = true;
                FailWrite(WriterError());
            }
        } else {
            HoldFrame(frame_, bytes, renewed);
        }
    }
    if (repairJoints_) joints_.FrameDone(bitPosition + h.frameBits);
    ++framesWritten_;
    outputBytes_ += bytes;
    if (info_) NoteForInfoFrame(frameOffset, frame_, bytes);

    if (newIndex_) {
        const float duration = FrameDurationMs(h);
        runningMs_ += duration;
        if (!newIndex_->Append(frameOffset * 8u, change.level, SamplingRateHz(h), h.mode,
                               static_cast<uint16_t>(BitrateKbps(written).value_or(0)), static_cast<uint16_t>(duration),
                               static_cast<uint32_t>(runningMs_))) {
            // The index of the written file would lack this frame: the
            // export fails rather than end there.
            writeFailed_ = true;
            Fail(Problem::OutOfMemory);
        }
    }
}

bool StreamExporter::OpenSegmentSource(UniqueFile& source, const std::string& path, const IndexedFrameCheck& check) {
    source.reset(OpenForRead(path.c_str()));
    if (!source) {
        if (failure_ == Problem::None) {
            sourceError_ = errno;
            failedSource_ = path;
        }
        NameMessage(kStrCannotReadSource, path);
        Fail(Problem::SourceUnreadable);
        return false;
    }
    if (!check.SourceMatches(source.get())) {
        FramesMismatch(check, true);
        return false;
    }
    return true;
}

void StreamExporter::FramesMismatch(const IndexedFrameCheck& check, bool identityChanged) {
    const FrameIndex* index = check.Index();
    // A file that is as it was indexed but whose frames are not where its
    // index chunk says: the chunk is wrong, and the user can rescan.
    const bool chunkWrong = !identityChanged && index->FromIndexChunk();
    if (failure_ == Problem::None) failedSource_ = index->DisplayName();
    NameMessage(chunkWrong ? kStrIndexMismatch : kStrSourceChanged, index->DisplayName());
    Fail(chunkWrong ? Problem::IndexMismatch : Problem::SourceChanged);
}

Status StreamExporter::ExportFrames(FileHandle output, const FileStretch& first, FrameIndex* newIndex) {
    return Outcome(Export(output, first, newIndex));
}

bool StreamExporter::Export(FileHandle output, const FileStretch& first, FrameIndex* newIndex) {
    ClearFailure();
    framesWritten_ = 0;
    FileStretch stretch = first;
    IndexedFrameCheck& check = stretch.check;
    UniqueFile source;
    if (!OpenSegmentSource(source, stretch.path, check)) return false;
    parser_ = MakeParser(kStreamRingSize);
    if (!parser_) {
        Fail(Problem::OutOfMemory);
        return false;
    }
    parser_->gainsOnly = true;  // gains are all a fade rewrites
    riffMode_ = output == kNoFile;
    if (!riffMode_ && !raw_.Attach(output, 0)) {
        parser_.reset();
        Fail(Problem::OutOfMemory);  // the writer's buffers
        return false;
    }
    layer3Taken_ = false;
    runningMs_ = 0;
    dataStart_ = 0;
    outputBytes_ = 0;
    runBytes_ = 0;
    heldBytes_ = 0;
    writeFailed_ = false;
    newIndex_ = newIndex;
    bool sourceFailed = false;
    framesLeftOut_ = 0;
    info_.reset();
    infoPending_ = audioCrcOn_ = false;
    infoOffsets_.clear();
    segmentPath_ = stretch.path;
    segmentOpens_ = true;  // its first frame may be an info frame
    WriteLeadingTags();

    // The output starts with no joint where it starts as its source does.
    const FrameIndex* firstIndex = check.Index();
    joints_.Reset();
    joints_.BeginStretch(stretch.path, firstIndex ? firstIndex->Count() > 0 &&
                                                        stretch.startBits == firstIndex->BitOffsetAt(0)
                                                  : stretch.startBits == 0);
    sourceFile_ = source.get();
    Reposition(parser_.get(), source.get(), static_cast<int64_t>(stretch.seekBits / 8u));
    parser_->trustedPosition = stretch.seekBits;  // the segment's first frame, also off a byte boundary
    Fill(parser_.get(), source.get());
    // A whole file is read the way the loader scans it.
    if (stretch.seekBits == 0) ExpectFramesAfterLeadingTag(parser_.get(), source.get());
    while (!writeFailed_) {
        ui_.DispatchPendingMessages();
        const int rc = NextFrame(parser_.get());
        bool segmentDone = false;
        if (rc == NeedData) {
            FlushRun();  // the refill may overwrite what lies behind the reader
            segmentDone = !Fill(parser_.get(), source.get());
        } else if (rc == FrameReady) {
            const FrameHeader& h = parser_->header;
            if (parser_->lastFramePosition > stretch.endBits) {
                segmentDone = true;
            } else if (check.Active()) {
                // The index decides: its frames are taken, whatever a scan
                // from here would confirm.
                const auto verdict =
                    check.Judge(parser_->lastFramePosition, h.layer == kLayerIII, SamplingRateHz(h));
                if (verdict == IndexedFrameCheck::Verdict::Mismatch) {
                    FramesMismatch(check, !check.SourceMatches(source.get()));
                    sourceFailed = true;
                    break;
                }
                if (verdict == IndexedFrameCheck::Verdict::Take) WriteFrame();
            } else if (stretch.startBits == 0 && !layer3Taken_ && parser_->confirmedFrames == 0) {
                parser_->framesInSequence = 0;  // an unconfirmed frame at the start of a file
            } else {
                WriteFrame();
            }
        }
        if (!segmentDone) continue;

        // Every frame the index lists for the segment must have been met:
        // a source cut short, or frames moved, end here.
        if (!check.Complete()) {
            FramesMismatch(check, !check.SourceMatches(source.get()));
            sourceFailed = true;
            break;
        }
        source.reset();
        std::optional<FileStretch> next = source_ ? source_->NextSegment() : std::nullopt;
        if (!next) break;
        stretch = std::move(*next);
        if (!OpenSegmentSource(source, stretch.path, check)) {
            sourceFailed = true;
            break;
        }
        FlushRun();
        segmentPath_ = stretch.path;
        segmentOpens_ = true;
        joints_.BeginStretch(stretch.path);
        sourceFile_ = source.get();
        Reposition(parser_.get(), source.get(), static_cast<int64_t>(stretch.seekBits / 8u));
        parser_->trustedPosition = stretch.seekBits;  // the segment's first frame, also off a byte boundary
        Fill(parser_.get(), source.get());
    }
    if (!sourceFailed) {
        FlushRun();
        WriteHeldFrame();
    }
    runBytes_ = 0;
    heldBytes_ = 0;
    if (!sourceFailed) FinishInfoFrame();
    if (!sourceFailed && !riffMode_) WriteTrailingTags();
    if (!riffMode_ && !raw_.Close()) {
        writeFailed_ = true;
        FailWrite(raw_.Error());
    }
    source.reset();
    sourceFile_ = kNoFile;
    parser_.reset();
    newIndex_ = nullptr;
    return !sourceFailed && !writeFailed_;
}

Status StreamExporter::ExportRiff(const char* documentPath, const char* targetPath, const FileStretch& first,
                                  FrameIndex* newIndex, const uint8_t* markerRecords, uint32_t markerBytes) {
    ClearFailure();
    framesWritten_ = 0;
    if (!riff_.CreateWrite(targetPath, "WAVE")) {
        FailWrite(riff_.WriteError() != 0 ? riff_.WriteError() : errno);  // the header's write, or the file's creation
        return Outcome(false);
    }
    return Outcome(WriteRiff(documentPath, first, newIndex, markerRecords, markerBytes));
}

Status StreamExporter::ExportRiff(const char* documentPath, FileHandle output, const FileStretch& first,
                                  FrameIndex* newIndex, const uint8_t* markerRecords, uint32_t markerBytes) {
    ClearFailure();
    framesWritten_ = 0;
    if (!riff_.CreateWrite(output, "WAVE")) {
        FailWrite(riff_.WriteError());
        return Outcome(false);
    }
    return Outcome(WriteRiff(documentPath, first, newIndex, markerRecords, markerBytes));
}

// The frames, their index, the markers and the other chunks of
// `documentPath`, into the RIFF file just created.
bool StreamExporter::WriteRiff(const char* documentPath, const FileStretch& first, FrameIndex* newIndex,
                               const uint8_t* markerRecords, uint32_t markerBytes) {
    // The index chunk needs the written frames' index even when the caller
    // keeps none.
    FrameIndexRef own = newIndex ? FrameIndexRef() : FrameIndexRef::Create(EntryReferences::None);
    FrameIndex* index = newIndex ? newIndex : own.get();
    if (!index) Fail(Problem::OutOfMemory);
    bool ok = index && Export(kNoFile, first, index);
    if (ok) {
        ok = riff_.WriteIndex(*index) && riff_.WriteMarkers(markerRecords, markerBytes);
        if (ok) WriteTrailingTags();
        ok = ok && !writeFailed_ && riff_.CopyOtherChunks(documentPath);
        if (!ok) FailWrite(riff_.WriteError());
    }
    const bool closed = riff_.Close();
    if (!closed) FailWrite(riff_.WriteError());
    return closed && ok;
}

// --- Tags and the info frame ---

// Raw output: the tag source's ID3v2 tag opens the file, the frames follow
// it.  RIFF output carries it as a chunk after the frames.
void StreamExporter::WriteLeadingTags() {
    tags_ = tagSource_.empty() ? FileTags() : ReadTags(tagSource_.c_str());
    if (riffMode_ || tags_.id3v2.empty()) return;
    if (!raw_.Write(tags_.id3v2.data(), tags_.id3v2.size())) {
        writeFailed_ = true;
        FailWrite(raw_.Error());
    }
    dataStart_ = tags_.id3v2.size();
}

// Raw output: the APEv2 and ID3v1 tags end the file, in this order.  RIFF
// output: the ID3v2 tag as an "id3 " chunk, unless it comes from a RIFF
// file's chunk, which is copied with that file's other chunks.
void StreamExporter::WriteTrailingTags() {
    bool ok = true;
    if (riffMode_) {
        if (!tags_.id3v2.empty() && !tags_.inRiffChunk)
            ok = riff_.WriteChunk("id3 ", tags_.id3v2.data(), static_cast<uint32_t>(tags_.id3v2.size()));
    } else {
        ok = (tags_.ape.empty() || raw_.Write(tags_.ape.data(), tags_.ape.size())) &&
             (tags_.id3v1.empty() || raw_.Write(tags_.id3v1.data(), tags_.id3v1.size()));
    }
    if (!ok) {
        writeFailed_ = true;
        FailWrite(WriterError());
    }
}

bool StreamExporter::TakeInfoFrame() {
    segmentOpens_ = false;
    // An info frame only ever opens its file, so only a segment's first
    // frame can be one.
    // frame_ is free until the frame is written; infoFrame_ may hold the
    // info frame kept from the first segment.
    const unsigned n = CopyFrameBytes(parser_.get(), frame_);
    const std::optional<InfoFrame> found = FindInfoFrame(frame_, n, parser_->header);
    if (info_ && asEncoded_) asEncoded_ = segmentPath_ == infoPath_;
    if (!found) return true;
    if (framesWritten_ > 0) {
        ++framesLeftOut_;  // no longer at the start: it would describe another file
        return false;
    }
    info_ = found;
    infoPending_ = true;
    infoPath_ = segmentPath_;
    return true;
}

void StreamExporter::NoteForInfoFrame(uint64_t offset, const uint8_t* frame, unsigned bytes) {
    const uint64_t sourceBits = parser_->lastFramePosition;
    if (infoPending_) {
        infoPending_ = false;
        infoOffset_ = offset;
        infoBytes_ = bytes;
        std::memcpy(infoFrame_, frame, bytes);
        // The audio CRC runs over every byte from the next frame on; the
        // writer's thread computes it as it writes.
        audioCrcOn_ = info_->lameAt != 0;
        if (audioCrcOn_) {
            if (riffMode_)
                riff_.BeginChecksum(&InfoCrc);
            else
                raw_.BeginChecksum(&InfoCrc);
        }
        asEncoded_ = true;
        nextSourceBits_ = sourceBits + parser_->header.frameBits;
        // Where the encoder's stream ended in the source: the LAME tag's
        // length, else the Xing byte count, from the info frame's first
        // byte; 0 when neither says.
        auto be32 = [&](size_t at) {
            return uint32_t{frame[at]} << 24 | uint32_t{frame[at + 1]} << 16 | uint32_t{frame[at + 2]} << 8 | frame[at + 3];
        };
        uint64_t streamBytes = info_->lameAt && info_->lameAt + 32 <= bytes ? be32(info_->lameAt + 28) : 0;
        if (streamBytes == 0 && info_->bytesAt && info_->bytesAt + 4 <= bytes) streamBytes = be32(info_->bytesAt);
        infoStreamEndBits_ = streamBytes ? sourceBits + streamBytes * 8 : 0;
        startAsEncoded_ = endAsEncoded_ = true;
        return;
    }
    const bool follows = segmentPath_ == infoPath_ && sourceBits == nextSourceBits_;
    asEncoded_ = asEncoded_ && sourceBits == nextSourceBits_;
    nextSourceBits_ = sourceBits + parser_->header.frameBits;
    if (framesWritten_ == 2) startAsEncoded_ = follows;  // the first audio frame
    // The last frame so far ends the encoder's stream (unknown: as it was).
    endAsEncoded_ = infoStreamEndBits_ == 0 || (segmentPath_ == infoPath_ && nextSourceBits_ == infoStreamEndBits_);
    try {
        infoOffsets_.push_back(static_cast<uint32_t>(offset - infoOffset_));
    } catch (const std::bad_alloc&) {
        writeFailed_ = true;
        Fail(Problem::OutOfMemory);
    }
}

// The info frame, written as it came, now describes the frames after it.
void StreamExporter::FinishInfoFrame() {
    if (!info_ || infoPending_ || writeFailed_) return;
    InfoTotals totals;
    totals.audioFrames = framesWritten_ - 1;
    totals.bytes = outputBytes_;
    totals.frameOffsets = &infoOffsets_;
    if (audioCrcOn_) totals.audioCrc = riffMode_ ? riff_.EndChecksum() : raw_.EndChecksum();
    totals.framesAsEncoded = asEncoded_;
    totals.startAsEncoded = framesWritten_ < 2 || startAsEncoded_;
    totals.endAsEncoded = framesWritten_ < 2 || endAsEncoded_;
    RewriteInfoFrame(infoFrame_, infoBytes_, *info_, totals);
    const bool ok = riffMode_ ? riff_.Patch(infoOffset_, infoFrame_, infoBytes_)
                              : raw_.Patch(infoOffset_, infoFrame_, infoBytes_);
    if (!ok) {
        writeFailed_ = true;
        FailWrite(WriterError());
    }
    audioCrcOn_ = false;
}

Status StreamExporter::Outcome(bool written) const {
    if (written && failure_ == Problem::None) return {};
    Failure failure;
    switch (failure_) {
        case Problem::SourceUnreadable:
            failure = Failure{FailureKind::NotFound, Reason(), sourceError_, {}, {}};
            break;
        case Problem::SourceChanged: failure = miravel::Fail(FailureKind::Changed, Reason()); break;
        case Problem::IndexMismatch: failure = miravel::Fail(FailureKind::BadInput, Reason()); break;
        case Problem::OutOfMemory: failure = OutOfMemoryFailure(); break;
        case Problem::None:
        case Problem::Write: failure = Failure{FailureKind::Io, Reason(), writeError_, {}, {}}; break;
    }
    if (message_ != StringId{}) return std::move(failure).Told(message_, messageArgument_);
    return failure;
}

std::string StreamExporter::Reason() const {
    switch (failure_) {
        case Problem::None: return "the system gave no reason";
        case Problem::SourceUnreadable:
            return "cannot read " + failedSource_ + ": " +
                   (sourceError_ != 0 ? std::strerror(sourceError_) : "the system gave no reason");
        case Problem::SourceChanged: return failedSource_ + " has changed since it was opened";
        case Problem::IndexMismatch: return "the frame index of " + failedSource_ + " does not match its audio";
        case Problem::OutOfMemory: return "out of memory";
        case Problem::Write: return writeError_ != 0 ? std::strerror(writeError_) : "the system gave no reason";
    }
    return {};
}

}  // namespace miravel
