// What a saved document sounds like, judged by an independent decoder:
// corpus files made by lame are edited (erase, copy and paste within a file
// and between two files, gain down, fade in), saved raw and as RIFF, and
// decoded with mpg123 alongside their sources.
//
// Decoding: `mpg123 -s --no-gapless`.  Without --no-gapless mpg123 would
// trim the encoder delay and padding its Info frame announces, and an
// edited file's Info frame (or its absence) describes another stream; with
// it every audio frame gives exactly one frame of samples (1152 for MPEG-1,
// 576 for MPEG-2), so output frame j is samples [j * n, (j + 1) * n) of the
// decoded file.  The sources' Info frames are not audio (mpg123 skips them);
// the edits take them out.  Not -q: the decoder's complaints are kept and
// shown with a failure.
//
// Which frames must decode exactly as in their source: a frame's output
// depends on its own main data, on the main data its mainDataBegin reaches
// back into (the bit reservoir: the main-data areas of the frames before
// it), and on the decoder state the frames before it leave: the overlap of
// the previous granule and the synthesis filter's memory of 16 subband slots,
// which reach two granules back — into the previous frame for MPEG-1 (two
// granules per frame) and the two previous frames for MPEG-2.  So output
// frame j (source frame e) is "intact" when the frames before it in the
// output, as far back as the state and every reservoir involved reach, are
// the same source frames e-1, e-2, ... (or both streams start there).  Each
// intact frame with no gain change in that window must decode as in the
// source to within one unit per sample, and most do bit for bit.  The unit
// is mpg123's own rounding: its floating-point synthesis gives results
// that differ by about 1e-7 (seen with `-e f32`) depending on what it
// decoded long before, e.g. on where in its ring of 16 subband slots a frame
// starts, which moves by 2 slots mod 4 when an odd number of MPEG-2 frames
// (18 slots each) is removed before it; now and then that flips a 16-bit
// sample by one.  A frame decoded from wrong main data differs by thousands.
// Frames that are not intact sit right after splice points and are listed,
// not hidden: the test reports how many there are and how many of them
// actually decode differently.
//
// Gain: a globalGain step is a factor 2^(1/4) on every dequantised value,
// and decoding is linear after dequantisation, so an intact frame whose
// window was lowered by the same d steps throughout (d = unfaded level -
// level) decodes to the source frame's samples times 2^(-d/4).  The ratio of
// the two frames' RMS is checked within 1 %: each decoded sample carries at
// most half a unit of rounding (about 0.3 units RMS), which on frames of RMS
// 1000 or more moves the ratio by well under 0.1 %; frames with clipped
// samples in the source are left out, as clipping is not linear.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include "document/audio_document.h"
#include "resources/result.h"
#include "tests/roundtrip/roundtrip_support.h"
#include "tests/support/recording_ui.h"

namespace miravel {
namespace {

using roundtrip::ReadAll;
using roundtrip::RunProgram;
using roundtrip::RunResult;

// ---- The bytes of a source file, read here ---------------------------------------

struct SourceFrame {
    size_t offset = 0;
    size_t size = 0;
    unsigned mainDataBegin = 0;  // bytes reaching back into earlier frames' main data
    size_t mainDataSize = 0;     // this frame's own main-data area
    bool info = false;           // an encoder's Info/Xing frame
};

struct SourceFile {
    std::string path;
    std::unique_ptr<AudioDocument> doc;
    FrameIndex* index = nullptr;      // its frames' index, as loaded
    std::vector<SourceFrame> frames;  // by index entry
    bool mpeg1 = true;
    unsigned channels = 2;
    std::vector<int16_t> pcm;  // decoded
    uint32_t firstAudio = 0;   // first entry that is audio (after an Info frame)
};

// Reads the frames the document indexed from the file's bytes.
Status Describe(SourceFile& s) {
    const std::vector<uint8_t> bytes = ReadAll(s.path);
    const FrameIndex* index = s.doc->Frame(0)->index;
    for (uint32_t e = 0; e < index->Count(); ++e) {
        const uint64_t bit = index->BitOffsetAt(e);
        const size_t at = static_cast<size_t>(bit / 8);
        const size_t n = bit % 8 == 0 && at + 4 <= bytes.size() ? roundtrip::Layer3FrameBytes(bytes.data() + at) : 0;
        if (n == 0 || at + n > bytes.size())
            return Fail(FailureKind::BadInput, "entry " + std::to_string(e) + " is not a Layer III frame");
        const uint8_t* p = bytes.data() + at;
        const bool mpeg1 = ((p[1] >> 3) & 3u) == 3;
        const bool mono = (p[3] >> 6) == 3;
        const bool crc = (p[1] & 1u) == 0;
        const size_t side = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
        const size_t sideAt = 4 + (crc ? 2 : 0);
        SourceFrame f;
        f.offset = at;
        f.size = n;
        f.mainDataBegin = mpeg1 ? (unsigned{p[sideAt]} << 1 | p[sideAt + 1] >> 7) : p[sideAt];
        f.mainDataSize = n - sideAt - side;
        // The tag follows the side information, counted without the CRC
        // by the encoders of the corpus, but look on both sides of it.
        for (const size_t tag : {4 + side, sideAt + side})
            f.info = f.info || std::memcmp(p + tag, "Info", 4) == 0 || std::memcmp(p + tag, "Xing", 4) == 0;
        s.frames.push_back(f);
        s.mpeg1 = mpeg1;
        s.channels = mono ? 1 : 2;
    }
    s.firstAudio = !s.frames.empty() && s.frames[0].info ? 1 : 0;
    return {};
}

struct Decoded {
    bool ok = false;
    std::vector<int16_t> pcm;
    std::string complaints;
};

Decoded Decode(const std::string& path) {
    const RunResult r = RunProgram({"mpg123", "-s", "--no-gapless", path}, 120);
    Decoded d;
    d.ok = r.exitStatus == 0;
    d.pcm.resize(r.out.size() / 2);
    if (!d.pcm.empty()) std::memcpy(d.pcm.data(), r.out.data(), d.pcm.size() * 2);
    std::istringstream lines(r.err);
    std::string line;
    while (std::getline(lines, line)) {
        // mpg123's banner, stream and format lines and its closing line are not complaints.
        if (!line.empty() && line[0] == '\r') line.erase(0, 1);
        if (line.empty() || line[0] == '\t' || line.rfind("High Performance", 0) == 0 || line.rfind("Playing MPEG", 0) == 0 ||
            line.rfind("MPEG ", 0) == 0 || line.rfind("Directory:", 0) == 0 || line.find("] Decoding of ") != std::string::npos ||
            line.rfind("> ", 0) == 0)
            continue;
        d.complaints += line + "\n";
    }
    return d;
}

// ---- The edits of a case ----------------------------------------------------------

enum class Op { Erase, PasteFrom, GainDown, FadeIn };

struct Edit {
    Op op;
    int file;     // PasteFrom: the source document (0 the edited one, 1 the other)
    uint32_t a, b;  // range (of `file` for PasteFrom)
    uint32_t at;  // PasteFrom: the position
};

struct AudioCase {
    const char* name;
    const char* file;
    const char* other;  // a second file of the same format, or null
    std::vector<Edit> edits;  // applied after the Info frames are taken out
};

// Test names and messages show the case by its name.
void PrintTo(const AudioCase& c, std::ostream* os) { *os << c.name; }

class SavedAudio : public ::testing::TestWithParam<AudioCase> {};

// Output frame j came from entry `entry` of source `source`, lowered by `steps` level steps.
struct Origin {
    size_t source = 0;
    uint32_t entry = 0;
    int steps = 0;
};

double Rms(const int16_t* p, size_t n, bool* clipped = nullptr) {
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        sum += double(p[i]) * p[i];
        if (clipped && (p[i] == 32767 || p[i] == -32768)) *clipped = true;
    }
    return std::sqrt(sum / double(n));
}

// How many frames before entry `e` its reservoir reaches into; one more
// than the frames there are when it reaches before the stream's start.
uint32_t ReservoirReach(const SourceFile& s, uint32_t e) {
    size_t need = s.frames[e].mainDataBegin;
    uint32_t k = 0;
    while (need > 0 && e >= s.firstAudio + k + 1) {
        ++k;
        const size_t size = s.frames[e - k].mainDataSize;
        need = need > size ? need - size : 0;
    }
    return need > 0 ? k + 1 : k;
}

TEST_P(SavedAudio, DecodesLikeItsSources) {
    const AudioCase& c = GetParam();
    roundtrip::ScratchDir dir;
    test::RecordingUserInterface ui;
    FrameClipboard clipboard;
    std::vector<SourceFile> sources(c.other ? 2 : 1);
    for (size_t k = 0; k < sources.size(); ++k) {
        SourceFile& s = sources[k];
        s.path = roundtrip::CorpusFilePath(k == 0 ? c.file : c.other);
        s.doc = std::make_unique<AudioDocument>(ui, nullptr, &clipboard);  // no settings: fade depth 2 %
        ASSERT_TRUE(s.doc->Load(s.path)) << s.path;
        ASSERT_GT(s.doc->GetFrameCount(), 100u);
        s.index = s.doc->Frame(0)->index;
        const Status described = Describe(s);
        ASSERT_TRUE(described.ok()) << s.path << ": " << described.failure().reason;
        const Decoded d = Decode(s.path);
        ASSERT_TRUE(d.ok) << s.path << "\n" << d.complaints;
        s.pcm = d.pcm;
        ASSERT_EQ(s.pcm.size(), (s.frames.size() - s.firstAudio) * (s.mpeg1 ? 1152u : 576u) * s.channels)
            << s.path << ": not one block of samples per audio frame";
    }
    ASSERT_TRUE(sources.size() == 1 || (sources[1].mpeg1 == sources[0].mpeg1 && sources[1].channels == sources[0].channels));
    const size_t block = (sources[0].mpeg1 ? 1152u : 576u) * sources[0].channels;
    // Frames back whose decoder state (granule overlap, synthesis memory) a frame's output depends on.
    const uint32_t stateFrames = sources[0].mpeg1 ? 1 : 2;

    // The edits, after the Info frames are taken out.
    AudioDocument& doc = *sources[0].doc;
    for (SourceFile& s : sources)
        if (s.firstAudio) s.doc->EraseFrames(0, 0);
    for (const Edit& e : c.edits) {
        switch (e.op) {
            case Op::Erase: doc.EraseFrames(e.a, e.b); break;
            case Op::PasteFrom:
                sources[static_cast<size_t>(e.file)].doc->CopyFrames(clipboard.PutEmptyBlock(), e.a, e.b);
                ASSERT_EQ(clipboard.Block()->count, e.b - e.a + 1);
                doc.PasteFrames(*clipboard.Block(), e.at);
                break;
            case Op::GainDown: doc.GainDown(e.a, e.b); break;
            case Op::FadeIn: doc.FadeIn(e.a, e.b); break;
        }
    }
    std::vector<Origin> origin;
    for (uint32_t j = 0; j < doc.GetFrameCount(); ++j) {
        const FrameEntry* f = doc.Frame(j);
        Origin o;
        o.source = sources.size();
        for (size_t k = 0; k < sources.size(); ++k)
            if (f->index == sources[k].index) o.source = k;
        ASSERT_LT(o.source, sources.size()) << "frame " << j << " of no source";
        o.entry = f->entry;
        uint16_t unfaded = 0;
        const uint16_t level = doc.GetFrameGain(j, &unfaded);
        o.steps = int{unfaded} - int{level};
        ASSERT_FALSE(sources[o.source].frames[o.entry].info);
        origin.push_back(o);
    }

    // Saved raw, then the same document (now the raw file) as RIFF.
    const std::string raw = dir.File("out.mp3"), riff = dir.File("out.wav");
    ASSERT_TRUE(doc.OnSaveDocument(raw, OutputForm::Raw));
    ASSERT_TRUE(doc.OnSaveDocument(riff, OutputForm::Riff));
    const Decoded out = Decode(raw);
    ASSERT_TRUE(out.ok) << out.complaints;
    ASSERT_EQ(out.pcm.size(), origin.size() * block) << "not one block of samples per saved frame\n" << out.complaints;
    // mpg123 reads the RIFF file's frames too (it may complain about the
    // index and marker chunks after them, which are no MPEG audio).
    const Decoded outRiff = Decode(riff);
    EXPECT_TRUE(outRiff.pcm == out.pcm) << "the RIFF file decodes differently from the raw one\n" << outRiff.complaints;

    // The frames before output frame j that must be the same source frames
    // as before entry e: the state frames, and every reservoir involved.
    auto window = [&](size_t j) {
        const Origin& o = origin[j];
        const SourceFile& s = sources[o.source];
        uint32_t need = stateFrames;
        for (uint32_t k = 0; k <= stateFrames && o.entry >= s.firstAudio + k; ++k)
            need = std::max(need, k + ReservoirReach(s, o.entry - k));
        return need;
    };
    auto intact = [&](size_t j) {
        const Origin& o = origin[j];
        const uint32_t need = window(j);
        for (uint32_t m = 1; m <= need; ++m) {
            const bool outputStarts = m > j, sourceStarts = o.entry < sources[o.source].firstAudio + m;
            if (outputStarts || sourceStarts) return outputStarts && sourceStarts;
            const Origin& p = origin[j - m];
            if (p.source != o.source || p.entry + m != o.entry) return false;
        }
        return true;
    };
    auto evenSteps = [&](size_t j) {
        for (uint32_t m = 1; m <= stateFrames && m <= j; ++m)
            if (origin[j - m].steps != origin[j].steps) return false;
        return true;
    };

    size_t exact = 0, identical = 0, scaled = 0, spliced = 0, splicedDiffering = 0, uneven = 0, quiet = 0, faults = 0;
    std::string splices, report;
    for (size_t j = 0; j < origin.size(); ++j) {
        const Origin& o = origin[j];
        const SourceFile& s = sources[o.source];
        const int16_t* got = out.pcm.data() + j * block;
        const int16_t* want = s.pcm.data() + (o.entry - s.firstAudio) * block;
        int largest = 0;  // the largest difference of a sample
        for (size_t i = 0; i < block; ++i) largest = std::max(largest, std::abs(int{got[i]} - int{want[i]}));
        const bool same = largest <= 1;
        if (!intact(j)) {
            ++spliced;
            splicedDiffering += same ? 0 : 1;
            splices += " " + std::to_string(j) + (same ? "" : "*");
            continue;
        }
        if (!evenSteps(j)) {
            ++uneven;
            continue;
        }
        if (o.steps == 0) {
            ++exact;
            identical += largest == 0 ? 1 : 0;
            if (!same && ++faults <= 5)
                report += "frame " + std::to_string(j) + " (entry " + std::to_string(o.entry) + " of " + s.path +
                          ") decodes differently (by up to " + std::to_string(largest) +
                          ") though its reservoir and predecessors came along\n";
            continue;
        }
        bool clipped = false;
        const double before = Rms(want, block, &clipped);
        if (before < 1000 || clipped) {
            ++quiet;
            continue;
        }
        ++scaled;
        const double ratio = Rms(got, block) / before, expected = std::pow(2.0, -o.steps / 4.0);
        if (std::fabs(ratio / expected - 1.0) > 0.01 && ++faults <= 10) {
            std::ostringstream line;
            line << "frame " << j << ", lowered " << o.steps << " steps: RMS ratio " << ratio << ", expected " << expected << "\n";
            report += line.str();
        }
    }
    EXPECT_EQ(faults, 0u) << report << out.complaints;
    std::ostringstream summary;
    summary << c.name << ": " << origin.size() << " frames: " << exact << " decode as in their source (" << identical
            << " bit for bit, the others within one unit), " << scaled
            << " lowered frames at 2^(-d/4) of their source's RMS, " << spliced << " after splices without their reservoir or "
            << "predecessors (" << splicedDiffering << " of them decode differently:" << splices << "; * = differs by more than one), " << uneven
            << " next to a different gain, " << quiet << " lowered but too quiet or clipped to measure";
    std::printf("%s\n", summary.str().c_str());
    RecordProperty("summary", summary.str());
    EXPECT_GE(exact, origin.size() / 2) << summary.str();
    EXPECT_GE(identical, exact / 2) << summary.str();
    EXPECT_GE(scaled, 10u) << summary.str();
    if (!out.complaints.empty()) std::printf("mpg123 on the saved file:\n%s", out.complaints.c_str());
}

// Ranges count the frames after the Info frame is taken out.
INSTANTIATE_TEST_SUITE_P(
    Corpus, SavedAudio,
    ::testing::Values(
        AudioCase{"cut_and_paste_in_one_file", "m1-44k-joint-cbr128.mp3", nullptr,
                  {{Op::Erase, 0, 40, 49, 0}, {Op::PasteFrom, 0, 60, 69, 20}, {Op::GainDown, 0, 70, 100, 0}, {Op::FadeIn, 0, 5, 15, 0}}},
        AudioCase{"paste_from_another_file", "m1-48k-joint-cbr64-notag.mp3", "m1-48k-stereo-cbr256.mp3",
                  {{Op::PasteFrom, 1, 30, 59, 50}, {Op::GainDown, 0, 40, 90, 0}, {Op::Erase, 0, 100, 110, 0}}},
        AudioCase{"mpeg2_with_protected_frames", "m2-24k-joint-cbr64.mp3", "m2-24k-joint-crc.mp3",
                  {{Op::PasteFrom, 1, 20, 49, 60}, {Op::GainDown, 0, 55, 95, 0}, {Op::Erase, 0, 10, 14, 0}}},
        AudioCase{"vbr", "m1-44k-joint-vbr.mp3", nullptr,
                  {{Op::Erase, 0, 30, 39, 0}, {Op::PasteFrom, 0, 80, 89, 5}, {Op::GainDown, 0, 50, 80, 0}}},
        AudioCase{"mono_protected_cut_at_the_start", "m1-44k-mono-crc.mp3", nullptr,
                  {{Op::Erase, 0, 0, 9, 0}, {Op::GainDown, 0, 20, 60, 0}, {Op::PasteFrom, 0, 70, 79, 100}}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace miravel
