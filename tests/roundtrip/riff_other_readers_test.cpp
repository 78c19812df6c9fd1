// Every RIFF file the tool writes is a plain RIFF file for other readers:
// ffmpeg decodes it with CRC checking and reports nothing (no byte after the
// last frame inside 'data'), a walk by chunk sizes and pad bytes reaches each
// chunk and ends at the end of the file, 'data' holds exactly whole frames,
// sox reads its header, and the tool reopens it from its index with the
// same frames.  Run on corpus files of each MPEG version, CBR and VBR, whose
// frame bytes leave every remainder modulo 4, converted as they are and
// converted and edited from a WAVE source with markers and odd-sized
// foreign chunks.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/roundtrip/roundtrip_support.h"
#include "tests/support/riff_builder.h"
#include "tests/support/riff_walk.h"
#include "tests/support/test_frames.h"

namespace miravel::roundtrip {
namespace {

using test::RawChunk;

// The frames of a corpus file, as bytes.
std::vector<uint8_t> CorpusFrames(const std::string& name) {
    const std::vector<uint8_t> in = ReadAll(CorpusFilePath(name));
    const StreamBounds bounds = FindStream(in);
    bool ok = false;
    const std::vector<FrameSpan> frames = TileFrames(in, bounds.first, bounds.end, ok);
    EXPECT_TRUE(ok) << name << ": the corpus file's frames do not tile its stream";
    return Concat(in, frames);
}

std::vector<ListedFrame> ListFrames(const std::string& path) {
    const RunResult r = Miravel({"frames", path, "--json"});
    bool ok = false;
    std::vector<ListedFrame> listed = ParseFramesJson(r.out, ok);
    EXPECT_TRUE(r.exitStatus == 0 && ok) << Describe(r);
    return listed;
}

// sox 14.4 reads the RIFF header and the 'fmt ' chunk and then refuses a
// WAVE file of format tag 0x0050 outright, whatever follows; that refusal
// is the one failure accepted here.
void ExpectSoxReadsHeader(const std::string& path) {
    const RunResult sox = RunProgram({"sox", "--i", path});
    if (sox.exitStatus != 0 && sox.err.find("WAV file encoding `MPEG' is not supported") != std::string::npos) {
        ::testing::Test::RecordProperty("sox", "refuses the MPEG encoding");
        return;
    }
    EXPECT_EQ(sox.exitStatus, 0) << Describe(sox);
}

// Checks one file the tool wrote: `foreign` are the ids expected after
// 'mark', `markers` the marker count.  Returns the frame bytes.
size_t CheckWritten(const std::string& path, const std::vector<std::string>& foreign, size_t markers) {
    SCOPED_TRACE(path);
    const std::vector<uint8_t> w = ReadAll(path);
    const test::RiffWalk walk = test::WalkRiff(w);
    EXPECT_EQ(walk.fault, "");
    std::vector<std::string> ids{"fmt ", "data", "syn1", "mark"};
    ids.insert(ids.end(), foreign.begin(), foreign.end());
    EXPECT_EQ(walk.Ids(), ids);
    const test::WalkedChunk* data = walk.Find("data");
    const test::WalkedChunk* mark = walk.Find("mark");
    if (!walk.fault.empty() || !data || !mark) return 0;
    EXPECT_EQ(data->headerOffset, 60u);
    for (const test::WalkedChunk& c : walk.chunks) {
        if (c.id == "JUNK") {
            EXPECT_EQ(c.size, 2u);
        } else if (c.headerOffset > data->headerOffset) {
            EXPECT_EQ(c.headerOffset % 4, 0u) << c.id;
        }
    }
    EXPECT_EQ(mark->size, markers * 108);
    bool tiled = false;
    const std::vector<FrameSpan> frames = TileFrames(w, 68, 68 + data->size, tiled);
    EXPECT_TRUE(tiled) << "the 'data' size " << data->size << " is not the bytes of whole frames";

    const RunResult ffmpeg =
        RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-err_detect", "crccheck", "-i", path, "-f", "null", "-"});
    EXPECT_EQ(ffmpeg.exitStatus, 0) << Describe(ffmpeg);
    EXPECT_EQ(ffmpeg.err, "");
    ExpectSoxReadsHeader(path);

    const RunResult info = Miravel({"info", path});
    EXPECT_EQ(info.exitStatus, 0) << Describe(info);
    EXPECT_EQ(InfoField(info.out, "container"), "RIFF WAVE with index chunk");
    EXPECT_EQ(InfoField(info.out, "frames"), std::to_string(frames.size()));
    EXPECT_EQ(InfoField(info.out, "markers"), std::to_string(markers));
    // The index's frames are the frames in 'data', with the levels a scan
    // of the same frames finds.
    const std::vector<ListedFrame> indexed = ListFrames(path);
    const std::string raw = path + ".mp3";
    const RunResult toRaw = Miravel({"convert", path, raw, "--raw"});
    EXPECT_EQ(toRaw.exitStatus, 0) << Describe(toRaw);
    EXPECT_TRUE(ReadAll(raw) == Concat(w, frames)) << "the raw export is not the frames in 'data'";
    const std::vector<ListedFrame> scanned = ListFrames(raw);
    EXPECT_EQ(indexed.size(), frames.size());
    EXPECT_EQ(scanned.size(), frames.size());
    for (size_t i = 0; i < frames.size() && i < indexed.size() && i < scanned.size(); ++i) {
        if (indexed[i].bitOffset != frames[i].offset * 8 || indexed[i].level != scanned[i].level) {
            ADD_FAILURE() << "frame " << i << ": indexed at bit " << indexed[i].bitOffset << " level "
                          << indexed[i].level << "; in 'data' at byte " << frames[i].offset << ", scanned level "
                          << scanned[i].level;
            break;
        }
    }
    return data->size;
}

TEST(RiffOtherReaders, EveryWrittenFileIsPlainRiffAndReopensFromItsIndex) {
    // Frame bytes modulo 4 as converted: 0, 2, 3, 1, 0, 2, 0, 3.
    const char* const names[] = {"m1-44k-joint-cbr128.mp3",  "m1-44k-joint-vbr.mp3",        "m1-44k-mono-crc.mp3",
                                 "m2-22k-dual-cbr96.mp3",    "m2-22k-joint-vbr.mp3",        "m25-11k-stereo-cbr64.mp3",
                                 "m25-12k-joint-crc-vbr.mp3", "riff-m1-44k-joint-cbr128.wav"};
    std::vector<uint8_t> markers;
    test::Append(markers, test::MarkerRecord(5, 0, 1, "in"));
    test::Append(markers, test::MarkerRecord(9, 2, 2, "marker"));
    const std::vector<RawChunk> foreign{{"LIST", std::vector<uint8_t>(13, 'L')},
                                        {"id3 ", std::vector<uint8_t>(6, 'I')},
                                        {"xtra", std::vector<uint8_t>(3, 'X')}};
    const std::vector<std::string> foreignIds{"LIST", "id3 ", "xtra"};
    std::set<size_t> remainders;
    ScratchDir dir;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string source = CorpusFilePath(name);
        std::vector<std::string> sourceForeign;  // a WAVE source's chunks come through after 'mark'
        const std::vector<uint8_t> sourceBytes = ReadAll(source);
        if (sourceBytes.size() >= 4 && std::equal(sourceBytes.begin(), sourceBytes.begin() + 4, "RIFF"))
            for (const ChunkSpan& c : WalkChunks(sourceBytes))
                if (c.id != "fmt " && c.id != "data" && c.id != "JUNK") sourceForeign.push_back(c.id);

        const std::string converted = dir.File(std::string(name) + ".wav");
        const RunResult convert = Miravel({"convert", source, converted, "--riff"});
        ASSERT_EQ(convert.exitStatus, 0) << Describe(convert);
        remainders.insert(CheckWritten(converted, sourceForeign, 0) % 4);

        // The same frames in a WAVE file with markers and foreign chunks
        // (no index: the tool scans it), converted, and edited to one frame
        // fewer.
        const std::string marked = dir.File(std::string(name) + ".marked.wav");
        WriteAll(marked, test::BuildRiff("WAVE", {{"fmt ", test::FormatChunk(0x50, 4)},
                                                     {"data", CorpusFrames(name)},
                                                     foreign[0],
                                                     {"mark", markers},
                                                     foreign[1],
                                                     foreign[2]}));
        const std::string reconverted = dir.File(std::string(name) + ".converted.wav");
        const RunResult convert2 = Miravel({"convert", marked, reconverted, "--riff"});
        ASSERT_EQ(convert2.exitStatus, 0) << Describe(convert2);
        remainders.insert(CheckWritten(reconverted, foreignIds, 2) % 4);
        const std::string edited = dir.File(std::string(name) + ".edited.wav");
        const RunResult edit = Miravel({"edit", marked, "-o", edited, "--erase", "0-0", "--riff"});
        ASSERT_EQ(edit.exitStatus, 0) << Describe(edit);
        remainders.insert(CheckWritten(edited, foreignIds, 2) % 4);
    }
    EXPECT_EQ(remainders, (std::set<size_t>{0, 1, 2, 3})) << "the files do not leave every remainder of 4";
}

}  // namespace
}  // namespace miravel::roundtrip
