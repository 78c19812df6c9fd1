// The registry of temporary files and the signal clean-up: a process that
// installed it and is ended by SIGINT, SIGTERM or SIGHUP while it writes
// replacements, one or five hundred, leaves no temporary file, the old
// target as it was, and is seen to die by that signal; a signal that comes
// while the clean-up's signals are held back is taken when the hold ends;
// a registration that ended removes nothing.  The stale temporary files
// that ended writers left are told from everything else that could stand
// in a folder, and removed once a process per folder by a replacement.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/durable_replace.h"
#include "files/temporary_files.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_dir.h"

namespace miravel::files {
namespace {

using test::FolderNames;
using test::ReadAll;
using test::ScratchDir;
using test::WriteAll;

TEST(TemporaryFiles, RemovesWhatIsRegisteredAndNothingElse) {
    ScratchDir dir;
    WriteAll(dir.File("registered"), {1});
    WriteAll(dir.File("unregistered"), {2});
    WriteAll(dir.File("kept"), {3});
    {
        const TemporaryFileEntry gone(dir.File("unregistered").c_str());
        ASSERT_TRUE(gone.Registered());
    }
    const TemporaryFileEntry entry(dir.File("registered").c_str());
    ASSERT_TRUE(entry.Registered());
    RemoveRegisteredTemporaryFiles();
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"kept", "unregistered"}));
}

// A child installs the clean-up, starts a replacement of `target` and
// signals itself in the middle of writing it.
TEST(TemporaryFiles, ASignalDuringAReplacementRemovesItsTemporaryFile) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        ScratchDir dir;
        const std::string target = dir.File("target");
        const std::vector<uint8_t> old = {'o', 'l', 'd'};
        WriteAll(target, old);
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            InstallSignalCleanup();
            DurableReplace replace(target);
            if (!replace.Create()) ::_exit(3);
            const char half[] = "half of a new file";
            if (::write(replace.Descriptor(), half, sizeof half) != static_cast<ssize_t>(sizeof half)) ::_exit(4);
            if (FolderNames(dir.Path()).size() != 2) ::_exit(5);  // the temporary file is there
            ::raise(signal);
            ::_exit(6);  // not reached: the signal ends the process
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child exited with " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"target"});
        EXPECT_EQ(ReadAll(target), old);
    }
}

// Runs `child` in a forked process that installed the clean-up; the
// status it ended with.
int InForkedChild(const std::function<void()>& child) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        InstallSignalCleanup();
        child();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

// Five hundred replacements under way at once, as a split holds its parts
// before it puts them in place: a signal leaves none of their files.
TEST(TemporaryFiles, ASignalRemovesTheTemporaryFilesOfFiveHundredReplacements) {
    constexpr int kFiles = 500;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        ScratchDir dir;
        WriteAll(dir.File("kept"), {'k'});
        const int status = InForkedChild([&] {
            std::vector<std::unique_ptr<DurableReplace>> replaces;
            for (int i = 0; i < kFiles; ++i) {
                replaces.push_back(std::make_unique<DurableReplace>(dir.File("part" + std::to_string(i))));
                const char bytes[] = "a part";
                if (!replaces.back()->Create() ||
                    ::write(replaces.back()->Descriptor(), bytes, sizeof bytes) != static_cast<ssize_t>(sizeof bytes))
                    ::_exit(3);
            }
            if (FolderNames(dir.Path()).size() != kFiles + 1) ::_exit(4);
            ::raise(signal);
            ::_exit(5);  // not reached: the signal ends the process
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child exited with " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), signal);
        const std::vector<std::string> left = FolderNames(dir.Path());
        EXPECT_EQ(left, std::vector<std::string>{"kept"}) << left.size() - 1 << " temporary files were left";
    }
}

// A signal while the clean-up's signals are held back is taken when the
// hold ends, not before: the work under the hold is done whole, then the
// registered files go and the process dies by that signal.
TEST(TemporaryFiles, ASignalDuringAHoldIsTakenWhenTheHoldEnds) {
    ScratchDir dir;
    const int status = InForkedChild([&] {
        DurableReplace replace(dir.File("target"));
        if (!replace.Create()) ::_exit(3);
        {
            const CleanupSignalsHeld held;
            if (!held.Held()) ::_exit(4);
            ::raise(SIGTERM);
            WriteAll(dir.File("done under the hold"), {'d'});
        }
        ::_exit(5);  // not reached
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child exited with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"done under the hold"});
}

// A process id that no process has: a child's, reaped.
pid_t EndedProcessId() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// What may stand in a folder under names like a temporary file's, and
// whether it is a stale temporary file that goes.  Only a regular file of
// this user with one name, named exactly as a writer of this boot and pid
// namespace names it, whose writer has ended and on which no lock is held.
TEST(StaleTemporaryFiles, OnlyAnEndedWritersOwnFileGoes) {
    const pid_t ended = EndedProcessId();
    ASSERT_EQ(::kill(ended, 0), -1);
    const std::string endedName = TemporaryNameFor(ended);
    // `name` with its character at `at` (counted from the end) changed.
    const auto changed = [](std::string name, size_t fromEnd, char to) {
        name[name.size() - fromEnd] = to;
        return name;
    };
    const size_t tagFromEnd = 14;  // the tag's first character
    std::vector<int> held;         // descriptors that hold locks until the end
    struct Case {
        const char* what;
        std::string name;
        std::function<bool(const std::string& path)> make;  // false: this system cannot
        bool goes;
    };
    const auto file = [](const std::string& path) {
        WriteAll(path, {'t'});
        return true;
    };
    const std::vector<Case> cases = {
        {"an ended writer's file", endedName, file, true},
        {"a live writer's (this process)", TemporaryNameFor(::getpid()), file, false},
        {"a live writer's (the parent)", TemporaryNameFor(::getppid()), file, false},
        {"an ended pid's, locked by a live writer of another namespace", TemporaryNameFor(ended),
         [&held](const std::string& path) {
             WriteAll(path, {'t'});
             const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
             struct flock lock {};
             lock.l_type = F_WRLCK;
             lock.l_whence = SEEK_SET;
             if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &lock) != 0) return false;
             held.push_back(fd);
             return true;
         },
         false},
        {"another boot's or namespace's tag", changed(endedName, tagFromEnd, endedName[endedName.size() - tagFromEnd] == 'A' ? 'B' : 'A'),
         file, false},
        {"a name a character longer", endedName + "x", file, false},
        {"a name a character shorter", endedName.substr(0, endedName.size() - 1), file, false},
        {"a sign in the random part", changed(endedName, 3, '_'), file, false},
        {"the pid with a leading zero", ".miravel-0" + endedName.substr(9), file, false},
        {"no pid (an older name)", ".miravel-ab3DEfGh1234", file, false},
        {"another prefix", ".Miravel-" + endedName.substr(9), file, false},
        {"a link", endedName, [](const std::string& path) { return ::symlink("kept-target", path.c_str()) == 0; }, false},
        {"a folder", endedName, [](const std::string& path) { return ::mkdir(path.c_str(), 0700) == 0; }, false},
        {"a FIFO", endedName, [](const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }, false},
        {"a file with a second name", endedName,
         [](const std::string& path) {
             WriteAll(path, {'t'});
             return ::link(path.c_str(), (path.substr(0, path.rfind('/')) + "/second").c_str()) == 0;
         },
         false},
        {"another user's (needs root)", endedName,
         [](const std::string& path) {
             WriteAll(path, {'t'});
             return ::geteuid() == 0 && ::chown(path.c_str(), 65534, 65534) == 0;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.name);
        ScratchDir dir;
        WriteAll(dir.File("kept-target"), {'k'});
        if (!c.make(dir.File(c.name))) {
            std::printf("skipped: %s (%s)\n", c.what, std::strerror(errno));
            continue;
        }
        const std::vector<std::string> before = FolderNames(dir.Path());
        EXPECT_EQ(RemoveStaleTemporaryFiles(dir.Path()), c.goes ? 1u : 0u);
        std::vector<std::string> expected = before;
        if (c.goes) expected.erase(std::find(expected.begin(), expected.end(), c.name));
        EXPECT_EQ(FolderNames(dir.Path()), expected);
        EXPECT_TRUE(ReadAll(dir.File("kept-target")) == std::vector<uint8_t>{'k'});
    }
    for (const int fd : held) ::close(fd);
}

// A replacement removes the stale files of its folder, the first time this
// process replaces a file there; its own temporary file is never stale.
TEST(StaleTemporaryFiles, TheFirstReplacementInAFolderRemovesThem) {
    ScratchDir dir;
    const pid_t ended = EndedProcessId();
    const std::string stale = TemporaryNameFor(ended), later = TemporaryNameFor(ended);
    WriteAll(dir.File(stale), {'s'});
    const auto replace = [&](const char* bytes) {
        DurableReplace r(dir.File("target"));
        ASSERT_TRUE(r.Create());
        ASSERT_EQ(::write(r.Descriptor(), bytes, 1), 1);
        ASSERT_TRUE(r.Commit());
    };
    replace("1");
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"target"});
    // Once a process per folder: a file left later stays until another
    // process replaces something there.
    WriteAll(dir.File(later), {'s'});
    replace("2");
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{later, "target"}));
    EXPECT_TRUE(ReadAll(dir.File("target")) == std::vector<uint8_t>{'2'});
}

}  // namespace
}  // namespace miravel::files
