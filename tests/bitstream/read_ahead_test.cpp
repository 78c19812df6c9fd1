// Reading a file through a ReadAheadFile gives its bytes as direct reads
// would, from where the descriptor stood, then the end or the read error.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "bitstream/file_io.h"
#include "bitstream/read_ahead.h"

namespace miravel::bitstream {
namespace {

constexpr size_t kBlock = ReadAheadFile::kBlockBytes;

class ReadAhead : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/miravel-read-ahead-XXXXXX";
        const int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        path_ = name;
        // Several blocks and a part of one; no byte pattern repeats at a
        // block's or a read's length.
        content_.resize(5 * kBlock + 12345);
        uint32_t x = 12345;
        for (uint8_t& b : content_) {
            x = x * 1103515245u + 12345u;
            b = static_cast<uint8_t>(x >> 23);
        }
        ASSERT_TRUE(WriteFile(fd, content_.data(), content_.size()));
        CloseFile(fd);
    }
    void TearDown() override {
        if (!path_.empty()) ::unlink(path_.c_str());
    }

    std::string path_;
    std::vector<uint8_t> content_;
};

TEST_F(ReadAhead, GivesTheBytesFromTheDescriptorsPositionInPiecesOfAnySize) {
    struct Case {
        size_t start;
        size_t piece;   // asked for in the first buffer
        size_t piece2;  // and in the second
    };
    for (const Case c : {Case{0, 28000, 0}, Case{0, 1000, 3000}, Case{777, kBlock, 1}, Case{3 * kBlock + 5, 1, 0},
                         Case{0, 3 * kBlock, 2 * kBlock}}) {
        SCOPED_TRACE(::testing::Message() << "start " << c.start << ", pieces " << c.piece << "+" << c.piece2);
        const FileHandle fd = OpenForRead(path_.c_str());
        ASSERT_NE(fd, kNoFile);
        ASSERT_EQ(SeekTo(fd, static_cast<int64_t>(c.start), SeekOrigin::Begin), static_cast<int64_t>(c.start));
        std::vector<uint8_t> got;
        {
            ReadAheadFile ahead(fd);
            ASSERT_TRUE(ahead.Running());
            std::vector<uint8_t> a(c.piece), b(c.piece2 + 1);
            for (;;) {
                const int64_t n = ahead.Read(a.data(), a.size(), b.data(), c.piece2);
                ASSERT_GE(n, 0);
                if (n == 0) break;
                const auto k = static_cast<size_t>(n);
                ASSERT_LE(k, c.piece + c.piece2);
                // The second buffer is used only once the first is full.
                got.insert(got.end(), a.begin(), a.begin() + static_cast<std::ptrdiff_t>(std::min(k, c.piece)));
                if (k > c.piece) got.insert(got.end(), b.begin(), b.begin() + static_cast<std::ptrdiff_t>(k - c.piece));
            }
            EXPECT_EQ(ahead.Read(a.data(), a.size(), nullptr, 0), 0) << "the end is reported again";
            EXPECT_EQ(ahead.Error(), 0);
        }
        CloseFile(fd);
        ASSERT_EQ(got.size(), content_.size() - c.start);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), content_.begin() + static_cast<std::ptrdiff_t>(c.start)));
    }
}

TEST_F(ReadAhead, StopsWithoutReadingTheRestWhenDestroyedEarly) {
    const FileHandle fd = OpenForRead(path_.c_str());
    ASSERT_NE(fd, kNoFile);
    {
        ReadAheadFile ahead(fd);
        uint8_t byte = 0;
        ASSERT_EQ(ahead.Read(&byte, 1, nullptr, 0), 1);
        EXPECT_EQ(byte, content_[0]);
        // The thread fills its blocks and then waits for room: destruction
        // must end that wait.
        ::usleep(20000);
    }
    // At most the blocks held ahead were read.
    const int64_t at = SeekTo(fd, 0, SeekOrigin::Current);
    EXPECT_LE(at, static_cast<int64_t>(ReadAheadFile::kBlocks * kBlock));
    CloseFile(fd);
}

TEST(ReadAheadErrors, AFailingReadIsReportedWithItsError) {
    // Reading a directory fails with EISDIR.
    const int fd = ::open("/tmp", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    {
        ReadAheadFile ahead(fd);
        uint8_t buffer[100];
        errno = 0;
        EXPECT_EQ(ahead.Read(buffer, sizeof buffer, nullptr, 0), -1);
        EXPECT_EQ(errno, EISDIR);
        EXPECT_EQ(ahead.Error(), EISDIR);
        EXPECT_EQ(ahead.Read(buffer, sizeof buffer, nullptr, 0), -1) << "and again on the next call";
    }
    ::close(fd);
}

}  // namespace
}  // namespace miravel::bitstream
