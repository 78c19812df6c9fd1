// The tool's checks of the files a command line names, without running the
// tool: each failure's kind and errno, for a caller that acts on them, and
// the reason that is the subcommand's line; and the one way a subcommand
// prints a failure (escaped, status 1, a bare lack of memory worded
// "out of memory").
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "cli/command_line.h"
#include "cli/output_target.h"
#include "cli/readable_file.h"
#include "tests/support/scratch_dir.h"

namespace miravel::cli {
namespace {

// A folder holding one of each thing a command line may name.
class NamedThings : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(dir_.File("file")) << "bytes";
        ASSERT_EQ(mkdir(dir_.File("folder").c_str(), 0700), 0);
        ASSERT_EQ(mkfifo(dir_.File("fifo").c_str(), 0600), 0);
        ASSERT_EQ(symlink(dir_.File("folder").c_str(), dir_.File("to-folder").c_str()), 0);
        ASSERT_EQ(symlink(dir_.File("loop").c_str(), dir_.File("loop").c_str()), 0);
    }
    std::string At(const std::string& name) const { return dir_.File(name); }

    test::ScratchDir dir_;
};

struct CheckCase {
    const char* name;
    bool ok;
    FailureKind kind;
    int error;
    std::string line;  // {} stands for the folder
};

void Expect(const Status& status, const CheckCase& c, const std::string& dir, const std::string& path) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(status.ok(), c.ok);
    if (c.ok) return;
    std::string line = c.line;
    for (size_t at; (at = line.find("{}")) != std::string::npos;) line.replace(at, 2, dir);
    EXPECT_EQ(status.failure().kind, c.kind);
    EXPECT_EQ(status.failure().error, c.error);
    EXPECT_EQ(status.failure().reason, line);
    EXPECT_EQ(status.failure().argument, path);
}

TEST_F(NamedThings, AnInputIsReadableOnlyAsARegularFile) {
    const CheckCase cases[] = {
        {"file", true, {}, 0, {}},
        {"missing", false, FailureKind::NotFound, ENOENT, "cannot open {}/missing: No such file or directory"},
        {"folder", false, FailureKind::Io, EISDIR, "cannot open {}/folder: Is a directory"},
        {"fifo", false, FailureKind::Refused, 0, "cannot open {}/fifo: not a regular file"},
    };
    for (const CheckCase& c : cases) Expect(OpensForReading(At(c.name)), c, dir_.Path(), At(c.name));
}

TEST_F(NamedThings, AnOutputIsReplacedOnlyWhereAFileMayStand) {
    const CheckCase cases[] = {
        {"file", true, {}, 0, {}},
        {"missing", true, {}, 0, {}},
        {"folder", false, FailureKind::Refused, 0, "cannot write {}/folder: it is a folder, not a regular file"},
        {"fifo", false, FailureKind::Refused, 0, "cannot write {}/fifo: it is a FIFO, not a regular file"},
        {"to-folder", false, FailureKind::Refused, 0,
         "cannot write {}/to-folder: it is a folder, not a regular file ({}/folder, where the link leads)"},
        {"loop", false, FailureKind::Io, ELOOP, "cannot write {}/loop: Too many levels of symbolic links"},
    };
    for (const CheckCase& c : cases) Expect(CheckOutput(At(c.name)), c, dir_.Path(), At(c.name));
}

TEST(PrintFailure, PrintsTheReasonAsTheSubcommandsOneLine) {
    Failure partOutOfMemory = OutOfMemoryFailure();
    partOutOfMemory.reason = "out of memory for part 2";
    const struct {
        Failure failure;
        std::string line;
    } cases[] = {
        {OutOfMemoryFailure(), "miravel x: out of memory\n"},
        {partOutOfMemory, "miravel x: out of memory for part 2\n"},
        {SystemFailure(ENOENT), "miravel x: No such file or directory\n"},
        {Fail(FailureKind::BadInput, "a\x1b[2J\\b"), "miravel x: a\\x1B[2J\\\\b\n"},
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        const int status = PrintFailure("miravel x", c.failure);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
        EXPECT_EQ(status, 1);
    }
}

}  // namespace
}  // namespace miravel::cli
