// Sync recovery on real frames with junk spliced between them at known
// places, and a final frame cut short.
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bitstream/bitstream_parser.h"
#include "bitstream/frame_header.h"
#include "corpus_table.h"
#include "crosscheck_support.h"

namespace miravel::crosscheck {
namespace {

using namespace miravel::bitstream;

// A small fixed-seed generator, so that the junk is the same on every run.
class Junk {
public:
    uint8_t Next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint8_t>(state_ >> 56);
    }
    std::vector<uint8_t> Bytes(size_t n) {
        std::vector<uint8_t> v(n);
        for (uint8_t& b : v) b = Next();
        return v;
    }

private:
    uint64_t state_ = 0x5EED;
};

struct Spliced {
    std::vector<uint8_t> data;
    std::vector<uint64_t> realOffsets;  // byte offsets of the complete real frames
    std::vector<bool> afterJunk;        // the real frame has junk right before it
};

// The clean file's frames (standing frames, already checked against ffprobe
// by CorpusFrames) with junk of a different kind after every fourth frame,
// and the final frame cut in half.
Spliced Splice(const std::vector<WalkedFrame>& frames) {
    Junk junk;
    Spliced s;
    size_t kind = 0;
    for (size_t i = 0; i + 1 < frames.size(); ++i) {
        s.realOffsets.push_back(s.data.size());
        s.afterJunk.push_back(i > 0 && i % 4 == 0);
        s.data.insert(s.data.end(), frames[i].bytes.begin(), frames[i].bytes.end());
        if (i % 4 != 3) continue;
        const std::vector<uint8_t>& next = frames[i + 1].bytes;
        std::vector<uint8_t> j;
        switch (kind++ % 8) {
            case 0:  // one stray byte
                j = {0x00};
                break;
            case 1:  // random bytes
                j = junk.Bytes(57);
                break;
            case 2:  // the start of the next frame: a good header, a frame cut short
                j.assign(next.begin(), next.begin() + std::min<size_t>(40, next.size() / 2));
                break;
            case 3:  // a run of ones
                j.assign(64, 0xFF);
                break;
            case 4:  // a tag-like block
                j.assign(128, 0x20);
                j[0] = 'T', j[1] = 'A', j[2] = 'G';
                break;
            case 5:  // random bytes with this stream's header planted in them
                j = junk.Bytes(300);
                for (size_t at : {size_t{17}, size_t{120}, size_t{251}})
                    std::copy(next.begin(), next.begin() + 4, j.begin() + static_cast<long>(at));
                break;
            case 6:  // more junk than the smallest ring holds
                j = junk.Bytes(9000);
                break;
            default:  // silence-like zeros, longer than the largest ring
                j.assign(61000, 0x00);
                break;
        }
        s.data.insert(s.data.end(), j.begin(), j.end());
    }
    const std::vector<uint8_t>& last = frames.back().bytes;
    s.data.insert(s.data.end(), last.begin(), last.begin() + static_cast<long>(last.size() / 2));
    return s;
}

std::string Describe(const WalkedFrame& w) {
    return std::to_string(w.bitOffset / 8) + "." + std::to_string(w.bitOffset % 8) + " (" +
           std::to_string(w.frameBits / 8) + " bytes" + (w.confirmedFrames ? ", confirmed)" : ")");
}

// For a failure message: the frame handed out over a real frame at `bit`
// that was missed, and what came after it.
std::string WhatHidIt(const std::vector<WalkedFrame>& handed, uint64_t bit) {
    for (size_t i = handed.size(); i-- > 0;) {
        const WalkedFrame& w = handed[i];
        if (w.bitOffset >= bit || w.bitOffset + w.frameBits <= bit) continue;
        std::string s = "under the frame handed out at " + Describe(w);
        if (i + 1 == handed.size()) return s + ", the last one handed out";
        s += ", followed by " + Describe(handed[i + 1]);
        if (i + 2 < handed.size()) s += ", " + Describe(handed[i + 2]);
        return s;
    }
    if (handed.empty() || handed.back().bitOffset < bit)
        return "the walk ended before it (last frame handed out at " +
               (handed.empty() ? std::string("none") : Describe(handed.back())) + ")";
    return "no frame handed out spans it";
}

class Resync : public ::testing::TestWithParam<CorpusFile> {};

// Every complete real frame is handed out exactly once, in order; one that
// directly follows another is handed out right after it and is confirmed;
// the frame cut short at the end is not handed out.  The parser may also
// hand out false frames from junk or from inside real frames while it
// searches (a caller drops them by their confirmation); those are allowed
// but must not hide or duplicate a real frame.
TEST_P(Resync, RealFramesSurviveSplicedJunk) {
    const std::vector<WalkedFrame> clean = StandingFrames(CollectFrames(CorpusPath(GetParam())));
    ASSERT_GT(clean.size(), 40u) << "too short to splice enough junk into";
    const Spliced s = Splice(clean);
    ScratchDir scratch;
    const std::string path = scratch.File("spliced.mp3");
    WriteAll(path, s.data);

    for (const uint16_t ringSize : {kMinRingSize, kMaxRingSize}) {
        SCOPED_TRACE(::testing::Message() << "ring " << ringSize);
        const std::vector<WalkedFrame> handed = CollectFrames(path, ringSize);
        std::map<uint64_t, size_t> handedAt;  // byte offset -> index among frames handed out
        for (size_t i = 0; i < handed.size(); ++i) {
            const WalkedFrame& w = handed[i];
            EXPECT_LE(w.bitOffset + w.frameBits, s.data.size() * 8u) << "a frame beyond the end of the file";
            if (w.bitOffset % 8 == 0) {
                EXPECT_TRUE(handedAt.emplace(w.bitOffset / 8, i).second)
                    << "the frame at byte " << w.bitOffset / 8 << " was handed out twice";
            }
        }
        size_t previous = 0;
        bool previousFound = false;
        for (size_t r = 0; r < s.realOffsets.size(); ++r) {
            SCOPED_TRACE(::testing::Message() << "real frame " << r << " at byte " << s.realOffsets[r]);
            const auto it = handedAt.find(s.realOffsets[r]);
            if (it == handedAt.end()) {
                ADD_FAILURE() << "not handed out; " << WhatHidIt(handed, s.realOffsets[r] * 8u);
                previousFound = false;
                continue;
            }
            const WalkedFrame& w = handed[it->second];
            EXPECT_EQ(w.frameBits, clean[r].frameBits);
            EXPECT_EQ(w.bytes, clean[r].bytes);
            if (previousFound) {
                EXPECT_GT(it->second, previous) << "out of order";
            }
            if (previousFound && !s.afterJunk[r]) {
                EXPECT_EQ(it->second, previous + 1) << "not handed out right after its predecessor";
                EXPECT_GT(w.confirmedFrames, 0u);
            }
            previous = it->second;
            previousFound = true;
        }
        const uint64_t cutAt = s.data.size() - clean.back().bytes.size() / 2;
        EXPECT_EQ(handedAt.count(cutAt), 0u) << "the frame cut short was handed out";
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, Resync, ::testing::ValuesIn(kCorpus), CorpusParamName());

// Small made-up streams that isolate the ways a false header can hide real
// frames.  The real frames are MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, 417
// bytes with all-zero side information and main data, so that they contain
// no sync pattern of their own; the false headers are four bytes of junk.
constexpr uint8_t kRealHeader[4] = {0xFF, 0xFB, 0x90, 0x00};
constexpr size_t kRealBytes = 417;
// MPEG-1 Layer III, 320 kbit/s, 32 kHz: 1440 bytes.
constexpr uint8_t kFalse1440[4] = {0xFF, 0xFB, 0xE8, 0x00};
// MPEG-1 Layer II, 384 kbit/s, 32 kHz: 1728 bytes.
constexpr uint8_t kFalse1728[4] = {0xFF, 0xFD, 0xE8, 0x00};
// MPEG-2.5 Layer II, 160 kbit/s, 8 kHz: 2880 bytes, the largest frame.
constexpr uint8_t kFalse2880[4] = {0xFF, 0xE5, 0xE8, 0x00};

struct Stream {
    std::vector<uint8_t> data;
    std::vector<uint64_t> real;  // byte offsets of the real frames

    void Real(size_t count) {
        for (size_t i = 0; i < count; ++i) {
            real.push_back(data.size());
            data.insert(data.end(), kRealHeader, kRealHeader + 4);
            data.resize(data.size() + kRealBytes - 4, 0);
        }
    }
    void Junk(std::initializer_list<uint8_t> bytes) { data.insert(data.end(), bytes); }
    void Junk(const uint8_t (&bytes)[4]) { data.insert(data.end(), bytes, bytes + 4); }
    void Zeros(size_t n) { data.resize(data.size() + n, 0); }
};

struct HiddenFramesCase {
    const char* name;
    Stream (*make)();
};

const HiddenFramesCase kHiddenFrameCases[] = {
    // A false frame handed out near the end of the data spans the last real
    // frames; nothing follows it to show that sync was lost.
    {"FalseFrameSpansTheLastFrames",
     [] {
         Stream s;
         s.Real(4);
         s.Junk({0x00});
         s.Junk(kFalse1440);
         s.Real(3);
         s.Zeros(200);  // the false frame ends inside these
         return s;
     }},
    // A false header whose frame would run past the end of the data: the
    // parser asks for more data, there is none, and the walk ends.
    {"FalseHeaderLongerThanTheRest",
     [] {
         Stream s;
         s.Real(4);
         s.Junk({0x00});
         s.Junk(kFalse1440);
         s.Real(2);
         return s;
     }},
    // A false frame whose end happens to hold another header: the second is
    // "confirmed", and when sync is lost after it the search goes back only
    // to the second, past the real frames under the first.
    {"SecondFalseHeaderAtTheFirstOnesEnd",
     [] {
         Stream s;
         s.Real(4);
         s.Junk({0x00});
         const size_t falseAt = s.data.size();
         s.Junk(kFalse1440);
         s.Real(8);
         const size_t secondAt = falseAt + 1440;  // inside the fourth real frame after the junk
         std::copy(kFalse1440, kFalse1440 + 4, s.data.begin() + static_cast<long>(secondAt));
         s.Real(8);
         return s;
     }},
};

void PrintTo(const HiddenFramesCase& c, std::ostream* os) { *os << c.name; }

class HiddenFrames : public ::testing::TestWithParam<HiddenFramesCase> {};

TEST_P(HiddenFrames, EveryRealFrameIsHandedOut) {
    const Stream s = GetParam().make();
    ScratchDir scratch;
    const std::string path = scratch.File("stream.mp3");
    WriteAll(path, s.data);
    for (const uint16_t ringSize : {kMinRingSize, kMaxRingSize}) {
        SCOPED_TRACE(::testing::Message() << "ring " << ringSize);
        std::set<uint64_t> handed;
        std::string log;
        for (const WalkedFrame& w : CollectFrames(path, ringSize)) {
            if (w.bitOffset % 8 == 0) handed.insert(w.bitOffset / 8);
            log += " " + Describe(w);
        }
        for (const uint64_t at : s.real) EXPECT_TRUE(handed.count(at)) << "real frame at byte " << at << " not handed out; handed out:" << log;
    }
}

// A false frame longer than the history the ring keeps behind the reader
// (kKeepBehindBytes): when the loss of sync shows, a Fill may already have
// overwritten the place the search should go back to, and then the real
// frames under the false one are skipped.  Whether that happens depends on
// where the ring was last filled, so the junk is placed after every number
// of real frames in a range, with the smallest and the largest ring.
TEST(HiddenFrames, FalseFrameLongerThanKeptHistory) {
    ScratchDir scratch;
    const std::string path = scratch.File("stream.mp3");
    for (const auto* falseHeader : {&kFalse2880, &kFalse1728}) {
        for (size_t before = 4; before < 32; ++before) {
            Stream s;
            s.Real(before);
            s.Junk({0x00});
            s.Junk(*falseHeader);
            s.Real(24);
            WriteAll(path, s.data);
            for (const uint16_t ringSize : {kMinRingSize, kMaxRingSize}) {
                std::set<uint64_t> handed;
                for (const WalkedFrame& w : CollectFrames(path, ringSize))
                    if (w.bitOffset % 8 == 0) handed.insert(w.bitOffset / 8);
                size_t missing = 0;
                for (const uint64_t at : s.real) missing += handed.count(at) == 0;
                EXPECT_EQ(missing, 0u) << "false header " << std::hex << int{(*falseHeader)[1]} << int{(*falseHeader)[2]}
                                       << std::dec << " after " << before << " real frames, ring " << ringSize;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Made, HiddenFrames, ::testing::ValuesIn(kHiddenFrameCases),
                         [](const ::testing::TestParamInfo<HiddenFramesCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace miravel::crosscheck
