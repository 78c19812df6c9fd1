#include "stream/stream_exporter.h"

#include <cstring>

#include "bitstream/frame_level.h"
#include "resources/user_interface.h"
#include "stream/mpeg_format.h"

namespace miravel {

using namespace bitstream;

bool StreamExporter::NextSegment(std::string&, uint64_t&, uint64_t&, uint64_t&) { return false; }

uint16_t StreamExporter::TargetGain(uint32_t) { return kTargetUnchanged; }

void StreamExporter::TakePending() {
    pending_.present = true;
    pending_.header = parser_->header;
    pending_.sideInfo = parser_->sideInfo;
    pending_.start = parser_->frameStartReader;
    pending_.first = parser_->frameFirstByte;
    pending_.end = parser_->frameEndByte;
    pending_.detached = false;
}

// Copies the pending frame out of the ring; its bit reader then walks the
// copy.
void StreamExporter::DetachPending() {
    if (!pending_.present || pending_.detached) return;
    unsigned n;
    if (pending_.first < pending_.end) {
        n = static_cast<unsigned>(pending_.end - pending_.first);
        std::memcpy(pending_.copy, pending_.first, n);
    } else {  // lies across the ring's end
        const uint8_t* ringEnd = parser_->ring + parser_->ringSize;
        const auto head = static_cast<unsigned>(ringEnd - pending_.first);
        const auto tail = static_cast<unsigned>(pending_.end - parser_->ring);
        std::memcpy(pending_.copy, pending_.first, head);
        std::memcpy(pending_.copy + head, parser_->ring, tail);
        n = head + tail;
    }
    const unsigned bitInByte = 8u - pending_.start.bitsLeft;
    pending_.start.Init(pending_.copy, pending_.copy + n - 1);
    pending_.start.bitsLeft = static_cast<uint16_t>(8u - bitInByte);
    pending_.start.Refresh();
    pending_.first = pending_.copy;
    pending_.end = pending_.copy + n;
    pending_.detached = true;
}

bool StreamExporter::WriteBytes(const uint8_t* bytes, size_t n, uint64_t& frameOffset) {
    if (riffMode_) {
        const uint64_t at = riff_.AppendData(bytes, n);
        if (at == 0) return false;
        if (frameOffset == UINT64_MAX) frameOffset = at;
        return true;
    }
    if (frameOffset == UINT64_MAX) frameOffset = outputOffset_;
    outputOffset_ += n;
    return raw_.Write(bytes, n);
}

void StreamExporter::WritePending() {
    if (!pending_.present) return;
    pending_.present = false;
    FrameHeader& h = pending_.header;
    if (h.layer != kLayerIII) return;  // Layer II frames are left out

    const uint32_t sampleRate = SamplingRateHz(h);
    const auto bitrate = static_cast<uint16_t>(BitrateKbps(h));
    if (riffMode_ && framesWritten_ == 0) {
        uint8_t format[kMpegFormatBytes];
        BuildMpegFormat(h, sampleRate, bitrate, format);
        if (!riff_.WriteFormat(format, sizeof format)) writeFailed_ = true;
    }

    // The frame is rewritten in a copy of its own, never in the ring: a
    // frame found after a loss of sync may share bytes with the one before
    // it.  A frame that does not start on a byte boundary is shifted onto
    // one, so that the output holds whole frames.
    const unsigned bytes = h.frameBits / 8u;
    RingBitReader src = pending_.start;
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

    const uint16_t target = TargetGain(framesWritten_);
    const GainChange change = ApplyTargetGain(h, pending_.sideInfo, target);
    if (change.changed) WriteGlobalGains(copy, h, pending_.sideInfo);
    RenewCrc(copy, h);
    ++framesWritten_;

    uint64_t frameOffset = UINT64_MAX;
    if (!WriteBytes(frame_, bytes, frameOffset)) writeFailed_ = true;

    if (newIndex_) {
        const float duration = FrameDurationMs(h);
        runningMs_ += duration;
        if (!newIndex_->Append(frameOffset * 8u, change.level, sampleRate, h.mode, bitrate,
                               static_cast<uint16_t>(duration), static_cast<uint32_t>(runningMs_)))
            writeFailed_ = true;
    }
}

bool StreamExporter::ExportFrames(FileHandle output, const char* sourcePath, uint64_t startBits, uint64_t endBits,
                                  uint64_t seekBits, FrameIndex* newIndex) {
    FileHandle source = OpenForRead(sourcePath);
    if (source == kNoFile) {
        if (ui_) ui_->ShowMessage(kStrCannotReadSource, sourcePath, MessageIcon::Warning);
        return false;
    }
    parser_ = Create(kStreamRingSize);
    if (!parser_) {
        CloseFile(source);
        return false;
    }
    riffMode_ = output == kNoFile;
    if (!riffMode_ && !raw_.Attach(output, 0)) {
        Destroy(parser_);
        parser_ = nullptr;
        CloseFile(source);
        return false;
    }
    pending_.present = false;
    framesWritten_ = 0;
    runningMs_ = 0;
    outputOffset_ = 0;
    writeFailed_ = false;
    newIndex_ = newIndex;
    bool sourceFailed = false;

    Reposition(parser_, source, static_cast<int64_t>(seekBits / 8u));
    parser_->trustedPosition = seekBits;  // the segment's first frame, also off a byte boundary
    Fill(parser_, source);
    bool more = true;
    while (more && !writeFailed_) {
        if (ui_) ui_->DispatchPendingMessages();
        const int rc = NextFrame(parser_);
        bool segmentDone = false;
        if (rc == NeedData) {
            DetachPending();
            segmentDone = !Fill(parser_, source);
        } else if (rc == FrameReady) {
            if (parser_->lastFramePosition > endBits) {
                segmentDone = true;
            } else if (startBits == 0 && !pending_.present && framesWritten_ == 0 && parser_->confirmedFrames == 0) {
                parser_->framesInSequence = 0;  // an unconfirmed frame at the start of a file
            } else {
                WritePending();
                TakePending();
            }
        }
        if (!segmentDone) continue;

        CloseFile(source);
        source = kNoFile;
        std::string path;
        if (!NextSegment(path, startBits, endBits, seekBits)) break;
        source = OpenForRead(path.c_str());
        if (source == kNoFile) {
            if (ui_) ui_->ShowMessage(kStrCannotReadSource, path, MessageIcon::Warning);
            sourceFailed = true;
            break;
        }
        DetachPending();
        Reposition(parser_, source, static_cast<int64_t>(seekBits / 8u));
        parser_->trustedPosition = seekBits;  // the segment's first frame, also off a byte boundary
        Fill(parser_, source);
    }
    if (!sourceFailed) WritePending();
    if (!riffMode_ && !raw_.Close()) writeFailed_ = true;
    CloseFile(source);
    Destroy(parser_);
    parser_ = nullptr;
    newIndex_ = nullptr;
    return !sourceFailed && !writeFailed_;
}

bool StreamExporter::ExportRiff(const char* documentPath, const char* targetPath, const char* sourcePath,
                                uint64_t startBits, uint64_t endBits, uint64_t seekBits, FrameIndex* newIndex,
                                const uint8_t* markerRecords, uint32_t markerBytes) {
    if (!riff_.CreateWrite(targetPath, "WAVE")) return false;
    FrameIndex* index = newIndex ? newIndex : FrameIndex::Create();
    bool ok = index && ExportFrames(kNoFile, sourcePath, startBits, endBits, seekBits, index);
    if (ok) {
        ok = riff_.WriteIndex(*index) && riff_.WriteMarkers(markerRecords, markerBytes) &&
             riff_.CopyOtherChunks(documentPath);
    }
    ok = riff_.Close() && ok;
    if (index && !newIndex) index->Release(index->RefCount());
    return ok;
}

}  // namespace miravel
