// DurableReplace: a commit leaves exactly the new bytes at the target and
// no temporary file; every failure before or during the commit, a
// replacement given up and one destroyed uncommitted leave the old target
// byte for byte and no temporary file; the caller's hook sees the new file
// complete while the old one is still at the target; and each failure
// gives false with the step and errno that caused it.  Written through the
// descriptor or by path.  What stands at and next to the target: files,
// folders and links at names a temporary file might have had are left
// alone, a link is followed and kept, anything but a regular file is
// refused, and a name of the longest length still works.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "files/durable_replace.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/socket_node.h"

namespace miravel::files {
namespace {

using test::Exists;
using test::MakeSocketNode;
using test::ReadAll;
using test::ScratchDir;
using test::WriteAll;
using Step = DurableReplace::Step;

std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + seed * 31 + (i >> 8));
    return bytes;
}

std::vector<std::string> Names(const std::string& folder) { return test::FolderNames(folder); }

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
    bool byPath;  // a writer of its own opens the temporary file by its path
};

void PrintTo(const Way& w, std::ostream* os) { *os << w.name; }

const Way kWays[] = {{"by_descriptor", false}, {"by_path", true}};

// Writes `bytes` to the temporary file the way `way` says.
bool Write(DurableReplace& replace, const Way& way, const std::vector<uint8_t>& bytes) {
    if (!replace.Create()) return false;
    if (!way.byPath) return WriteFd(replace.Descriptor(), bytes);
    const int fd = ::open(replace.TempPath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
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
        if (targetExists) {
            WriteAll(target, Pattern(5000, 1));
            ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        }
        const std::vector<uint8_t> fresh = Pattern(3000, 2);
        {
            DurableReplace replace(target);
            ASSERT_TRUE(Write(replace, way, fresh));
            // A short name of its own in the target's folder.
            EXPECT_EQ(replace.TempPath().rfind(dir.Path() + "/.", 0), 0u) << replace.TempPath();
            EXPECT_LE(replace.TempPath().size() - dir.Path().size(), 32u) << replace.TempPath();
            EXPECT_EQ(replace.ReplacedPath(), target);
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
        // A replaced file keeps its permission bits; a new one gets the
        // default mode less the umask.
        EXPECT_EQ(st.st_mode & 0777, targetExists ? 0640u : 0666u & ~umaskNow);
    }
}

// Two replacements of one target at the same time each write a file of
// their own: the target is then one of them, whole, and both succeed.
TEST(DurableReplace, TwoReplacementsOfOneTargetAtOnceEachWriteTheirOwnFile) {
    ScratchDir dir;
    const std::string target = dir.File("target");
    WriteAll(target, Pattern(100, 9));
    const std::vector<uint8_t> first = Pattern(20000, 1), second = Pattern(15000, 2);
    DurableReplace a(target), b(target);
    ASSERT_TRUE(a.Create());
    ASSERT_TRUE(b.Create());
    EXPECT_NE(a.TempPath(), b.TempPath());
    // Written in turns, as two processes would.
    for (size_t at = 0; at < 20000; at += 5000) {
        ASSERT_TRUE(WriteFd(a.Descriptor(), {first.begin() + static_cast<long>(at), first.begin() + static_cast<long>(at + 5000)}));
        if (at < 15000) {
            ASSERT_TRUE(WriteFd(b.Descriptor(), {second.begin() + static_cast<long>(at), second.begin() + static_cast<long>(at + 5000)}));
        }
    }
    ASSERT_TRUE(b.Commit());
    EXPECT_TRUE(ReadAll(target) == second);
    ASSERT_TRUE(a.Commit());
    EXPECT_TRUE(ReadAll(target) == first);
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"target"});
}

// A batch in one folder, in stages: every file written and its disk writes
// started, then all flushed, then committed without the folder's flush, and
// the folder flushed once.  A file flushed but given up leaves its target.
TEST(DurableReplace, ABatchInStagesReplacesEachTargetAndAFlushedOneGivenUpLeavesItsOwn) {
    ScratchDir dir;
    const std::vector<std::string> targets = {dir.File("a"), dir.File("b"), dir.File("c")};
    const std::vector<uint8_t> old = Pattern(4000, 7);
    WriteAll(targets[1], old);
    std::vector<std::unique_ptr<DurableReplace>> batch;
    for (size_t i = 0; i < targets.size(); ++i) {
        batch.push_back(std::make_unique<DurableReplace>(targets[i]));
        ASSERT_TRUE(batch[i]->Create());
        ASSERT_TRUE(WriteFd(batch[i]->Descriptor(), Pattern(9000 + i, static_cast<uint8_t>(i))));
        batch[i]->StartFlush();
    }
    for (auto& replace : batch) {
        ASSERT_TRUE(replace->Flush()) << replace->Error();
        EXPECT_EQ(replace->Descriptor(), -1) << "the file is still open after its flush";
        EXPECT_TRUE(replace->Flush()) << "a second flush does not repeat the first one's result";
        EXPECT_FALSE(replace->Committed());
    }
    batch[1]->Abandon();
    EXPECT_FALSE(batch[1]->Commit(nullptr, DurableReplace::FolderFlush::Later));
    for (const size_t i : {size_t{0}, size_t{2}}) ASSERT_TRUE(batch[i]->Commit(nullptr, DurableReplace::FolderFlush::Later));
    FlushFolderOf(targets[0]);
    EXPECT_TRUE(ReadAll(targets[0]) == Pattern(9000, 0));
    EXPECT_TRUE(ReadAll(targets[1]) == old) << "the target of the file given up changed";
    EXPECT_TRUE(ReadAll(targets[2]) == Pattern(9002, 2));
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a", "b", "c"}));

    DurableReplace unmade(dir.File("d"));
    EXPECT_FALSE(unmade.Flush());
    EXPECT_EQ(unmade.FailedStep(), Step::Create);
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
            DurableReplace replace(target);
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
    DurableReplace replace(target);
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

// A folder put at the target after the checks (here by the hook): the
// rename fails, and the folder is left as it is.
TEST_P(DurableReplaceWays, AFailedRenameLeavesTheTargetAndNoTemporaryFile) {
    const Way& way = GetParam();
    ScratchDir dir;
    const std::string target = dir.File("target");
    DurableReplace replace(target);
    ASSERT_TRUE(Write(replace, way, Pattern(100, 2)));
    int runs = 0;
    EXPECT_FALSE(replace.Commit([&] {
        ++runs;
        ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
        WriteAll(target + "/inside", {1, 2, 3});
    }));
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
    struct Case {
        const char* what;
        const char* target;  // in the scratch folder
        bool create;         // Create() is called before Commit()
        Step step;
        int error;
    };
    const Case cases[] = {
        {"missing folder", "no/such/target", true, Step::Create, ENOENT},
        {"a file where a folder should be", "target/x", true, Step::Create, ENOTDIR},
        {"a link to itself", "loop", true, Step::Create, ELOOP},
        {"Create() never called", "target", false, Step::Create, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const std::vector<uint8_t> old = Pattern(500, 1);
        WriteAll(dir.File("target"), old);
        ASSERT_EQ(::symlink("loop", dir.File("loop").c_str()), 0);
        const std::vector<std::string> before = Names(dir.Path());
        {
            DurableReplace replace(dir.File(c.target));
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

// What stands at the target and next to it.  Names a temporary file was
// once given (target.TMP), and links among them, are never opened, removed
// or followed; a link at the target is followed to the file it names, which
// is replaced in its own folder while the links stay; a folder, FIFO,
// socket or device node is refused (Step::Target) and left as it is.
TEST(DurableReplace, WhatStandsAtAndNextToTheTarget) {
    struct Case {
        const char* what;
        // Makes what the case needs in `dir` ("target" is what the
        // replacement is given); false when this system cannot.
        std::function<bool(const ScratchDir& dir)> prepare;
        const char* replaced;  // the file that must now hold the new bytes; null: refused
        mode_t refusedType;
    };
    const std::vector<uint8_t> other = Pattern(700, 5);
    const auto file = [&](const ScratchDir& d, const char* name) {
        WriteAll(d.File(name), other);
        return true;
    };
    const auto link = [](const ScratchDir& d, const char* to, const char* name) {
        return ::symlink(to, d.File(name).c_str()) == 0;
    };
    const Case cases[] = {
        {"a file at target.TMP", [&](const ScratchDir& d) { return file(d, "target.TMP"); }, "target", 0},
        {"a folder at target.TMP", [](const ScratchDir& d) { return ::mkdir(d.File("target.TMP").c_str(), 0755) == 0; },
         "target", 0},
        {"a link at target.TMP to another file",
         [&](const ScratchDir& d) { return file(d, "other") && link(d, "other", "target.TMP"); }, "target", 0},
        {"a link at target.TMP to itself", [&](const ScratchDir& d) { return link(d, "target.TMP", "target.TMP"); },
         "target", 0},
        {"target is a link", [&](const ScratchDir& d) { return file(d, "real") && link(d, "real", "target"); }, "real", 0},
        {"target is a chain of links into another folder",
         [&](const ScratchDir& d) {
             return ::mkdir(d.File("sub").c_str(), 0755) == 0 && file(d, "sub/real") && link(d, "real", "sub/middle") &&
                    link(d, "sub/middle", "target");
         },
         "sub/real", 0},
        {"target is a link that dangles", [&](const ScratchDir& d) { return link(d, "fresh", "target"); }, "fresh", 0},
        {"target is a folder", [](const ScratchDir& d) { return ::mkdir(d.File("target").c_str(), 0755) == 0; }, nullptr,
         S_IFDIR},
        {"target is a FIFO", [](const ScratchDir& d) { return ::mkfifo(d.File("target").c_str(), 0644) == 0; }, nullptr,
         S_IFIFO},
        {"target is a socket", [](const ScratchDir& d) { return MakeSocketNode(d.File("target")); }, nullptr, S_IFSOCK},
        {"target is a device node (a null device of its own; needs root)",
         [](const ScratchDir& d) { return ::mknod(d.File("target").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
         nullptr, S_IFCHR},
        {"target is a link to a FIFO",
         [&](const ScratchDir& d) { return ::mkfifo(d.File("fifo").c_str(), 0644) == 0 && link(d, "fifo", "target"); },
         nullptr, S_IFIFO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        if (!c.prepare(dir)) {
            std::printf("skipped: %s (%s)\n", c.what, std::strerror(errno));
            continue;
        }
        // What everything but the replaced file looked like.
        std::vector<std::pair<std::string, struct stat>> before;
        for (const std::string& sub : {std::string(), std::string("sub/")}) {
            for (const std::string& name : Names(dir.File(sub))) {
                struct stat st {};
                ::lstat(dir.File(sub + name).c_str(), &st);
                before.emplace_back(sub + name, st);
            }
        }
        const std::vector<uint8_t> fresh = Pattern(3000, 2);
        DurableReplace replace(dir.File("target"));
        const bool created = replace.Create();
        if (!c.replaced) {
            EXPECT_FALSE(created);
            EXPECT_EQ(replace.FailedStep(), Step::Target);
            EXPECT_EQ(replace.TargetType(), c.refusedType);
        } else {
            ASSERT_TRUE(created) << std::strerror(replace.Error());
            EXPECT_EQ(replace.TempPath().rfind(dir.File(c.replaced).substr(0, dir.File(c.replaced).rfind('/') + 1), 0), 0u)
                << "the temporary file is not in the replaced file's folder: " << replace.TempPath();
            ASSERT_TRUE(WriteFd(replace.Descriptor(), fresh));
            ASSERT_TRUE(replace.Commit()) << std::strerror(replace.Error());
            EXPECT_EQ(replace.ReplacedPath(), dir.File(c.replaced));
            EXPECT_TRUE(ReadAll(dir.File(c.replaced)) == fresh);
            EXPECT_TRUE(ReadAll(dir.File("target")) == fresh) << "the target does not show the new file";
        }
        // Everything else is as it was: same type, same inode, same bytes.
        for (const auto& [name, st] : before) {
            if (c.replaced && name == c.replaced) continue;
            struct stat now {};
            ASSERT_EQ(::lstat(dir.File(name).c_str(), &now), 0) << name << " is gone";
            EXPECT_EQ(now.st_mode & S_IFMT, st.st_mode & S_IFMT) << name;
            EXPECT_EQ(now.st_ino, st.st_ino) << name << " was replaced";
            if (S_ISREG(st.st_mode)) {
                EXPECT_TRUE(ReadAll(dir.File(name)) == other) << name << " changed";
            }
        }
        // Nothing new but the file a dangling link named.
        const bool madeNew = c.replaced && std::none_of(before.begin(), before.end(),
                                                        [&](const auto& b) { return b.first == c.replaced; });
        EXPECT_EQ(Names(dir.Path()).size() + (Exists(dir.File("sub")) ? Names(dir.File("sub")).size() : 0),
                  before.size() + (madeNew ? 1 : 0))
            << "a temporary file was left";
    }
}

// A target whose name has the most bytes a name may have: the temporary
// file's name does not grow from it.
TEST(DurableReplace, ATargetNameOfTheLongestLengthIsReplaced) {
    ScratchDir dir;
    const std::string target = dir.File(std::string(255, 'n'));
    WriteAll(target, Pattern(10, 1));
    DurableReplace replace(target);
    ASSERT_TRUE(replace.Create()) << std::strerror(replace.Error());
    ASSERT_TRUE(WriteFd(replace.Descriptor(), Pattern(300, 2)));
    ASSERT_TRUE(replace.Commit());
    EXPECT_TRUE(ReadAll(target) == Pattern(300, 2));
    EXPECT_EQ(Names(dir.Path()).size(), 1u);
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
    {
        ScratchDir dir;
        ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
        const std::string locked = dir.File("locked"), target = locked + "/target";
        ASSERT_EQ(::mkdir(locked.c_str(), 0755), 0);
        const std::vector<uint8_t> old = Pattern(500, 1);
        WriteAll(target, old);
        ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
        ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);

        const Attempt a = AsUserWithoutRights(locked, [&](Attempt& out) {
            DurableReplace replace(target);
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
