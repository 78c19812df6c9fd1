// The scan of a file's frames, in one place: the loop that feeds the
// bitstream parser from a file to its end, and the rule by which indexing
// takes the frames it hands out.  The loader, `miravel scan` and the parser
// benchmark scan this way.
#pragma once

#include "bitstream/bitstream_parser.h"

namespace miravel {

// Calls `onFrame()` for every frame the parser hands out (the frame is the
// parser's), reading `file` into the ring whenever the parser needs data,
// from where the parser stands to the end of the file.  The caller opens
// the file and positions and fills the parser first.  Stops when onFrame
// returns false; returns true when the end of the file (or a read error)
// ended the scan.  More than a few megabytes ahead are read on a second
// thread (bitstream/read_ahead.h); the file's position is then past what
// the parser has seen when the scan stops early.
template <typename OnFrame>
bool ScanFrames(bitstream::BitstreamParser* parser, bitstream::FileHandle file, OnFrame&& onFrame);

namespace scan_detail {

template <typename File, typename OnFrame>
bool ScanFramesFrom(bitstream::BitstreamParser* parser, File& file, OnFrame& onFrame) {
    for (;;) {
        const int rc = bitstream::NextFrame(parser);
        if (rc == bitstream::NeedData) {
            if (!bitstream::Fill(parser, file)) return true;
        } else if (rc == bitstream::FrameReady && !onFrame()) {
            return false;
        }
    }
}

}  // namespace scan_detail

template <typename OnFrame>
bool ScanFrames(bitstream::BitstreamParser* parser, bitstream::FileHandle file, OnFrame&& onFrame) {
    const int64_t size = bitstream::FileSize(file);
    const int64_t at = bitstream::SeekTo(file, 0, bitstream::SeekOrigin::Current);
    if (size >= 0 && at >= 0 && size - at >= bitstream::ReadAheadFile::kWorthwhileBytes) {
        bitstream::ReadAheadFile ahead(file);
        return scan_detail::ScanFramesFrom(parser, ahead, onFrame);
    }
    return scan_detail::ScanFramesFrom(parser, file, onFrame);
}

// Which of the frames a scan meets are a file's Layer III frames.
//
// Until a Layer III frame has been taken, a frame that does not start where
// a frame ended (the first frame after leading junk) is dropped,
// and its run is emptied so that the next frame is judged against it; a
// file whose format says it holds MPEG audio (a RIFF WAVE file) has its
// first frame taken as it comes.  A frame right after a file's ID3v2 tag
// starts where the tag says the frames begin and counts as confirmed
// (stream/tags.h).  Layer II frames are never taken and do
// not count in the run, except that a run made of one alone stays open: if
// no frame follows, the parser then searches again inside it (it may have
// been a false sync hiding real frames).
class IndexingRule {
public:
    enum Verdict { Take, Unconfirmed, LayerII };

    explicit IndexingRule(bool acceptUnconfirmed = false) : acceptUnconfirmed_(acceptUnconfirmed) {}

    // Judges the frame `parser` has just handed out.
    Verdict Judge(bitstream::BitstreamParser* parser) {
        if (!acceptUnconfirmed_ && parser->confirmedFrames == 0) {
            parser->framesInSequence = 0;
            return Unconfirmed;
        }
        if (parser->header.layer != bitstream::kLayerIII) {
            if (parser->framesInSequence > 1) parser->framesInSequence -= 1;
            return LayerII;
        }
        acceptUnconfirmed_ = true;
        return Take;
    }

private:
    bool acceptUnconfirmed_;
};

}  // namespace miravel
