// The walk over a sequence's segments: a range of the sequence's frames
// becomes one stretch of a file per segment it touches, cut at the range's
// ends, each checked against exactly the entries it covers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stream/segments.h"

namespace miravel {
namespace {

// An index of `frames` frames of 3336 bits each, named `name`.
FrameIndexRef MakeIndex(const std::string& name, uint32_t frames) {
    FrameIndexRef x = FrameIndexRef::Create(EntryReferences::None);
    for (uint32_t i = 0; i < frames; ++i) x->Append(uint64_t{i} * 3336, 100, 44100, 1, 128, 26, 26 * (i + 1));
    x->SetSourceName(name);
    return x;
}

// A stretch as (file, first entry, last entry), read back from its bits.
struct Piece {
    std::string file;
    uint32_t first, last;
    bool operator==(const Piece&) const = default;
};

void PrintTo(const Piece& p, std::ostream* os) { *os << p.file << ":" << p.first << "-" << p.last; }

TEST(SegmentWalker, CutsTheRangeIntoOneStretchPerSegment) {
    const FrameIndexRef a = MakeIndex("a.mp3", 100), b = MakeIndex("b.mp3", 100);
    // Frames 0..9 are a:20..29, 10..14 b:0..4, 15..34 a:50..69.
    const std::vector<Segment> segments = {{a.get(), 20, 29, 0, 9, 10},
                                           {b.get(), 0, 4, 10, 14, 5},
                                           {a.get(), 50, 69, 15, 34, 20}};
    const struct {
        const char* name;
        uint32_t first, last;
        std::vector<Piece> want;
    } cases[] = {
        {"everything", 0, 34, {{"a.mp3", 20, 29}, {"b.mp3", 0, 4}, {"a.mp3", 50, 69}}},
        {"inside one segment", 3, 6, {{"a.mp3", 23, 26}}},
        {"one frame", 12, 12, {{"b.mp3", 2, 2}}},
        {"from inside the first to inside the last", 8, 16, {{"a.mp3", 28, 29}, {"b.mp3", 0, 4}, {"a.mp3", 50, 51}}},
        {"a segment's own frames", 10, 14, {{"b.mp3", 0, 4}}},
        {"from a segment's last frame", 14, 15, {{"b.mp3", 4, 4}, {"a.mp3", 50, 50}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SegmentWalker walk(segments, c.first, c.last);
        std::vector<Piece> got;
        while (std::optional<FileStretch> s = walk.Next()) {
            const FrameIndex* x = s->check.Index();
            ASSERT_NE(x, nullptr);
            EXPECT_EQ(s->seekBits, s->startBits);
            // The check covers exactly the stretch: its entries are the
            // frames at startBits..endBits.
            const uint32_t first = static_cast<uint32_t>(s->startBits / 3336), last = static_cast<uint32_t>(s->endBits / 3336);
            IndexedFrameCheck check = s->check;
            for (uint32_t e = first; e <= last; ++e)
                ASSERT_EQ(check.Judge(x->BitOffsetAt(e), true, 44100), IndexedFrameCheck::Verdict::Take);
            EXPECT_TRUE(check.Complete());
            got.push_back({s->path, first, last});
        }
        EXPECT_EQ(got, c.want);
        EXPECT_TRUE(walk.Done());
        EXPECT_FALSE(walk.Next());
    }
}

}  // namespace
}  // namespace miravel
