// 64-bit positions: a raw file past 512 MiB (frame bits past 2^32) indexed
// and exported, and index records pointing past 4 GiB in a sparse file read
// and seeked to exactly.
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "resources/user_interface.h"
#include "stream/stream_loader.h"
#include "tests/roundtrip/roundtrip_support.h"
#include "tests/support/riff_builder.h"

namespace miravel::roundtrip {
namespace {

// Reads `n` bytes at `offset` of `path`; fewer when the file is shorter.
std::vector<uint8_t> ReadRange(const std::string& path, uint64_t offset, size_t n) {
    std::vector<uint8_t> out(n);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    size_t done = 0;
    while (done < n) {
        const ssize_t k = pread(fd, out.data() + done, n - done, static_cast<off_t>(offset + done));
        if (k <= 0) break;
        done += static_cast<size_t>(k);
    }
    close(fd);
    out.resize(done);
    return out;
}

// True when the `length` bytes of `path` from byte `offset` on are the first
// `length` bytes of `expected`.
bool RangeEqualsFile(const std::string& path, uint64_t offset, const std::string& expected, uint64_t length) {
    const int a = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const int b = open(expected.c_str(), O_RDONLY | O_CLOEXEC);
    bool same = a >= 0 && b >= 0;
    std::vector<uint8_t> ba(1 << 20), bb(1 << 20);
    uint64_t done = 0;
    while (same && done < length) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(ba.size(), length - done));
        const ssize_t na = pread(a, ba.data(), want, static_cast<off_t>(offset + done));
        const ssize_t nb = pread(b, bb.data(), want, static_cast<off_t>(done));
        same = na == static_cast<ssize_t>(want) && nb == na && std::memcmp(ba.data(), bb.data(), want) == 0;
        done += want;
    }
    if (a >= 0) close(a);
    if (b >= 0) close(b);
    return same;
}

// A loader that compares every indexed offset with the expected one as it
// comes, so that a million frames need no list.
class CheckingLoader : public IndexedFrameSink, public StreamLoader {
public:
    CheckingLoader(std::vector<uint64_t> blockOffsets, uint64_t blockBytes)
        : StreamLoader(SilentUi(), this), blockOffsets_(std::move(blockOffsets)), blockBytes_(blockBytes) {}
    ~CheckingLoader() override {
        if (kept_) kept_->Release(count);
    }
    uint64_t Expected(uint64_t i) const {
        return (i / blockOffsets_.size() * blockBytes_ + blockOffsets_[i % blockOffsets_.size()]) * 8;
    }
    uint32_t count = 0;
    uint32_t mismatches = 0;
    std::string firstMismatch;
    uint64_t last = 0, beforeLast = 0;

protected:
    void OnFrameIndexed(FrameIndex* index, uint32_t frameNumber, uint16_t, uint64_t bitOffset, uint32_t, uint16_t,
                        uint16_t, uint16_t, uint32_t) override {
        kept_ = index;
        ++count;
        if (frameNumber != count || bitOffset != Expected(count - 1)) {
            if (mismatches++ == 0)
                firstMismatch = "frame " + std::to_string(frameNumber) + " at bit " + std::to_string(bitOffset) +
                                ", expected bit " + std::to_string(Expected(count - 1));
        }
        beforeLast = last;
        last = bitOffset;
    }

private:
    std::vector<uint64_t> blockOffsets_;
    uint64_t blockBytes_;
    FrameIndex* kept_ = nullptr;
};

// A raw file of a little more than 512 MiB, made of the audio frames of a
// VBR corpus file repeated, indexed in-process and exported raw and as RIFF
// by the tool.  Every indexed offset is checked against the one the layout
// gives; the outputs are compared whole.  The file's Info frame is left
// out of the block: an export keeps the info frame that opens its output
// true, so one would be rewritten and the copies after it left out.
TEST(LargeFiles, RawFilePast512MiBIsIndexedAndExportedExactly) {
    const std::vector<uint8_t> source = ReadAll(CorpusFilePath("m1-44k-joint-vbr.mp3"));
    const StreamBounds bounds = FindStream(source);
    bool tiled = false;
    std::vector<FrameSpan> spans = TileFrames(source, bounds.first, bounds.end, tiled);
    ASSERT_TRUE(tiled);
    ASSERT_EQ(bounds.first, 0u);
    ASSERT_GT(spans.size(), 2u);
    const std::string tag(source.begin() + 36, source.begin() + 40);  // MPEG-1 stereo: after the side information
    ASSERT_TRUE(tag == "Xing" || tag == "Info") << "the corpus file no longer opens with an info frame";
    const size_t audioStart = spans[1].offset;
    spans.erase(spans.begin());
    const std::vector<uint8_t> block(source.begin() + static_cast<long>(audioStart),
                                     source.begin() + static_cast<long>(bounds.end));
    std::vector<uint64_t> blockOffsets;
    for (const FrameSpan& s : spans) blockOffsets.push_back(s.offset - audioStart);

    const uint64_t target = (uint64_t{512} << 20) + (uint64_t{16} << 20);
    const uint64_t repeats = target / block.size() + 1;
    const uint64_t bigBytes = repeats * block.size();
    const uint64_t frameCount = repeats * spans.size();
    ASSERT_GT(bigBytes * 8, uint64_t{1} << 32);

    ScratchDir dir;
    const std::string big = dir.File("big.mp3");
    {
        const int fd = open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        std::vector<uint8_t> chunk;
        for (int i = 0; i < 64; ++i) test::PutBytes(chunk, block.data(), block.size());
        uint64_t written = 0;
        while (written < repeats) {
            const uint64_t n = std::min<uint64_t>(64, repeats - written);
            ASSERT_EQ(write(fd, chunk.data(), n * block.size()), static_cast<ssize_t>(n * block.size()));
            written += n;
        }
        close(fd);
    }

    {
        CheckingLoader loader(blockOffsets, block.size());
        uint32_t none = 0;
        ASSERT_TRUE(loader.Open(big.c_str(), nullptr, none));
        loader.Scan();
        EXPECT_EQ(loader.count, frameCount);
        EXPECT_EQ(loader.mismatches, 0u) << loader.firstMismatch;
        EXPECT_EQ(loader.last, loader.Expected(frameCount - 1));
        EXPECT_EQ(loader.beforeLast, loader.Expected(frameCount - 2));
        EXPECT_EQ(loader.last, (bigBytes - spans.back().size) * 8);
        EXPECT_EQ(loader.FileSizeBits(), bigBytes * 8);
    }

    // Raw export: the file holds nothing but frames, so the output is the file.
    const std::string raw = dir.File("out.mp3");
    const RunResult toRaw = Miravel({"convert", big, raw, "--raw", "--no-tags"}, 3 * DefaultTimeoutSeconds());
    ASSERT_EQ(toRaw.exitStatus, 0) << Describe(toRaw);
    EXPECT_EQ(toRaw.out, std::to_string(frameCount) + " frames written to " + raw + "\n");
    EXPECT_TRUE(SameFileContents(raw, big)) << "raw export differs from the input";
    unlink(raw.c_str());

    // RIFF export: 'data' holds the file from byte 68, and 'syn1' addresses
    // every frame there with offsets past 2^32 bits.
    const std::string riff = dir.File("out.wav");
    const RunResult toRiff = Miravel({"convert", big, riff, "--riff", "--no-tags"}, 3 * DefaultTimeoutSeconds());
    ASSERT_EQ(toRiff.exitStatus, 0) << Describe(toRiff);
    const std::vector<uint8_t> head = ReadRange(riff, 0, 68);
    ASSERT_EQ(head.size(), 68u);
    EXPECT_EQ(std::string(head.begin() + 60, head.begin() + 64), "data");
    EXPECT_EQ(LE32(head.data() + 64), bigBytes);
    EXPECT_TRUE(RangeEqualsFile(riff, 68, big, bigBytes)) << "data chunk differs from the input";
    // After the frames: the pad byte when odd, then a 10-byte 'JUNK' filler
    // when 'syn1' would not start at a multiple of 4.
    uint64_t syn1At = 68 + bigBytes + (bigBytes & 1u);
    if (syn1At % 4 != 0) syn1At += 10;
    const std::vector<uint8_t> syn1 = ReadRange(riff, syn1At, 8 + frameCount * 24);
    ASSERT_EQ(syn1.size(), 8 + frameCount * 24);
    EXPECT_EQ(std::string(syn1.begin(), syn1.begin() + 4), "syn1");
    EXPECT_EQ(LE32(syn1.data() + 4), frameCount * 24);
    CheckingLoader layout(blockOffsets, block.size());
    uint32_t wrong = 0;
    for (uint64_t i = 0; i < frameCount; ++i)
        if (LE64(syn1.data() + 8 + i * 24) != layout.Expected(i) + 68 * 8 && wrong++ == 0)
            ADD_FAILURE() << "record " << i << " holds bit " << LE64(syn1.data() + 8 + i * 24);
    EXPECT_EQ(wrong, 0u);
    EXPECT_GT(LE64(syn1.data() + 8 + (frameCount - 1) * 24), uint64_t{1} << 32);

    const RunResult info = Miravel({"info", riff}, 3 * DefaultTimeoutSeconds());
    ASSERT_EQ(info.exitStatus, 0) << Describe(info);
    EXPECT_EQ(InfoField(info.out, "container"), "RIFF WAVE with index chunk");
    EXPECT_EQ(InfoField(info.out, "frames"), std::to_string(frameCount));
}

// A hand-made RIFF WAVE file whose 'syn1' chunk, placed before a 4-byte
// 'data' chunk, indexes real frames written at 5 GiB + 3 bytes of a sparse
// file.  Records past the end, or whose header would cross it, are skipped.
// The tool lists the offsets exactly and exports exactly the frames from
// the first indexed to the last indexed one.
TEST(LargeFiles, IndexRecordsPast4GiBAreReadAndSeekedToExactly) {
    const std::vector<uint8_t> source = ReadAll(CorpusFilePath("m1-44k-joint-cbr128.mp3"));
    const StreamBounds bounds = FindStream(source);
    bool tiled = false;
    const std::vector<FrameSpan> spans = TileFrames(source, bounds.first, bounds.end, tiled);
    ASSERT_TRUE(tiled);
    ASSERT_GE(spans.size(), 12u);
    // Eight audio frames (the Info frame at 0 left aside), 417 and 418 bytes.
    const std::vector<FrameSpan> placed(spans.begin() + 1, spans.begin() + 9);
    const std::vector<uint8_t> frames = Concat(source, placed);
    const uint64_t base = (uint64_t{5} << 30) + 3;
    const uint64_t fileSize = base + frames.size();

    // Records for placed frames 1 to 6; one past the end and one whose header
    // would cross it lie between them.
    std::vector<uint64_t> indexed;
    std::vector<uint8_t> syn1;
    uint64_t at = base;
    for (size_t i = 0; i < placed.size(); ++i) {
        if (i >= 1 && i <= 6) {
            indexed.push_back(at * 8);
            test::PutBytes(syn1, test::IndexRecord(at * 8, static_cast<uint16_t>(200 + i)).data(), 24);
        }
        if (i == 3) test::PutBytes(syn1, test::IndexRecord(uint64_t{6} << 33, 1).data(), 24);
        if (i == 5) test::PutBytes(syn1, test::IndexRecord((fileSize - 2) * 8, 2).data(), 24);
        at += placed[i].size;
    }
    const std::vector<uint8_t> head = test::BuildRiff(
        "WAVE", {{"fmt ", test::FormatChunk(0x0050, 4, 0x10)}, {"syn1", syn1}, {"data", std::vector<uint8_t>(4, ' ')}});

    ScratchDir dir;
    const std::string path = dir.File("sparse.wav");
    {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
        ASSERT_EQ(pwrite(fd, frames.data(), frames.size(), static_cast<off_t>(base)), static_cast<ssize_t>(frames.size()));
        close(fd);
    }

    const RunResult info = Miravel({"info", path});
    ASSERT_EQ(info.exitStatus, 0) << Describe(info);
    EXPECT_EQ(InfoField(info.out, "container"), "RIFF WAVE with index chunk");
    EXPECT_EQ(InfoField(info.out, "frames"), "6");

    const RunResult listed = Miravel({"frames", path, "--json"});
    ASSERT_EQ(listed.exitStatus, 0) << Describe(listed);
    bool ok = false;
    const std::vector<ListedFrame> got = ParseFramesJson(listed.out, ok);
    ASSERT_TRUE(ok) << listed.out;
    ASSERT_EQ(got.size(), indexed.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].bitOffset, indexed[i]) << "frame " << i;
        EXPECT_EQ(got[i].level, 201 + i) << "frame " << i;  // taken from the record, not from the audio
    }

    const std::vector<FrameSpan> exported(placed.begin() + 1, placed.begin() + 7);
    const std::vector<uint8_t> expected = Concat(source, exported);
    const std::string raw = dir.File("out.mp3");
    const RunResult toRaw = Miravel({"convert", path, raw, "--raw"});
    ASSERT_EQ(toRaw.exitStatus, 0) << Describe(toRaw);
    EXPECT_TRUE(ReadAll(raw) == expected) << "the raw export is not frames 1 to 6 placed at 5 GiB";

    const std::string riff = dir.File("out.wav");
    const RunResult toRiff = Miravel({"convert", path, riff});  // an indexed file converts to RIFF by default
    ASSERT_EQ(toRiff.exitStatus, 0) << Describe(toRiff);
    const std::vector<uint8_t> w = ReadAll(riff);
    ASSERT_GE(w.size(), 68 + expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), w.begin() + 68));
    const std::vector<ChunkSpan> chunks = WalkChunks(w);
    const ChunkSpan* records = FindChunk(chunks, "syn1");
    ASSERT_NE(records, nullptr);
    ASSERT_EQ(records->size, 6u * 24);
    uint64_t out = 68;
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(LE64(w.data() + records->headerOffset + 8 + i * 24), out * 8) << "record " << i;
        out += exported[i].size;
    }
}

}  // namespace
}  // namespace miravel::roundtrip
