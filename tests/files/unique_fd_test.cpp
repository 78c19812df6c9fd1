// UniqueFd closes its descriptor exactly once: at destruction, on reset, on
// Close(); never after a move or release handed it on.  Close() reports a
// failed close.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "files/unique_fd.h"

namespace miravel::files {
namespace {

bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

int OpenNull() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

TEST(UniqueFd, ClosesExactlyOnceWhereverTheDescriptorGoes) {
    int fd = OpenNull();
    ASSERT_GE(fd, 0);
    {
        UniqueFd a(fd);
        EXPECT_TRUE(a);
        UniqueFd b(std::move(a));
        EXPECT_FALSE(a);
        EXPECT_EQ(b.get(), fd);
        UniqueFd c;
        c = std::move(b);
        EXPECT_EQ(c.get(), fd);
        EXPECT_TRUE(IsOpen(fd));
    }
    EXPECT_FALSE(IsOpen(fd)) << "the last owner did not close it";

    fd = OpenNull();
    const int other = OpenNull();
    ASSERT_GE(other, 0);
    UniqueFd held(fd);
    held.reset(other);
    EXPECT_FALSE(IsOpen(fd)) << "reset kept the old descriptor open";
    EXPECT_EQ(held.get(), other);
    const int released = held.release();
    EXPECT_FALSE(held);
    EXPECT_TRUE(IsOpen(released)) << "release closed the descriptor";
    ::close(released);

    UniqueFd assigned(OpenNull());
    const int first = assigned.get();
    assigned = UniqueFd(OpenNull());
    EXPECT_FALSE(IsOpen(first)) << "a move assignment kept the old descriptor open";
}

TEST(UniqueFd, CloseReportsTheResult) {
    const int fd = OpenNull();
    UniqueFd held(fd);
    EXPECT_TRUE(held.Close());
    EXPECT_FALSE(held);
    EXPECT_FALSE(IsOpen(fd));
    EXPECT_TRUE(held.Close()) << "closing nothing is no failure";

    // A number no descriptor stands for: the close fails, and says so.
    UniqueFd stale(::dup(2));
    ASSERT_TRUE(stale);
    ::close(stale.get());
    errno = 0;
    EXPECT_FALSE(stale.Close());
    EXPECT_EQ(errno, EBADF);
    EXPECT_FALSE(stale);
}

}  // namespace
}  // namespace miravel::files
