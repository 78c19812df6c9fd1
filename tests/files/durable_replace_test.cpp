// DurableReplace: a commit leaves exactly the new bytes at the target and
// no temporary file; every failure before or during the commit, a
// replacement given up and one destroyed uncommitted leave the old target
// byte for byte and no temporary file; the caller's hook sees the new file
// complete while the old one is still at the target; and each failure
// gives false with the step and errno that caused it.  Both ways of naming
// the temporary file, written through the descriptor or by path.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "files/durable_replace.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_dir.h"

namespace miravel::files {
namespace {

using testsupport::ReadAll;
using testsupport::ScratchDir;
using testsupport::WriteAll;
using Step = DurableReplace::Step;

std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + seed * 31 + (i >> 8));
    return bytes;
}

// The names in `folder`, sorted.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool WriteFd(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The whole file behind `fd`, read from its start.
std::vector<uint8_t> ReadFd(int fd) {
    std::vector<uint8_t> bytes;
    uint8_t block[4096];
    for (off_t at = 0;; at += static_cast<off_t>(sizeof block)) {
        const ssize_t n = ::pread(fd, block, sizeof block, at);
        if (n <= 0) break;
        bytes.insert(bytes.end(), block, block + n);
    }
    return bytes;
}

// How a caller writes the temporary file.
struct Way {
    const char* name;
    TempName naming;
    bool byPath;  // a writer of its own opens the temporary file by its path (as the RIFF writer does)
};

void PrintTo(const Way& w, std::ostream* os) { *os << w.name; }

const Way kWays[] = {
    {"unique_by_descriptor", TempName::Unique, false},
    {"unique_by_path", TempName::Unique, true},
    {"dot_tmp_by_descriptor", TempName::TargetDotTmp, false},
    {"dot_tmp_by_path", TempName::TargetDotTmp, true},
};

// Writes `bytes` to the temporary file the way `way` says.  A unique name
// exists only once Create() made the file, so such a writer calls it first.
bool Write(DurableReplace& replace, const Way& way, const std::vector<uint8_t>& bytes) {
    if ((!way.byPath || way.naming == TempName::Unique) && !replace.Create()) return false;
    if (!way.byPath) return WriteFd(replace.Descriptor(), bytes);
    const int fd = ::open(replace.TempPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const bool written = WriteFd(fd, bytes);
    return ::close(fd) == 0 && written;
}

class DurableReplaceWays : public ::testing::TestWithParam<Way> {};

TEST_P(DurableReplaceWays, CommitLeavesExactlyTheNewBytesAndNoTemporaryFile) {
    const Way& way = GetParam();
    const mode_t umaskNow = ::umask(0);
    ::umask(umaskNow);
    for (const bool targetExists : {true, false}) {
        SCOPED_TRACE(targetExists ? "over an old target" : "no target yet");
        ScratchDir dir;
        const std::string target = dir.File("target");
        if (targetExists) WriteAll(target, Pattern(5000, 1));
        // A crashed run's temporary file, longer than the new bytes: what
        // is left of it past them must not end up in the target.
        if (way.naming == TempName::TargetDotTmp) WriteAll(target + ".TMP", Pattern(9000, 3));
        const std::vector<uint8_t> fresh = Pattern(3000, 2);
        {
            DurableReplace replace(target, way.naming);
            ASSERT_TRUE(Write(replace, way, fresh));
            EXPECT_EQ(replace.TempPath().rfind(target + ".", 0), 0u) << replace.TempPath();
            ASSERT_TRUE(replace.Commit()) << replace.Error();
            EXPECT_TRUE(replace.Committed());
            EXPECT_EQ(replace.Error(), 0);
            EXPECT_EQ(replace.FailedStep(), Step::None);
            EXPECT_EQ(replace.Descriptor(), -1) << "the temporary file is still open after the commit";
            EXPECT_TRUE(replace.Commit()) << "a second call does not repeat the first one's result";
        }
        EXPECT_TRUE(ReadAll(target) == fresh) << "the target is not exactly the new bytes";
        EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"target"});
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        if (way.naming == TempName::Unique) {
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        } else if (!way.byPath) {
            EXPECT_EQ(st.st_mode & 0777, 0666u & ~umaskNow);
        }
    }
}

TEST_P(DurableReplaceWays, GivingUpBeforeTheCommitLeavesTheOldTarget) {
    const Way& way = GetParam();
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "destroyed uncommitted" : "abandoned");
        ScratchDir dir;
        const std::string target = dir.File("target");
        const std::vector<uint8_t> old = Pattern(5000, 1);
        WriteAll(target, old);
        {
            DurableReplace replace(target, way.naming);
            ASSERT_TRUE(Write(replace, way, Pattern(7000, 2)));
            ASSERT_NE(Names(dir.Path()).size(), 1u) << "no temporary file was written";
            if (!destroyed) {
                replace.Abandon();
                EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"target"}) << "Abandon() kept the file";
                EXPECT_FALSE(replace.Commit());
                EXPECT_FALSE(replace.Committed());
            }
        }
        EXPECT_TRUE(ReadAll(target) == old) << "the old target changed";
        EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"target"});
    }
}

// The document's save opens the old file in the hook, so that what still
// reads it goes on reading the old bytes after the rename.
TEST_P(DurableReplaceWays, TheHookSeesTheNewFileCompleteAndTheOldOneStillInPlace) {
    const Way& way = GetParam();
    ScratchDir dir;
    const std::string target = dir.File("target");
    const std::vector<uint8_t> old = Pattern(5000, 1), fresh = Pattern(6000, 2);
    WriteAll(target, old);
    DurableReplace replace(target, way.naming);
    ASSERT_TRUE(Write(replace, way, fresh));
    int runs = 0;
    bool oldAtTarget = false, newComplete = false, closed = false;
    int keptOld = -1;
    ASSERT_TRUE(replace.Commit([&] {
        ++runs;
        oldAtTarget = ReadAll(target) == old;
        newComplete = ReadAll(replace.TempPath()) == fresh;
        closed = replace.Descriptor() == -1;
        keptOld = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    }));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(oldAtTarget) << "the hook ran after the rename";
    EXPECT_TRUE(newComplete) << "the hook ran before the new file was complete";
    EXPECT_TRUE(closed) << "the hook ran before the new file was flushed and closed";
    ASSERT_GE(keptOld, 0);
    EXPECT_TRUE(ReadFd(keptOld) == old) << "the descriptor opened in the hook does not show the old file";
    ::close(keptOld);
    EXPECT_TRUE(ReadAll(target) == fresh);
}

// A folder at the target: the rename fails, after the hook.
TEST_P(DurableReplaceWays, AFailedRenameLeavesTheTargetAndNoTemporaryFile) {
    const Way& way = GetParam();
    ScratchDir dir;
    const std::string target = dir.File("target");
    ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
    WriteAll(target + "/inside", {1, 2, 3});
    DurableReplace replace(target, way.naming);
    ASSERT_TRUE(Write(replace, way, Pattern(100, 2)));
    int runs = 0;
    EXPECT_FALSE(replace.Commit([&] { ++runs; }));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(replace.Committed());
    EXPECT_EQ(replace.FailedStep(), Step::Rename);
    EXPECT_EQ(replace.Error(), EISDIR);
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"target"});
    EXPECT_EQ(ReadAll(target + "/inside"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(replace.Commit()) << "a second call does not repeat the first one's result";
    EXPECT_EQ(replace.Error(), EISDIR) << "the first failure's errno was not kept";
}

INSTANTIATE_TEST_SUITE_P(Ways, DurableReplaceWays, ::testing::ValuesIn(kWays),
                         [](const ::testing::TestParamInfo<Way>& p) { return std::string(p.param.name); });

// Replacements that cannot be made: each gives false with the step and the
// errno of the failure, and leaves the folder as it was.
TEST(DurableReplace, FailuresGiveTheStepAndErrnoAndLeaveTheFolder) {
    // What stands at target.TMP beforehand: not the replacement's to remove.
    enum class AtTmp { Nothing, Folder, SymlinkLoop };
    struct Case {
        const char* what;
        const char* target;  // in the scratch folder
        TempName naming;
        bool create;  // Create() is called; else the caller writes by path (and makes no file here)
        AtTmp atTmp;
        Step step;
        int error;
    };
    const Case cases[] = {
        {"missing folder, unique name", "no/such/target", TempName::Unique, true, AtTmp::Nothing, Step::Create, ENOENT},
        {"missing folder, .TMP name", "no/such/target", TempName::TargetDotTmp, true, AtTmp::Nothing, Step::Create,
         ENOENT},
        {"no file written at the .TMP name", "target", TempName::TargetDotTmp, false, AtTmp::Nothing, Step::Flush,
         ENOENT},
        {"unique name never made", "target", TempName::Unique, false, AtTmp::Nothing, Step::Create, ENOENT},
        {"the .TMP name is a folder", "target", TempName::TargetDotTmp, true, AtTmp::Folder, Step::Create, EISDIR},
        // A link that unlink() would remove, where open() fails.
        {"the .TMP name is a link to itself", "target", TempName::TargetDotTmp, true, AtTmp::SymlinkLoop,
         Step::Create, ELOOP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const std::string target = dir.File(c.target);
        const std::vector<uint8_t> old = Pattern(500, 1);
        WriteAll(dir.File("target"), old);
        if (c.atTmp == AtTmp::Folder) {
            ASSERT_EQ(::mkdir(dir.File("target.TMP").c_str(), 0755), 0);
        } else if (c.atTmp == AtTmp::SymlinkLoop) {
            ASSERT_EQ(::symlink("target.TMP", dir.File("target.TMP").c_str()), 0);
        }
        const std::vector<std::string> before = Names(dir.Path());
        {
            DurableReplace replace(target, c.naming);
            if (c.create) {
                EXPECT_FALSE(replace.Create());
            }
            EXPECT_FALSE(replace.Commit());
            EXPECT_FALSE(replace.Committed());
            EXPECT_EQ(replace.FailedStep(), c.step);
            EXPECT_EQ(replace.Error(), c.error);
            EXPECT_FALSE(replace.Create()) << "a finished replacement made a file";
            EXPECT_EQ(replace.Error(), c.error) << "a later failure replaced the first one's errno";
        }
        EXPECT_EQ(Names(dir.Path()), before);
        EXPECT_TRUE(ReadAll(dir.File("target")) == old);
    }
}

// What a replacement attempted in a folder without write permission did.
struct Attempt {
    int stage = 0;  // 1: could not become another user; 2: may write there after all; 3: done
    bool created = false;
    bool committed = false;
    Step step = Step::None;
    int error = 0;
};

// Runs `attempt` as a user whom permission bits stop: in this process when
// the tests do not run as root, else in a forked child that has become
// nobody (uid and gid 65534), as root is stopped by no permission bit.
Attempt AsUserWithoutRights(const std::string& folder, const std::function<void(Attempt&)>& attempt) {
    const auto run = [&] {
        Attempt a;
        a.stage = 2;
        if (::access(folder.c_str(), W_OK) == 0) return a;
        a.stage = 3;
        attempt(a);
        return a;
    };
    if (::geteuid() != 0) return run();
    int fds[2];
    if (::pipe(fds) != 0) return Attempt{};
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return Attempt{};
    if (pid == 0) {
        ::close(fds[0]);
        Attempt a;
        a.stage = 1;
        if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0 && ::geteuid() == 65534)
            a = run();
        const ssize_t ignored = ::write(fds[1], &a, sizeof a);
        (void)ignored;
        ::_exit(0);  // no destructors, no leak check of the copied process
    }
    ::close(fds[1]);
    Attempt a;
    if (::read(fds[0], &a, sizeof a) != static_cast<ssize_t>(sizeof a)) a = Attempt{};
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return a;
}

// The folder is mode 0555; the target in it may be written by anyone, so
// only the folder stands in the way of the temporary file.
TEST(DurableReplace, AFolderWithoutWritePermissionGivesFalseAndLeavesTheTarget) {
    for (const TempName naming : {TempName::Unique, TempName::TargetDotTmp}) {
        SCOPED_TRACE(naming == TempName::Unique ? "unique name" : ".TMP name");
        ScratchDir dir;
        ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
        const std::string locked = dir.File("locked"), target = locked + "/target";
        ASSERT_EQ(::mkdir(locked.c_str(), 0755), 0);
        const std::vector<uint8_t> old = Pattern(500, 1);
        WriteAll(target, old);
        ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
        ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);

        const Attempt a = AsUserWithoutRights(locked, [&](Attempt& out) {
            DurableReplace replace(target, naming);
            out.created = replace.Create();
            out.committed = replace.Commit();
            out.step = replace.FailedStep();
            out.error = replace.Error();
        });
        ::chmod(locked.c_str(), 0755);  // so the scratch folder can be removed
        if (a.stage == 1) GTEST_SKIP() << "cannot become uid/gid 65534";
        if (a.stage == 2) GTEST_SKIP() << "this user may write in a folder of mode 0555";
        ASSERT_EQ(a.stage, 3) << "the attempt did not report back";
        EXPECT_FALSE(a.created);
        EXPECT_FALSE(a.committed);
        EXPECT_EQ(a.step, Step::Create);
        EXPECT_EQ(a.error, EACCES);
        EXPECT_TRUE(ReadAll(target) == old);
        EXPECT_EQ(Names(locked), std::vector<std::string>{"target"});
    }
}

}  // namespace
}  // namespace miravel::files
