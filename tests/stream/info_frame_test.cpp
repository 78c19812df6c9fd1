// The info frame's CRC and its VBRI seek table after an edit: the CRC is
// computed sixteen bytes at a time, so it is checked against the plain
// bit-by-bit definition over every length and split, and through the
// writer's thread, which computes it over a stretch of what it writes; the
// VBRI table is checked against the frame offsets it must describe.
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "bitstream/frame_header.h"
#include "stream/buffered_writer.h"
#include "stream/info_frame.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_dir.h"

namespace miravel {
namespace {

// Polynomial 0x8005, reflected, no inversion, one bit at a time.
uint16_t BitwiseCrc(const uint8_t* d, size_t n, uint16_t crc = 0) {
    for (size_t i = 0; i < n; ++i) {
        crc ^= d[i];
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001u) : crc >> 1;
    }
    return crc;
}

TEST(InfoCrc, EqualsTheBitwiseDefinitionForEveryLengthAndSplit) {
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(InfoCrc(check, sizeof check), 0xBB3D);  // the polynomial's published check value

    std::mt19937 rng(7);
    std::vector<uint8_t> data(1200);  // past 64 bytes the CRC folds 64 bytes at a time, past 256 bytes 256 where it can
    for (auto& b : data) b = static_cast<uint8_t>(rng());
    for (size_t n = 0; n <= data.size(); ++n) {
        const uint16_t whole = BitwiseCrc(data.data(), n);
        ASSERT_EQ(InfoCrc(data.data(), n), whole) << n << " bytes";
        // Continued across a split, as the exporter feeds it frame by frame.
        const size_t cut = n / 3;
        ASSERT_EQ(InfoCrc(data.data() + cut, n - cut, InfoCrc(data.data(), cut)), whole) << n << " bytes at " << cut;
        ASSERT_EQ(InfoCrc(data.data(), n, 0x1234), BitwiseCrc(data.data(), n, 0x1234)) << n << " bytes";
    }
}

// The writer's checksum covers exactly the bytes between BeginChecksum and
// EndChecksum, whichever way they were written: copied into a buffer and
// summed by the writing thread, still buffered at the end, or written
// straight from the caller's memory (a write of a buffer's size or more).
TEST(InfoCrc, WriterSumsExactlyTheBytesBetweenBeginAndEnd) {
    std::mt19937 rng(11);
    std::vector<uint8_t> data(3 * BufferedWriter::kBufferSize);
    for (auto& b : data) b = static_cast<uint8_t>(rng());
    struct Case {
        const char* what;
        std::vector<size_t> writes;  // sizes, in order
        size_t begin, end;           // after this many writes
    };
    const Case cases[] = {
        {"small writes across buffers", std::vector<size_t>(400, 1500), 3, 397},
        {"a stretch inside one buffer", {100, 200, 300, 400}, 1, 3},
        {"a large write in the middle", {1000, BufferedWriter::kBufferSize + 7, 333, 5000}, 1, 4},
        {"up to the last byte", {417, 418, 100000, 200000, 1}, 1, 5},
        {"nothing between", {10, 20}, 1, 1},
    };
    for (const Case& c : cases) {
        test::ScratchDir dir;
        const std::string path = dir.File("out");
        BufferedWriter w;
        ASSERT_TRUE(w.Create(path.c_str()));
        size_t at = 0, from = 0, to = 0;
        uint16_t sum = 0;
        for (size_t i = 0; i <= c.writes.size(); ++i) {
            if (i == c.begin) w.BeginChecksum(&InfoCrc), from = at;
            if (i == c.end) sum = w.EndChecksum(), to = at;
            if (i == c.writes.size()) break;
            ASSERT_LE(at + c.writes[i], data.size());
            ASSERT_TRUE(w.Write(data.data() + at, c.writes[i]));
            at += c.writes[i];
        }
        ASSERT_TRUE(w.Close());
        EXPECT_EQ(sum, BitwiseCrc(data.data() + from, to - from)) << c.what;
        const std::vector<uint8_t> written = test::ReadAll(path);
        EXPECT_TRUE(written.size() == at && std::equal(written.begin(), written.end(), data.begin())) << c.what;
    }
}

uint32_t Be(const uint8_t* p, unsigned n) {
    uint32_t v = 0;
    for (unsigned i = 0; i < n; ++i) v = v << 8 | p[i];
    return v;
}

// A 417-byte MPEG-1 Layer III frame (128 kbit/s, 44.1 kHz, stereo, no CRC)
// holding a VBRI tag with a table of `entries` entries of `entryBytes`.
std::vector<uint8_t> VbriFrame(uint16_t entries, uint16_t entryBytes, uint16_t scale) {
    std::vector<uint8_t> f(417, 0);
    f[0] = 0xFF, f[1] = 0xFB, f[2] = 0x90, f[3] = 0x00;
    uint8_t* v = f.data() + 36;
    v[0] = 'V', v[1] = 'B', v[2] = 'R', v[3] = 'I';
    v[5] = 1;                                    // version
    v[18] = uint8_t(entries >> 8), v[19] = uint8_t(entries);
    v[20] = uint8_t(scale >> 8), v[21] = uint8_t(scale);
    v[22] = uint8_t(entryBytes >> 8), v[23] = uint8_t(entryBytes);
    v[24] = 0, v[25] = 1;                        // frames per entry, as encoded
    for (size_t i = 62; i < f.size(); ++i) f[i] = 0xEE;  // the table as encoded: wrong after the edit
    return f;
}

TEST(InfoFrame, VbriCountsAndSeekTableDescribeTheSavedFrames) {
    bitstream::FrameHeader h;
    bitstream::SplitHeaderWord(0xFFFB9000u, h);

    struct Case {
        uint16_t entries, entryBytes, scale;
        uint32_t frames, frameBytes;
    };
    // Blocks that fit the entries as they are, blocks that need a bigger
    // scale (two-byte entries of blocks over 65535 bytes), and more
    // entries than frames.
    const Case cases[] = {{10, 2, 1, 95, 417}, {4, 2, 1, 1000, 417}, {40, 4, 1, 25, 1044}};
    for (const Case& c : cases) {
        std::vector<uint8_t> f = VbriFrame(c.entries, c.entryBytes, c.scale);
        const auto info = FindInfoFrame(f.data(), f.size(), h);
        ASSERT_TRUE(info && info->kind == InfoFrameKind::Vbri);
        ASSERT_EQ(info->tableEntries, c.entries);

        std::vector<uint32_t> offsets(c.frames);
        for (uint32_t i = 0; i < c.frames; ++i) offsets[i] = 417 + i * c.frameBytes;
        InfoTotals t;
        t.audioFrames = c.frames;
        t.bytes = 417 + uint64_t{c.frames} * c.frameBytes;
        t.frameOffsets = &offsets;
        RewriteInfoFrame(f.data(), f.size(), *info, t);

        const uint8_t* v = f.data() + 36;
        EXPECT_EQ(Be(v + 10, 4), t.bytes);
        EXPECT_EQ(Be(v + 14, 4), c.frames);
        const uint32_t scale = Be(v + 20, 2), perEntry = Be(v + 24, 2);
        ASSERT_GE(scale, 1u);
        // The entries, scaled back, add up to the audio's bytes (less what
        // the scale rounds away) and step through the frames in order.
        uint64_t sum = 0;
        for (uint32_t k = 0; k < c.entries; ++k) {
            const uint64_t e = Be(v + 26 + k * c.entryBytes, c.entryBytes);
            const uint64_t firstFrame = std::min<uint64_t>(uint64_t{k} * perEntry, c.frames);
            const uint64_t lastFrame = std::min<uint64_t>(uint64_t{k + 1} * perEntry, c.frames);
            EXPECT_EQ(e, (lastFrame - firstFrame) * c.frameBytes / scale) << "entry " << k;
            sum += e * scale;
        }
        EXPECT_LE(t.bytes - 417 - sum, uint64_t{c.entries} * scale);
        EXPECT_GE(uint64_t{perEntry} * c.entries, c.frames);
    }
}

}  // namespace
}  // namespace miravel
