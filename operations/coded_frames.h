// Which frames of a document code any sound at all, read from their side
// information without decoding.
//
// A frame's level (its largest globalGain) says little about how loud it
// is: an encoder gives an empty granule a gain of its choosing (210 is
// common) and picks the gains of the others to fit its quantisation.  What
// the side information does tell for sure is digital silence: a frame
// neither of whose granules holds spectral values decodes to zeros.  A
// granule holds none when its big-values region is empty (bigValues 0)
// and its count1 region is too: its part2_3Length is 0, or covers no more
// than its scalefactors (part 2), whose length the side information gives.
// The fast mode of the silence finder marks such frames silent and judges
// the others by their levels; the level bars draw them silent.
#pragma once

#include <cstdint>
#include <vector>

#include "bitstream/frame_header.h"
#include "stream/frame_index.h"

namespace miravel {

class AudioDocument;
struct FrameEntry;

// Bits that the scalefactors of granule `granule`, channel `channel` take
// (MPEG-1: by scalefac_compress, the block type and, in the second granule,
// the bands whose scalefactors the first one lends (scfsi); MPEG-2 and 2.5:
// by the 9-bit scalefac_compress, the block type and intensity stereo).
unsigned ScalefactorBits(const bitstream::FrameHeader& h, const bitstream::Layer3SideInfo& si, unsigned granule,
                         unsigned channel);

// Whether the frame codes any spectral value; a frame of another layer
// than III always does.
bool CodesSound(const bitstream::FrameHeader& h, const bitstream::Layer3SideInfo& si);

// One flag per document frame: 1 when the frame codes sound (or when its
// source could not be read there: nothing is called silent unseen), 0 when
// it codes none.  Each source is read once per segment with a parser of its
// own.
std::vector<uint8_t> CodedFrames(const AudioDocument& doc);

// The same flags for every entry of `index`, its source read once.
std::vector<uint8_t> CodedEntries(const FrameIndex& index);

// The flags of the source files a window shows, each read once when one of
// its frames is first asked for and kept (with a reference on its index)
// until no frame of the document comes from it.  One thread only.
class CodedEntryCache {
public:
    // Whether the frame `e` names codes sound.
    bool CodesSound(const FrameEntry& e);
    // Lets go of the sources no frame of `doc` comes from any more.
    void KeepOnly(const AudioDocument& doc);

private:
    struct Source {
        FrameIndexRef index;
        std::vector<uint8_t> coded;
    };
    std::vector<Source> sources_;
};

}  // namespace miravel
