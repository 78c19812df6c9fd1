/*
 * Marks which frames hold any spectral data by parsing only Layer III side information, never
 * decoding. ScalefactorBits, with LsfScalefactorBits for MPEG-2 and 2.5, gives the length of part
 * 2, which CodesSound compares with each granule's part2_3Length. ReadEntries walks a source file
 * with the bitstream parser from the first wanted entry's bit offset and writes one flag for each
 * frame that sits exactly at an index entry. CodedFrames runs it once per document segment,
 * CodedEntries runs it over a whole index, and CodedEntryCache keeps the per-index results between
 * calls. Every flag starts at 1, so a frame that is never reached counts as sound.
 */
#include "operations/coded_frames.h"

#include <algorithm>

#include "bitstream/bitstream_parser.h"
#include "bitstream/file_io.h"
#include "document/audio_document.h"
#include "document/frame_entry.h"

namespace miravel {

namespace {

using namespace bitstream;

// MPEG-1: the bit lengths (slen1, slen2) of the scalefactors of the lower
// and the upper bands, by scalefac_compress.
constexpr uint8_t kSlen[16][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {3, 0}, {1, 1}, {1, 2}, {1, 3},
                                  {2, 1}, {2, 2}, {2, 3}, {3, 1}, {3, 2}, {3, 3}, {4, 2}, {4, 3}};

// MPEG-2 and 2.5: the number of scalefactor bands in each of the four
// groups, by the table scalefac_compress picks and the blocks (long, short,
// mixed).
constexpr uint8_t kLsfBands[6][3][4] = {
    {{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}},        {{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}},
    {{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}}, {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}},
    {{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}},     {{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}},
};

// The scalefactor lengths come from unpacking the 9-bit scalefac_compress into up to four slen
// values and a table number. The bits are then summed over kLsfBands' band counts for that table
// and block kind. For example, a value of 100 in a long block gives slen = 1, 1, 1, 0 with table
// 0, so 6 + 5 + 5 = 16 bits.
unsigned LsfScalefactorBits(const FrameHeader& h, const GranuleChannelInfo& g, unsigned channel) {
    unsigned slen[4] = {};
    unsigned table = 0;
    // Joint stereo with the intensity bit of the mode extension set changes the unpacking, but
    // only for the second channel.
    const bool intensity = h.mode == 1 && (h.modeExtension & 1u) && channel == 1;
    if (!intensity) {
        unsigned sfc = g.scalefacCompress;
        if (sfc < 400) {
            slen[0] = (sfc >> 4) / 5, slen[1] = (sfc >> 4) % 5, slen[2] = (sfc & 15) >> 2, slen[3] = sfc & 3;
        } else if (sfc < 500) {
            sfc -= 400, table = 1;
            slen[0] = (sfc >> 2) / 5, slen[1] = (sfc >> 2) % 5, slen[2] = sfc & 3;
        } else {
            sfc -= 500, table = 2;
            slen[0] = sfc / 3, slen[1] = sfc % 3;
        }
    } else {
        // For intensity stereo, the lowest bit of scalefac_compress is dropped first. For example,
        // 10 becomes 5, which gives table 3 with slen = 0, 0, 5, so a long block takes 7 * 5 = 35
        // bits.
        unsigned sfc = g.scalefacCompress >> 1;
        if (sfc < 180) {
            table = 3, slen[0] = sfc / 36, slen[1] = sfc % 36 / 6, slen[2] = sfc % 36 % 6;
        } else if (sfc < 244) {
            sfc -= 180, table = 4;
            slen[0] = (sfc & 63) >> 4, slen[1] = (sfc & 15) >> 2, slen[2] = sfc & 3;
        } else {
            sfc -= 244, table = 5;
            slen[0] = sfc / 3, slen[1] = sfc % 3;
        }
    }
    // Column 0 is long blocks, 1 is short blocks without mixing and 2 is mixed blocks, matching
    // kLsfBands' middle index.
    const unsigned blocks = !(g.windowSwitchingFlag && g.blockType == 2) ? 0 : g.mixedBlockFlag ? 2 : 1;
    unsigned bits = 0;
    for (unsigned i = 0; i < 4; ++i) bits += kLsfBands[table][blocks][i] * slen[i];
    return bits;
}

// Fills coded[first ..] for entries firstEntry .. lastEntry of `x`.
void ReadEntries(const FrameIndex& x, uint32_t firstEntry, uint32_t lastEntry, BitstreamParser* parser,
                 std::vector<uint8_t>& coded, uint32_t first) {
    const UniqueFile file(OpenForRead(x.SourceName().c_str()));
    if (!file) return;
    // The file is opened anew for each call; if it cannot be opened, every flag stays at 1.
    const uint64_t startBits = x.BitOffsetAt(firstEntry);
    const uint64_t endBits = x.BitOffsetAt(lastEntry);
    Reposition(parser, file.get(), static_cast<int64_t>(startBits / 8u));
    // The parser's position is set to the entry's bit offset, so that lastFramePosition can be
    // compared with the index's offsets.
    parser->trustedPosition = startBits;
    Fill(parser, file.get());
    uint32_t entry = firstEntry;
    for (;;) {
        const int rc = NextFrame(parser);
        if (rc == NeedData) {
            // A failed refill, at end of file or on a read error, ends the walk. Entries not yet
            // reached keep their 1.
            if (!Fill(parser, file.get())) return;
            continue;
        }
        if (rc != FrameReady) continue;
        const uint64_t at = parser->lastFramePosition;
        if (at > endBits) return;
        while (entry <= lastEntry && x.BitOffsetAt(entry) < at) ++entry;
        if (entry > lastEntry) return;
        if (x.BitOffsetAt(entry) != at) continue;  // a frame the index does not list
        // The entry's position inside the segment maps to the document frame first + (entry -
        // firstEntry).
        coded[first + (entry - firstEntry)] = CodesSound(parser->header, parser->sideInfo) ? 1 : 0;
        ++entry;
    }
}

}  // namespace

unsigned ScalefactorBits(const FrameHeader& h, const Layer3SideInfo& si, unsigned granule, unsigned channel) {
    const Layer3ChannelInfo& c = si.channel[channel];
    const GranuleChannelInfo& g = c.granule[granule];
    // A header id of 0 selects MPEG-2 or 2.5.
    if (!h.id) return LsfScalefactorBits(h, g, channel);
    const unsigned s1 = kSlen[g.scalefacCompress & 15u][0], s2 = kSlen[g.scalefacCompress & 15u][1];
    // Short blocks: 18 * (s1 + s2). Mixed blocks: 17 * s1 + 18 * s2.
    if (g.windowSwitchingFlag && g.blockType == 2) return g.mixedBlockFlag ? 17 * s1 + 18 * s2 : 18 * (s1 + s2);
    // Long blocks: bands 0-5, 6-10 of slen1 bits, 11-15, 16-20 of slen2; the
    // second granule leaves out the groups it shares with the first.
    constexpr unsigned kGroupBands[4] = {6, 5, 5, 5};
    unsigned bits = 0;
    for (unsigned i = 0; i < 4; ++i)
        if (granule == 0 || !c.scfsi[i]) bits += kGroupBands[i] * (i < 2 ? s1 : s2);
    return bits;
}

bool CodesSound(const FrameHeader& h, const Layer3SideInfo& si) {
    if (h.layer != kLayerIII) return true;
    for (unsigned gr = 0; gr < GranuleCount(h); ++gr)
        for (unsigned ch = 0; ch < ChannelCount(h); ++ch) {
            const GranuleChannelInfo& g = si.channel[ch].granule[gr];
            // A granule codes sound when it has big values, or when its part 2 and 3 run longer
            // than its scalefactors alone. The first such granule answers for the whole frame.
            if (g.bigValues != 0 || g.part2_3Length > ScalefactorBits(h, si, gr, ch)) return true;
        }
    return false;
}

std::vector<uint8_t> CodedFrames(const AudioDocument& doc) {
    std::vector<uint8_t> coded(doc.GetFrameCount(), 1);
    const ParserHandle parser = MakeParser(kStreamRingSize);
    // Without a parser, every frame is reported as coding sound.
    if (!parser) return coded;
    for (const Segment& s : doc.Segments())
        ReadEntries(*s.index, s.firstEntry, s.lastEntry, parser.get(), coded, s.documentFirst);
    return coded;
}

std::vector<uint8_t> CodedEntries(const FrameIndex& index) {
    std::vector<uint8_t> coded(index.Count(), 1);
    const ParserHandle parser = MakeParser(kStreamRingSize);
    if (!parser || index.Count() == 0) return coded;
    ReadEntries(index, 0, index.Count() - 1, parser.get(), coded, 0);
    return coded;
}

bool CodedEntryCache::CodesSound(const FrameEntry& e) {
    auto source = std::find_if(sources_.begin(), sources_.end(),
                               [&e](const Source& s) { return s.index.get() == e.index; });
    if (source == sources_.end()) {
        // A miss reads the whole source once. The iterator is taken again after push_back, which
        // may move the vector.
        sources_.push_back({FrameIndexRef(e.index), CodedEntries(*e.index)});
        source = sources_.end() - 1;
    }
    // An entry beyond the flags read counts as sound.
    return e.entry >= source->coded.size() || source->coded[e.entry] != 0;
}

void CodedEntryCache::KeepOnly(const AudioDocument& doc) {
    // A source is dropped when no segment of `doc` points at its index, which also releases the
    // reference the cache held on that index.
    std::erase_if(sources_, [&doc](const Source& s) {
        return std::none_of(doc.Segments().begin(), doc.Segments().end(),
                            [&s](const Segment& seg) { return seg.index == s.index.get(); });
    });
}

}  // namespace miravel
