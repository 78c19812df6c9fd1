// Writes an edited frame sequence to a new file, raw or as a RIFF MPEG
// file, without decoding.
//
// Each source file is re-read once through a parser; every Layer III frame
// whose bit position lies inside the requested range is copied, after its
// globalGain values were shifted to the level the owner asks for
// (the ExportSource's TargetGain) and its CRC renewed.  Stretches of files
// (stream/file_stretch.h) follow one another through the ExportSource's
// NextSegment.  A range that starts at bit 0 takes a file's frames the way
// the loader indexes a raw file: until the first Layer III frame has been
// taken, a frame that no frame before it confirms (leading junk, a tag) is
// left out, so a whole raw file is exported in one pass without indexing
// it first.
//
// At every joint (the start of the output unless it is the first frame of
// its source, and each segment that does not continue the previous one in
// its source) the first frame gets the main
// data it reaches back for from its predecessors in its source, so that it
// does not decode as silence or noise (stream/joint_repair.h); JointCounts()
// tells how the joints of the last export went.
//
// A frame is written as soon as the parser hands out the frame after it
// (the one in front of a joint may take bytes for it).  A frame that
// stays as it is (no gain change, a CRC that is already right, starting on
// a byte boundary) is not copied on its own: such frames that follow one
// another in the source go to the writer together, straight from the
// parser's ring, before the parser refills the ring or moves to another
// place.  Any other frame is rewritten in a copy of its own, which is what
// gets written: gains and CRC in place, a frame off the byte boundary
// shifted onto one.  A fresh FrameIndex of the written frames is built on
// the way when one is passed.
//
// A segment may come with the entries of the index it was indexed into
// (an IndexedFrameCheck): the source must then still be the file, in the
// state, the index was made from, and every frame written must be the
// frame the index lists there, all of them (stream/frame_index.h).  A file
// changed since, or an index chunk that does not match its audio, is
// reported naming the source, and nothing of it is passed off as the
// document's frames.
//
// Tags are kept when the owner asks (KeepTags; otherwise the output holds
// no tag).  A raw output then carries that file's ID3v2 tag before
// the frames and its APEv2 and ID3v1 tags after them, byte for byte; a
// RIFF output carries the ID3v2 tag as an "id3 " chunk, where RIFF readers
// look for one (ID3v1 and APEv2 tags have no place in a RIFF file and are
// not carried there).  The encoder's info frame (stream/info_frame.h) is
// kept true with tags or without: one that begins the output is rewritten
// to describe the frames written after it (players take the duration and
// the seek table from it), one that no longer begins the output is left
// out.  These steps are hooks of their
// own around the frame loop: WriteLeadingTags, WriteTrailingTags,
// TakeInfoFrame and FinishInfoFrame.
//
// The export fails, so that no incomplete file replaces a document's file,
// when the first or a later source cannot be opened or does not hold the
// frames its index lists, memory runs out, or any write fails.  It shows
// nothing: the failure comes back (a Status) for the caller to tell.  Its
// kind says which (a source that cannot be opened: NotFound; one changed
// since it was indexed: Changed; an index chunk that does not match its
// audio: BadInput; OutOfMemory; a failed write: Io), its reason says why in
// a few words (the system's error text of the failed write, kept where the
// write fails, also on the writer's own thread; of the source that cannot
// be read; or what is wrong with a source) and its error is the errno where
// the system said no.  A source's failure names the message that tells it,
// with the source as its argument (kStrCannotReadSource, kStrSourceChanged,
// kStrIndexMismatch); a failed write or a lack of memory names none, for
// the caller names the file it was writing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bitstream/bitstream_parser.h"
#include "resources/result.h"
#include "stream/buffered_writer.h"
#include "stream/file_stretch.h"
#include "stream/frame_index.h"
#include "stream/info_frame.h"
#include "stream/joint_repair.h"
#include "stream/riff_chunk_file.h"
#include "stream/tags.h"

namespace miravel {

class UserInterface;

// The form of a written file: a raw MPEG audio bitstream, or a RIFF MPEG
// file with the frames' index and the markers (ExportFrames, ExportRiff).
enum class OutputForm { Raw, Riff };

// What the exporter asks of whoever owns the frame sequence (a document).
class ExportSource {
public:
    virtual ~ExportSource() = default;
    // The stretch of a file after the first and those before; nothing when
    // there is none.
    virtual std::optional<FileStretch> NextSegment() = 0;
    // Target level of output frame `outputFrameNumber` (0-based), or
    // 0xFFFF for no change.
    virtual uint16_t TargetGain(uint32_t outputFrameNumber) = 0;
};

class StreamExporter {
public:
    // Without a `source` the export is the one range it is given, with
    // every frame's gains unchanged.  `ui` keeps the windows alive during
    // an export (DispatchPendingMessages); it is told nothing.
    explicit StreamExporter(UserInterface& ui, ExportSource* source = nullptr) : ui_(ui), source_(source) {}
    StreamExporter(const StreamExporter&) = delete;
    StreamExporter& operator=(const StreamExporter&) = delete;

    // Writes the frames of the stretch `first`, then those of every further
    // segment.  `output` is an open file for a raw export (written from its
    // start), or kNoFile in RIFF mode.  `newIndex` may be null.  Succeeds
    // when every segment was written.
    Status ExportFrames(bitstream::FileHandle output, const FileStretch& first, FrameIndex* newIndex);

    // A RIFF MPEG file at `targetPath`: the frames, their index, the
    // markers, and the other chunks of `documentPath`.
    Status ExportRiff(const char* documentPath, const char* targetPath, const FileStretch& first,
                      FrameIndex* newIndex, const uint8_t* markerRecords, uint32_t markerBytes);
    // The same through `output`, open for writing and empty (a temporary
    // file made new by whoever replaces the target with it); the handle
    // stays the caller's.
    Status ExportRiff(const char* documentPath, bitstream::FileHandle output, const FileStretch& first,
                      FrameIndex* newIndex, const uint8_t* markerRecords, uint32_t markerBytes);

    // On: the next exports carry the tags of `tagSource` (none when empty).
    // Off (the default): no tags.  The info frame is kept true either way.
    void KeepTags(bool on, std::string tagSource = {}) { tagSource_ = on ? std::move(tagSource) : std::string(); }

    uint32_t FramesWritten() const { return framesWritten_; }
    // The joints of the last export and how they were mended.
    const JointCounts& Joints() const { return joints_.Counts(); }
    // On by default; off writes every frame at a joint as it is in its
    // source (what a decoder then makes of it is what users heard before).
    void SetRepairJoints(bool on) { repairJoints_ = on; }
    // For exports that are flushed to the disk once complete (see
    // BufferedWriter::SetWriteBehind).
    void SetWriteBehind(bool on) {
        raw_.SetWriteBehind(on);
        riff_.SetWriteBehind(on);
    }

private:
    // Why an export failed.
    enum class Problem {
        None,
        SourceUnreadable,  // a source file cannot be opened
        SourceChanged,     // a source is no longer the file its frames were indexed from
        IndexMismatch,     // a source's index chunk does not match its audio
        OutOfMemory,
        Write,             // the output could not be written
    };

    // ExportFrames; true when every segment was written.
    bool Export(bitstream::FileHandle output, const FileStretch& first, FrameIndex* newIndex);
    // The outcome of the export that ended with `written`.
    Status Outcome(bool written) const;
    // The reason of the failure, in English like the system's error texts:
    // "No space left on device", "IN has changed since it was opened" and
    // the like.
    std::string Reason() const;
    // ExportRiff once the RIFF header is written.
    bool WriteRiff(const char* documentPath, const FileStretch& first, FrameIndex* newIndex,
                   const uint8_t* markerRecords, uint32_t markerBytes);
    void WriteFrame();
    // The tags, when a tag source is set.
    void WriteLeadingTags();
    void WriteTrailingTags();
    // Decides on the frame the parser holds, the first taken of a segment:
    // false when it is an info frame that no longer begins the output.
    bool TakeInfoFrame();
    // Notes the frame just written (output offset `offset`, `bytes` long,
    // from `frame` when it was rewritten in a copy) for the info frame.
    void NoteForInfoFrame(uint64_t offset, const uint8_t* frame, unsigned bytes);
    void FinishInfoFrame();
    void FlushRun();
    // Holds a frame's bytes back until the next frame is known (writing the
    // one held before); writes the frame held back, if any.
    void HoldFrame(const uint8_t* bytes, unsigned n, const bitstream::FrameHeader& h);
    void WriteHeldFrame();
    // Writes `n` bytes, then `n2` bytes from `more`.
    bool WriteOut(const uint8_t* bytes, size_t n, const uint8_t* more = nullptr, size_t n2 = 0);
    // Opens the source of a segment and makes sure it is the file its
    // index was made from; false (the failure recorded) otherwise.
    bool OpenSegmentSource(bitstream::UniqueFile& source, const std::string& path, const IndexedFrameCheck& check);
    // Records that `check`'s source does not hold the frames its index lists.
    void FramesMismatch(const IndexedFrameCheck& check, bool identityChanged);
    // The first failure of an export is the one reported.
    void Fail(Problem why) {
        if (failure_ == Problem::None) failure_ = why;
    }
    // A failed write, with the errno the writer kept.
    void FailWrite(int error) {
        if (failure_ == Problem::None) writeError_ = error;
        Fail(Problem::Write);
    }
    // The message that tells the user what is wrong with the source
    // `name`; the first one met is the one returned.
    void NameMessage(StringId id, const std::string& name) {
        if (message_ != StringId{}) return;
        message_ = id;
        messageArgument_ = name;
    }
    // The errno of the writer the frames go to.
    int WriterError() const { return riffMode_ ? riff_.WriteError() : raw_.Error(); }
    // Forgets the last export's failure.
    void ClearFailure() {
        failure_ = Problem::None;
        writeError_ = sourceError_ = 0;
        failedSource_.clear();
        message_ = {};
        messageArgument_.clear();
    }

    UserInterface& ui_;
    ExportSource* source_;
    bitstream::ParserHandle parser_;
    bitstream::FileHandle sourceFile_ = bitstream::kNoFile;  // the segment being read
    JointRepair joints_;
    bool repairJoints_ = true;
    uint32_t framesWritten_ = 0;
    bool layer3Taken_ = false;  // a Layer III frame was taken: later unconfirmed frames are too
    double runningMs_ = 0;
    uint64_t dataStart_ = 0;     // output offset of the first frame byte
    uint64_t outputBytes_ = 0;   // frame bytes written so far, the run included
    // Unchanged frames that follow one another in the source, not yet
    // written: runBytes_ bytes from runFirst_ in the ring (wrapping around
    // its end), ending at source bit runEndBits_.
    const uint8_t* runFirst_ = nullptr;
    size_t runBytes_ = 0;
    uint64_t runEndBits_ = 0;
    unsigned runLastBytes_ = 0;  // the run's last frame: its length and header
    bitstream::FrameHeader runLastHeader_{};
    // The frame written last, held back from the writer until the next
    // frame is known: a joint's repair may lay bytes into it.
    uint8_t held_[bitstream::kMaxFrameBytes + bitstream::kBufferPadding];
    unsigned heldBytes_ = 0;
    bitstream::FrameHeader heldHeader_{};
    bool riffMode_ = false;
    bool writeFailed_ = false;
    Problem failure_ = Problem::None;
    int writeError_ = 0;
    std::string failedSource_;  // the source of a source's failure, as the user knows it
    int sourceError_ = 0;       // the errno of a source that cannot be opened
    StringId message_ = {};     // the message of a source's failure, 0 for none
    std::string messageArgument_;
    FrameIndex* newIndex_ = nullptr;
    bitstream::Layer3SideInfo sideInfo_;  // the side information of a frame whose gains change
    uint8_t frame_[bitstream::kMaxFrameBytes + bitstream::kBufferPadding];  // a frame being rewritten
    BufferedWriter raw_;
    RiffChunkFile riff_;

    // Tags and the info frame.
    std::string tagSource_;
    FileTags tags_;
    uint32_t framesLeftOut_ = 0;     // info frames left out: output numbers lag the owner's frames
    bool segmentOpens_ = false;      // the next frame taken is a segment's first
    std::string segmentPath_;        // the current segment's source
    std::optional<InfoFrame> info_;  // the info frame that begins the output
    bool infoPending_ = false;       // the frame being written is that info frame
    uint64_t infoOffset_ = 0;        // its output offset
    unsigned infoBytes_ = 0;
    uint8_t infoFrame_[bitstream::kMaxFrameBytes + 1];
    std::vector<uint32_t> infoOffsets_;  // of each audio frame after it, from its first byte
    bool audioCrcOn_ = false;
    bool asEncoded_ = false;             // the audio frames follow it as in its source
    std::string infoPath_;               // its source
    uint64_t nextSourceBits_ = 0;        // where the source's next frame begins
    uint64_t infoStreamEndBits_ = 0;     // where the encoder's stream ended in its source; 0 unknown
    bool startAsEncoded_ = true;          // the first audio frame is the encoder's first
    bool endAsEncoded_ = true;            // the last audio frame so far is the encoder's last
};

}  // namespace miravel
