// The registry of temporary files and the signal clean-up: a process that
// installed it and is ended by SIGINT, SIGTERM or SIGHUP while it writes a
// replacement leaves no temporary file, the old target as it was, and is
// seen to die by that signal; a registration that ended removes nothing.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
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

}  // namespace
}  // namespace miravel::files
