// What `miravel split` does to its folder when it is split into many parts,
// interrupted, killed, or finds files under the parts' names, through the
// built tool, on a file of hand-built frames that splits at its digital
// silences into as many parts as a test wants:
//
//   - 1,500 parts under the usual limit of 1,024 open files are written;
//   - SIGINT, SIGTERM or SIGHUP at ten points of a 1,000-part split leave
//     the folder exactly as it was, and the run is seen to die by it;
//   - the temporary files of a split killed with SIGKILL are gone after
//     the next split into the folder, and what only looks like them, or
//     belongs to a live writer, stays;
//   - files under the parts' names, letter case aside, stop the split with
//     one line naming them unless --overwrite is given.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "files/temporary_files.h"
#include "tests/roundtrip/roundtrip_support.h"
#include "tests/support/run_program.h"
#include "tests/support/test_frames.h"

extern char** environ;

namespace miravel::roundtrip {
namespace {

using test::FolderNames;
using test::StartInBackground;
using test::WaitFor;
using Clock = std::chrono::steady_clock;

// A raw file that splits at its digital silences into `parts` parts: two
// frames that code sound, then two that code nothing, over and over, and
// two coded frames at the end.  Every frame's main data begins in the
// frame itself, so the parts are the source's bytes cut at frames.
std::vector<uint8_t> SilenceSeparated(size_t parts) {
    std::vector<uint8_t> coded = test::BuildFrame(test::TestFrame{});
    coded[4] = 0;  // main_data_begin: nothing from earlier frames
    coded[5] &= 0x7F;
    std::vector<uint8_t> silent = coded;
    std::fill(silent.begin() + 4, silent.begin() + 36, 0);  // side information: no bits coded
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < parts; ++i)
        for (const auto* frame : {&coded, &coded, &silent, &silent}) test::Append(out, *frame);
    test::Append(out, coded);
    test::Append(out, coded);
    return out;
}

// The command line of a split of `in` into `out` at those silences, the
// parts named by their numbers.  The tool runs with its flushes to the
// disk made empty (no_sync_shim.cpp), so that a run of a thousand parts
// takes a moment on a busy disk too.
std::vector<std::string> Split(const std::string& in, const std::string& out) {
    // A sanitizer runtime wants to be loaded first; the shim comes first.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asanOptions =
        std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0";
    return {"/usr/bin/env", std::string("LD_PRELOAD=") + MIRAVEL_NO_SYNC_SHIM_PATH, asanOptions, MIRAVEL_CLI_PATH,
            "split", in, "-o", out, "--at-silences", "--fast", "--min-length", "0.05", "--pattern", "{n}"};
}

std::vector<std::string> TemporaryFilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const std::string& name : FolderNames(folder))
        if (name.rfind(".miravel-", 0) == 0) names.push_back(name);
    return names;
}

// Waits until the run has at least `count` temporary files in `folder`;
// false when it ends first or a minute passes.
bool WaitForTemporaryFiles(pid_t pid, const std::string& folder, size_t count) {
    for (const auto until = Clock::now() + std::chrono::seconds(60); Clock::now() < until;) {
        if (TemporaryFilesIn(folder).size() >= count) return true;
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t from = 0, nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1)
        lines.push_back(text.substr(from, nl - from));
    return lines;
}

// A split holds each part's file open only while it writes it: 1,500 parts
// under `ulimit -n 1024`, every one of them in place, together the source's
// bytes, and no temporary file left.
TEST(SplitSafety, ManyPartsUnderTheUsualOpenFileLimit) {
    constexpr size_t kParts = 1500;
    ScratchDir dir;
    const std::string in = dir.File("in.mp3"), out = dir.File("parts");
    WriteAll(in, SilenceSeparated(kParts));
    std::vector<std::string> argv = {"sh", "-c", "ulimit -n 1024 && exec \"$0\" \"$@\""};
    for (const std::string& a : Split(in, out)) argv.push_back(a);
    const RunResult r = test::RunProgram(argv, 300);
    ASSERT_EQ(r.exitStatus, 0) << Describe(r);
    const std::vector<std::string> listed = Lines(r.out);
    ASSERT_EQ(listed.size(), kParts);
    uintmax_t bytes = 0;
    for (const std::string& part : listed) bytes += std::filesystem::file_size(part);
    EXPECT_EQ(bytes, std::filesystem::file_size(in));
    EXPECT_EQ(FolderNames(out).size(), kParts);
    EXPECT_TRUE(TemporaryFilesIn(out).empty());
}

// Ten runs of a 1,000-part split, each signalled once it has made a
// growing number of temporary files (from the first to the 901st), the
// three signals in turn: each run dies by its signal, and the folder holds
// exactly what it held before.
TEST(SplitSafety, ASignalAtAnyPointLeavesTheFolderAsItWas) {
    constexpr size_t kParts = 1000;
    ScratchDir dir;
    const std::string in = dir.File("in.mp3"), out = dir.File("parts");
    WriteAll(in, SilenceSeparated(kParts));
    std::filesystem::create_directory(out);
    WriteAll(out + "/keep.txt", {'k'});
    const std::vector<std::string> before = FolderNames(out);
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    for (size_t point = 0; point < 10; ++point) {
        const int signal = signals[point % 3];
        const size_t files = 1 + point * 100;
        SCOPED_TRACE(std::string(strsignal(signal)) + " after " + std::to_string(files) + " temporary files");
        const pid_t pid = StartInBackground(Split(in, out));
        ASSERT_GT(pid, 0);
        const bool reached = WaitForTemporaryFiles(pid, out, files);
        if (reached) ::kill(pid, signal);
        const int status = WaitFor(pid);
        ASSERT_TRUE(reached) << "the run ended first, status " << status;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
        const std::vector<std::string> after = FolderNames(out);
        EXPECT_EQ(after, before) << after.size() - before.size() << " names were left";
    }
}

// A split killed with SIGKILL leaves its temporary files; the next split
// into the folder removes them, and leaves alone a live writer's file and
// names that only look like a temporary file's.
TEST(SplitSafety, TheNextSplitRemovesWhatAKilledSplitLeft) {
    constexpr size_t kParts = 1000;
    ScratchDir dir;
    const std::string in = dir.File("in.mp3"), out = dir.File("parts");
    WriteAll(in, SilenceSeparated(kParts));
    std::filesystem::create_directory(out);
    const pid_t pid = StartInBackground(Split(in, out));
    ASSERT_GT(pid, 0);
    const bool reached = WaitForTemporaryFiles(pid, out, 300);
    ::kill(pid, SIGKILL);
    WaitFor(pid);
    ASSERT_TRUE(reached) << "the run ended before it made 300 temporary files";
    const std::vector<std::string> left = TemporaryFilesIn(out);
    ASSERT_GE(left.size(), 300u);

    // This process is alive: a file named as its own is a live writer's.
    const std::vector<std::string> others = {files::TemporaryNameFor(::getpid()), ".miravel-" + left[0].substr(9, 3),
                                             ".miravel-notours", left[0] + "~", "x" + left[0]};
    for (const std::string& name : others) WriteAll(out + "/" + name, {'o'});
    const RunResult r = test::RunProgram(Split(in, out), 300);
    ASSERT_EQ(r.exitStatus, 0) << Describe(r);
    EXPECT_EQ(Lines(r.out).size(), kParts);
    for (const std::string& name : left) EXPECT_FALSE(Exists(out + "/" + name)) << name << " was left";
    for (const std::string& name : others) EXPECT_TRUE(ReadAll(out + "/" + name) == std::vector<uint8_t>{'o'}) << name;
    EXPECT_EQ(FolderNames(out).size(), kParts + others.size());
}

// Files under the parts' names stop the split before anything is written,
// with one line that names them and the way to replace them; with
// --overwrite they are replaced.  A name that differs in letter case alone
// counts as the same.
TEST(SplitSafety, FilesUnderThePartsNamesAreReplacedOnlyWithOverwrite) {
    ScratchDir dir;
    const std::string in = dir.File("in.mp3");
    WriteAll(in, SilenceSeparated(3));  // parts 01.mp3, 02.mp3, 03.mp3
    const struct {
        const char* name;
        std::vector<std::string> present;
        bool overwrite;
        bool refused;
    } cases[] = {
        {"one part's name", {"02.mp3"}, false, true},
        {"in other letter case", {"02.MP3"}, false, true},
        {"two of them", {"03.Mp3", "01.mp3"}, false, true},
        {"with --overwrite", {"02.mp3"}, true, false},
        {"other names only", {"04.mp3", "02.mp3.txt"}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir.File(std::string("parts ") + c.name);
        std::filesystem::create_directory(out);
        for (const std::string& name : c.present) WriteAll(out + "/" + name, {'o', 'l', 'd'});
        const std::vector<std::string> before = FolderNames(out);
        std::vector<std::string> args = Split(in, out);
        if (c.overwrite) args.push_back("--overwrite");
        const RunResult r = test::RunProgram(args);
        if (c.refused) {
            EXPECT_EQ(r.exitStatus, 1) << Describe(r);
            EXPECT_TRUE(IsOneLine(r.err)) << r.err;
            EXPECT_NE(r.err.find("--overwrite"), std::string::npos) << r.err;
            for (const std::string& name : c.present) EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
            EXPECT_EQ(FolderNames(out), before);
            for (const std::string& name : c.present)
                EXPECT_TRUE(ReadAll(out + "/" + name) == (std::vector<uint8_t>{'o', 'l', 'd'})) << name;
            EXPECT_TRUE(r.out.empty()) << r.out;
        } else {
            EXPECT_EQ(r.exitStatus, 0) << Describe(r);
            EXPECT_EQ(Lines(r.out).size(), 3u);
            for (const char* part : {"01.mp3", "02.mp3", "03.mp3"})
                EXPECT_GT(std::filesystem::file_size(out + "/" + part), 3u) << part;
            EXPECT_TRUE(TemporaryFilesIn(out).empty());
        }
    }
}

}  // namespace
}  // namespace miravel::roundtrip
