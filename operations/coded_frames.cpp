#include "operations/coded_frames.h"

#include "bitstream/bitstream_parser.h"
#include "bitstream/file_io.h"
#include "document/audio_document.h"

namespace miravel {

namespace {

using namespace bitstream;

// Whether the frame the parser holds codes main-data bits.
bool CodesBits(const BitstreamParser& p) {
    if (p.header.layer != kLayerIII) return true;
    for (unsigned gr = 0; gr < GranuleCount(p.header); ++gr)
        for (unsigned ch = 0; ch < ChannelCount(p.header); ++ch)
            if (p.sideInfo.channel[ch].granule[gr].part2_3Length != 0) return true;
    return false;
}

// Fills coded[s.documentFirst ..] for the frames of segment `s`.
void ReadSegment(const Segment& s, BitstreamParser* parser, std::vector<uint8_t>& coded) {
    const FrameIndex& x = *s.index;
    const UniqueFile file(OpenForRead(x.SourceName().c_str()));
    if (!file) return;
    const uint64_t startBits = x.BitOffsetAt(s.firstEntry);
    const uint64_t endBits = x.BitOffsetAt(s.lastEntry);
    Reposition(parser, file.get(), static_cast<int64_t>(startBits / 8u));
    parser->trustedPosition = startBits;
    Fill(parser, file.get());
    uint32_t entry = s.firstEntry;
    for (;;) {
        const int rc = NextFrame(parser);
        if (rc == NeedData) {
            if (!Fill(parser, file.get())) return;
            continue;
        }
        if (rc != FrameReady) continue;
        const uint64_t at = parser->lastFramePosition;
        if (at > endBits) return;
        while (entry <= s.lastEntry && x.BitOffsetAt(entry) < at) ++entry;
        if (entry > s.lastEntry) return;
        if (x.BitOffsetAt(entry) != at) continue;  // a frame the index does not list
        coded[s.documentFirst + (entry - s.firstEntry)] = CodesBits(*parser) ? 1 : 0;
        ++entry;
    }
}

}  // namespace

std::vector<uint8_t> CodedFrames(const AudioDocument& doc) {
    std::vector<uint8_t> coded(doc.GetFrameCount(), 1);
    const ParserHandle parser = MakeParser(kStreamRingSize);
    if (!parser) return coded;
    for (const Segment& s : doc.Segments()) ReadSegment(s, parser.get(), coded);
    return coded;
}

}  // namespace miravel
