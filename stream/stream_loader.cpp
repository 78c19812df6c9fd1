#include "stream/stream_loader.h"

#include <fcntl.h>

#include <cstring>

#include "bitstream/frame_level.h"
#include "resources/user_interface.h"
#include "stream/little_endian.h"
#include "stream/mpeg_format.h"
#include "stream/tags.h"

namespace miravel {

using namespace bitstream;

namespace {

// How long the windows are kept alive after reading an index chunk.
constexpr unsigned kIndexChunkSettleMs = 1000;

}  // namespace

// Closes first; the loader's own reference on the index goes with index_
// (the frames' references stay with whoever keeps them).
StreamLoader::~StreamLoader() { Close(); }

void StreamLoader::Indexed(uint32_t frameNumber, uint16_t level, uint64_t bitOffset, uint32_t sampleRate,
                           uint16_t mode, uint16_t bitrateKbps, uint16_t durationMs, uint32_t endTimeMs) {
    if (sink_)
        sink_->OnFrameIndexed(index_.get(), frameNumber, level, bitOffset, sampleRate, mode, bitrateKbps, durationMs,
                              endTimeMs);
}

void StreamLoader::Finished() {
    if (sink_) sink_->OnScanFinished();
}

bool StreamLoader::Open(const char* path, uint8_t* markerBuffer, uint32_t& markerLength, uint16_t ringSize) {
    Close();
    index_.reset();
    indexChunkMode_ = false;
    rule_ = IndexingRule(false);  // whatever the file opened before was
    const uint32_t capacity = markerBuffer ? markerLength : 0;
    markerLength = 0;
    runningMs_ = 0;
    durationKind_ = ~0u;
    outOfMemory_ = false;
    index_ = FrameIndexRef::Create(references_);  // the loader's own reference, while it holds the index
    if (!index_) {
        outOfMemory_ = true;
        return false;
    }

    // The file as it is now: a save or a play compares it with what it
    // finds then.
    const FileHandle probe = OpenForRead(path);
    if (probe != kNoFile) {
        const int64_t size = bitstream::FileSize(probe);
        fileSizeBits_ = size > 0 ? static_cast<uint64_t>(size) * 8u : 0;
        index_->SetSourceIdentity(IdentityOf(probe));
        // Kept open with the index: its frames stay readable if the file's
        // name goes while they are held.
        index_->HoldSource(UniqueFile(probe));
    }

    // A short 'fmt ' chunk reads as Layer III, MPEG-1.
    uint8_t format[kMpegFormatBytes] = {};
    PutLE16(format + kHeadLayerOffset, 4);
    PutLE16(format + kHeadFlagsOffset, kHeadFlagMpeg1);
    if (chunks_.OpenRead(path, "WAVE", format, sizeof format)) {
        const uint16_t tag = GetLE16(format + kFormatTagOffset);
        if (tag != kWaveFormatMpeg && tag != kWaveFormatMpegLayer3) {
            chunks_.Close();
            index_.reset();
            return false;
        }
        const uint32_t records = chunks_.CountIndexRecords(true);
        uint32_t length = capacity;
        if (markerBuffer && chunks_.ReadMarkers(markerBuffer, length)) markerLength = length;
        chunks_.Close();
        const uint16_t layerWord = GetLE16(format + kHeadLayerOffset);
        if (layerWord != 1 && layerWord != 4) {
            index_.reset();
            return false;
        }
        rule_ = IndexingRule(true);
        if (records > 0 && chunks_.OpenRead(path, "WAVE")) {
            indexChunkMode_ = true;
            index_->SetSourceName(path);
            index_->SetFromIndexChunk(true);
            index_->SetLayerCode(kLayerIII);
            index_->SetVersionCode((GetLE16(format + kHeadFlagsOffset) & kHeadFlagMpeg1) ? kVersionMpeg1 : kVersionMpeg2);
            return true;
        }
        chunks_.Close();
    } else if (chunks_.OpenRead(path, "MPEG")) {
        uint32_t length = capacity;
        if (markerBuffer && chunks_.ReadMarkers(markerBuffer, length)) markerLength = length;
        chunks_.Close();
    }

    // Scan set-up: raw files, "MPEG" forms and "WAVE" files without index.
    parser_ = MakeParser(ringSize);
    if (!parser_) {
        outOfMemory_ = true;
        index_.reset();
        return false;
    }
    parser_->gainsOnly = true;  // the level is all the index keeps
    file_.reset(OpenForRead(path));
    if (!file_) {
        parser_.reset();
        index_.reset();
        return false;
    }
    index_->SetSourceName(path);
    // The descriptor the scan reads is the file the entries describe, and
    // the one the index keeps open.
    index_->SetSourceIdentity(IdentityOf(file_.get()));
    index_->HoldSource(UniqueFile(::fcntl(file_.get(), F_DUPFD_CLOEXEC, 0)));
    Fill(parser_.get(), file_.get());
    // The frame right after an ID3v2 tag is where the tag says the frames
    // begin: taken like a frame at the file's first byte.
    ExpectFramesAfterLeadingTag(parser_.get(), file_.get());
    return true;
}

void StreamLoader::Scan() {
    if (!index_) return;
    if (indexChunkMode_)
        ScanIndexChunk();
    else if (parser_)
        ScanBitstream();
    Close();
}

void StreamLoader::ScanIndexChunk() {
    const uint32_t n = chunks_.CountIndexRecords(false);
    const uint64_t fileSize = chunks_.FileSize();
    // The records are read in one go straight into the index's storage,
    // then made entries one by one.
    FrameIndexEntry* records = n > 0 ? index_->Reserve(n) : nullptr;
    if (n > 0 && !records) outOfMemory_ = true;
    const uint32_t read = records ? chunks_.ReadIndexRecords(records, n) : 0;
    chunks_.Close();
    FrameIndexEntry* next = records;
    for (uint32_t i = 0; i < read && !outOfMemory_; ++i) {
        const FrameIndexEntry e = records[i];
        // A record whose frame header would lie outside the file cannot be
        // a frame of it; it is passed over like an unreadable record.
        if (e.bitOffset / 8u + 4u > fileSize) continue;
        if (next != records + i) std::memcpy(next, &e, sizeof e);
        ++next;
        index_->CommitReserved(1);
        Indexed(index_->Count(), e.level, e.bitOffset, e.sampleRate, e.mode, e.bitrateKbps, e.durationMs, e.endTimeMs);
    }
    Finished();
}

void StreamLoader::ScanBitstream() {
    ScanFrames(parser_.get(), file_.get(), [this] {
        if (rule_.Judge(parser_.get()) != IndexingRule::Take) return true;
        const FrameHeader& h = parser_->header;
        const auto level = static_cast<uint16_t>(FrameLevel(h, parser_->sideInfo));
        const uint32_t kind = (uint32_t{h.id} << 24) | (uint32_t{h.syncBit12} << 16) | (uint32_t{h.layer} << 8) | h.samplingIndex;
        if (kind != durationKind_) {
            durationKind_ = kind;
            duration_ = FrameDurationMs(h);
        }
        const float duration = duration_;
        runningMs_ += duration;
        const auto durationMs = static_cast<uint16_t>(duration);
        const auto endTimeMs = static_cast<uint32_t>(runningMs_);
        const uint64_t bitOffset = parser_->lastFramePosition;
        if (!index_->Append(bitOffset, level, parser_->sampleRate, parser_->mode, parser_->bitrateKbps, durationMs,
                            endTimeMs)) {
            outOfMemory_ = true;  // not the end of the file: the load fails
            return false;
        }
        index_->SetLayerCode(h.layer);
        index_->SetVersionCode(VersionCode(h));
        Indexed(index_->Count(), level, bitOffset, parser_->sampleRate, parser_->mode, parser_->bitrateKbps, durationMs,
                endTimeMs);
        return !outOfMemory_;
    });
    Finished();
}

void StreamLoader::Close() {
    if (indexChunkMode_) {
        indexChunkMode_ = false;
        ui_.DispatchMessagesFor(kIndexChunkSettleMs);
        chunks_.Close();
    }
    chunks_.Close();
    parser_.reset();
    file_.reset();
}

}  // namespace miravel
