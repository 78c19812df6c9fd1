// What `miravel edit` and `miravel convert` do to OUT and to what stands
// next to it, through the built tool:
//
//   - whatever stands at OUT.TMP (IN itself, a file, a folder, a link to
//     another file) is left alone, and an OUT whose name has 255 bytes is
//     written;
//   - OUT that is a folder, a FIFO, a socket or a link to one is refused
//     with one line naming the subcommand and OUT; a link is followed and
//     kept, a dangling link makes the file it names;
//   - many runs saving different edits to one OUT at once: OUT is then
//     exactly one run's result and every run reports success;
//   - SIGINT or SIGTERM during a save: no temporary file, OUT unchanged;
//   - settings on the command line need no temporary folder;
//   - kill -9 at random moments of the save of a 60-minute file: OUT is
//     always the old or the new file byte for byte, and the next run
//     removes the temporary files the kills left.
//
// Expected results are made by single runs to files of their own.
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
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/roundtrip/roundtrip_support.h"
#include "tests/support/run_program.h"
#include "tests/support/socket_node.h"
#include "tests/support/test_frames.h"

extern char** environ;

namespace miravel::roundtrip {
namespace {

using test::FolderNames;
using test::MakeSocketNode;
using test::StartInBackground;
using test::WaitFor;
using Clock = std::chrono::steady_clock;

// `count` frames of 417 bytes (128 kbit/s, 44.1 kHz: 26.12 ms each); 997
// distinct frames repeated, so a long file is quick to make.
std::vector<uint8_t> Frames(size_t count) {
    std::vector<std::vector<uint8_t>> distinct;
    for (int i = 0; i < 997; ++i) distinct.push_back(test::BuildFrame(test::DistinctFrame(i)));
    std::vector<uint8_t> out;
    out.reserve(count * 417);
    for (size_t i = 0; i < count; ++i) test::Append(out, distinct[i % distinct.size()]);
    return out;
}

// A 60-minute file: 137,815 frames, 57 MB.
constexpr size_t kHourFrames = 137815;

// The tool started without waiting for it; output goes to /dev/null.
pid_t Start(const std::vector<std::string>& args) {
    std::vector<std::string> all = {MIRAVEL_CLI_PATH};
    all.insert(all.end(), args.begin(), args.end());
    return StartInBackground(std::move(all));
}

std::string TypeAt(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "nothing";
    if (S_ISLNK(st.st_mode)) return "link";
    if (S_ISREG(st.st_mode)) return "file";
    if (S_ISDIR(st.st_mode)) return "folder";
    if (S_ISFIFO(st.st_mode)) return "fifo";
    if (S_ISSOCK(st.st_mode)) return "socket";
    return "other";
}

// ---- What stands at OUT and next to it -----------------------------------------

struct TargetCase {
    const char* name;
    // Makes the scene in `dir`: in.mp3 exists; returns IN and OUT for the run.
    std::pair<std::string, std::string> (*prepare)(const ScratchDir& dir);
    const char* written;  // the file that must hold the result; null: the run is refused
    // Files that must keep their bytes (besides IN), and names whose type must stay.
    std::vector<std::string> untouched;
};

void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

const std::vector<uint8_t> kOther = {'o', 't', 'h', 'e', 'r'};
const std::string kLongName = std::string(251, 'n') + ".mp3";  // 255 bytes, the most a name may have

const TargetCase kTargetCases[] = {
    {"in_named_out_dot_tmp",
     [](const ScratchDir& d) {
         WriteAll(d.File("song.mp3.TMP"), ReadAll(d.File("in.mp3")));
         return std::pair{d.File("song.mp3.TMP"), d.File("song.mp3")};
     },
     "song.mp3", {"song.mp3.TMP"}},
    {"link_at_out_dot_tmp",
     [](const ScratchDir& d) {
         WriteAll(d.File("victim"), kOther);
         EXPECT_EQ(::symlink("victim", d.File("out.mp3.TMP").c_str()), 0);
         return std::pair{d.File("in.mp3"), d.File("out.mp3")};
     },
     "out.mp3", {"victim", "out.mp3.TMP"}},
    {"file_at_out_dot_tmp",
     [](const ScratchDir& d) {
         WriteAll(d.File("out.mp3"), kOther);
         WriteAll(d.File("out.mp3.TMP"), kOther);
         return std::pair{d.File("in.mp3"), d.File("out.mp3")};
     },
     "out.mp3", {"out.mp3.TMP"}},
    {"folder_at_out_dot_tmp",
     [](const ScratchDir& d) {
         EXPECT_EQ(::mkdir(d.File("out.mp3.TMP").c_str(), 0755), 0);
         WriteAll(d.File("out.mp3.TMP/inside"), kOther);
         return std::pair{d.File("in.mp3"), d.File("out.mp3")};
     },
     "out.mp3", {"out.mp3.TMP", "out.mp3.TMP/inside"}},
    {"out_name_of_255_bytes",
     [](const ScratchDir& d) { return std::pair{d.File("in.mp3"), d.File(kLongName)}; },
     kLongName.c_str(),
     {}},
    {"out_is_a_link",
     [](const ScratchDir& d) {
         EXPECT_EQ(::mkdir(d.File("sub").c_str(), 0755), 0);
         WriteAll(d.File("sub/real.mp3"), kOther);
         EXPECT_EQ(::symlink("sub/real.mp3", d.File("out.mp3").c_str()), 0);
         return std::pair{d.File("in.mp3"), d.File("out.mp3")};
     },
     "sub/real.mp3", {"out.mp3"}},
    {"out_is_a_dangling_link",
     [](const ScratchDir& d) {
         EXPECT_EQ(::symlink("fresh.mp3", d.File("out.mp3").c_str()), 0);
         return std::pair{d.File("in.mp3"), d.File("out.mp3")};
     },
     "fresh.mp3", {"out.mp3"}},
    {"out_is_a_fifo",
     [](const ScratchDir& d) {
         EXPECT_EQ(::mkfifo(d.File("out.mp3").c_str(), 0644), 0);
         return std::pair{d.File("in.mp3"), d.File("out.mp3")};
     },
     nullptr, {"out.mp3"}},
    {"out_is_a_socket",
     [](const ScratchDir& d) {
         EXPECT_TRUE(MakeSocketNode(d.File("out.mp3")));
         return std::pair{d.File("in.mp3"), d.File("out.mp3")};
     },
     nullptr, {"out.mp3"}},
    {"out_is_a_folder",
     [](const ScratchDir& d) {
         EXPECT_EQ(::mkdir(d.File("out.mp3").c_str(), 0755), 0);
         return std::pair{d.File("in.mp3"), d.File("out.mp3")};
     },
     nullptr, {"out.mp3"}},
    {"out_is_a_link_to_a_fifo",
     [](const ScratchDir& d) {
         EXPECT_EQ(::mkfifo(d.File("fifo").c_str(), 0644), 0);
         EXPECT_EQ(::symlink("fifo", d.File("out.mp3").c_str()), 0);
         return std::pair{d.File("in.mp3"), d.File("out.mp3")};
     },
     nullptr, {"out.mp3", "fifo"}},
};

class SaveTarget : public ::testing::TestWithParam<TargetCase> {};

TEST_P(SaveTarget, LeavesWhatStandsNextToOutAndRefusesWhatIsNotAFile) {
    const TargetCase& c = GetParam();
    for (const bool convert : {false, true}) {
        SCOPED_TRACE(convert ? "convert" : "edit");
        ScratchDir dir, refs;
        const std::vector<uint8_t> input = Frames(300);
        WriteAll(dir.File("in.mp3"), input);
        WriteAll(refs.File("in.mp3"), input);
        const auto run = [&](const std::string& in, const std::string& out) {
            return convert ? Miravel({"convert", in, out}) : Miravel({"edit", in, "-o", out, "--erase", "0-9"});
        };
        const RunResult ref = run(refs.File("in.mp3"), refs.File("expected.mp3"));
        ASSERT_EQ(ref.exitStatus, 0) << Describe(ref);
        const std::vector<uint8_t> expected = ReadAll(refs.File("expected.mp3"));

        const auto [in, out] = c.prepare(dir);
        std::vector<std::pair<std::string, std::string>> types;
        std::vector<std::pair<std::string, std::vector<uint8_t>>> bytes;
        for (const std::string& name : c.untouched) {
            types.emplace_back(name, TypeAt(dir.File(name)));
            if (TypeAt(dir.File(name)) == "file") bytes.emplace_back(name, ReadAll(dir.File(name)));
        }
        std::vector<std::string> names = FolderNames(dir.Path());
        if (c.written && std::string(c.written).find('/') == std::string::npos &&
            std::find(names.begin(), names.end(), c.written) == names.end()) {
            names.push_back(c.written);
            std::sort(names.begin(), names.end());
        }

        const RunResult r = run(in, out);
        if (c.written) {
            ASSERT_EQ(r.exitStatus, 0) << Describe(r);
            EXPECT_TRUE(ReadAll(dir.File(c.written)) == expected) << c.written << " is not the result";
        } else {
            EXPECT_EQ(r.exitStatus, 1) << Describe(r);
            EXPECT_TRUE(IsOneLine(r.err)) << r.err;
            const std::string command = convert ? "miravel convert:" : "miravel edit:";
            EXPECT_EQ(r.err.rfind(command, 0), 0u) << r.err;
            EXPECT_NE(r.err.find(out), std::string::npos) << r.err;
        }
        EXPECT_TRUE(ReadAll(in) == input) << "IN changed";
        for (const auto& [name, type] : types) EXPECT_EQ(TypeAt(dir.File(name)), type) << name;
        for (const auto& [name, was] : bytes) EXPECT_TRUE(ReadAll(dir.File(name)) == was) << name << " changed";
        EXPECT_EQ(FolderNames(dir.Path()), names) << "a file was left or removed";
    }
}

INSTANTIATE_TEST_SUITE_P(Saves, SaveTarget, ::testing::ValuesIn(kTargetCases),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- Saves at the same moment ----------------------------------------------------

// Eight runs with different edits of one input (8 MB) save to one OUT at
// once, three times over: OUT is afterwards exactly one run's result and
// every run exited 0.
TEST(SaveSafety, ConcurrentSavesToOneOutLeaveOneCompleteResult) {
    ScratchDir dir;
    const std::string in = dir.File("in.mp3"), out = dir.File("out.mp3");
    WriteAll(in, Frames(20000));
    std::vector<std::vector<std::string>> edits;
    for (int k = 0; k < 8; ++k) {
        const int a = 1000 * k;
        edits.push_back({"--erase", std::to_string(a) + "-" + std::to_string(a + 999 + 500 * k)});
        if (k % 2) edits.back().insert(edits.back().end(), {"--fade-in", "0-3000"});
        if (k % 3 == 2) edits.back().push_back("--riff");
    }
    std::vector<std::vector<uint8_t>> expected;
    for (size_t k = 0; k < edits.size(); ++k) {
        std::vector<std::string> args = {"edit", in, "-o", dir.File("expected" + std::to_string(k))};
        args.insert(args.end(), edits[k].begin(), edits[k].end());
        const RunResult r = Miravel(args);
        ASSERT_EQ(r.exitStatus, 0) << Describe(r);
        expected.push_back(ReadAll(dir.File("expected" + std::to_string(k))));
    }
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<pid_t> runs;
        for (const auto& e : edits) {
            std::vector<std::string> args = {"edit", in, "-o", out};
            args.insert(args.end(), e.begin(), e.end());
            runs.push_back(Start(args));
            ASSERT_GT(runs.back(), 0);
        }
        for (const pid_t pid : runs) {
            const int status = WaitFor(pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a run ended with status " << status;
        }
        const std::vector<uint8_t> result = ReadAll(out);
        EXPECT_TRUE(std::find(expected.begin(), expected.end(), result) != expected.end())
            << "OUT (" << result.size() << " bytes) is none of the runs' results";
        EXPECT_EQ(FolderNames(dir.Path()).size(), 2 + edits.size()) << "a temporary file was left";
    }
}

// ---- Signals ---------------------------------------------------------------------

struct SignalCase {
    const char* name;
    int signal;
    std::vector<std::string> args;  // {in} and {out} stand for the files
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class SaveSignal : public ::testing::TestWithParam<SignalCase> {};

// The run is signalled once its temporary file has grown: it ends by the
// signal, and leaves no file behind and OUT as it was.
TEST_P(SaveSignal, LeavesNoTemporaryFileAndOutUnchanged) {
    const SignalCase& c = GetParam();
    ScratchDir dir;
    const std::string in = dir.File("in.mp3"), out = dir.File("out.mp3");
    WriteAll(in, Frames(kHourFrames));
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    WriteAll(out, old);
    const std::vector<std::string> names = FolderNames(dir.Path());
    std::vector<std::string> args = c.args;
    for (std::string& a : args) a = a == "{in}" ? in : a == "{out}" ? out : a;

    const pid_t pid = Start(args);
    ASSERT_GT(pid, 0);
    bool signalled = false;
    for (const auto until = Clock::now() + std::chrono::seconds(60); Clock::now() < until && !signalled;) {
        for (const std::string& name : FolderNames(dir.Path())) {
            struct stat st {};
            if (std::find(names.begin(), names.end(), name) == names.end() &&
                ::stat(dir.File(name).c_str(), &st) == 0 && st.st_size > (1 << 20)) {
                ::kill(pid, c.signal);
                signalled = true;
            }
        }
        if (!signalled && ::waitpid(pid, nullptr, WNOHANG) == pid) FAIL() << "the run ended before it was signalled";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const int status = WaitFor(pid);
    ASSERT_TRUE(signalled) << "no temporary file grew within a minute";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "status " << status;
    EXPECT_EQ(FolderNames(dir.Path()), names) << "a temporary file was left";
    EXPECT_TRUE(ReadAll(out) == old) << "OUT changed";
}

INSTANTIATE_TEST_SUITE_P(
    Saves, SaveSignal,
    ::testing::Values(SignalCase{"edit_raw_sigterm", SIGTERM, {"edit", "{in}", "-o", "{out}", "--erase", "0-9"}},
                      SignalCase{"edit_riff_sigint", SIGINT, {"edit", "{in}", "-o", "{out}", "--riff", "--depth", "3"}},
                      SignalCase{"convert_sigterm", SIGTERM, {"convert", "{in}", "{out}"}},
                      SignalCase{"convert_riff_sighup", SIGHUP, {"convert", "{in}", "{out}", "--riff"}}),
    [](const auto& p) { return std::string(p.param.name); });

// Settings on the command line live in memory: a temporary folder that
// cannot be written changes nothing.
TEST(SaveSafety, EditNeedsNoWritableTemporaryFolder) {
    ScratchDir dir;
    const std::string in = dir.File("in.mp3");
    WriteAll(in, Frames(400));
    const auto edit = [&](const std::string& out) {
        return Miravel({"edit", in, "-o", out, "--depth", "5", "--lead-in", "3", "--lead-out", "4", "--fade-in", "0-99",
                        "--auto-fade", "200-299"});
    };
    const RunResult ref = edit(dir.File("expected.mp3"));
    ASSERT_EQ(ref.exitStatus, 0) << Describe(ref);
    const char* was = std::getenv("TMPDIR");
    const std::string saved = was ? was : "";
    for (const std::string& tmp : {dir.File("no/such/folder"), std::string("/proc/self")}) {
        SCOPED_TRACE("TMPDIR=" + tmp);
        ::setenv("TMPDIR", tmp.c_str(), 1);
        const RunResult r = edit(dir.File("out.mp3"));
        EXPECT_EQ(r.exitStatus, 0) << Describe(r);
        EXPECT_TRUE(SameFileContents(dir.File("out.mp3"), dir.File("expected.mp3")));
    }
    if (was) {
        ::setenv("TMPDIR", saved.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
}

// ---- kill -9 -------------------------------------------------------------------

// The save of a 60-minute file (57 MB), killed 20 times at random moments
// between its start and four fifths of its fastest time (so that nearly
// every kill lands inside the save, also when later runs are quicker than
// the first ones).  Each run writes the other
// of two edits, so OUT must afterwards be the file before the run or that
// run's result, byte for byte.  Then a run that is not killed saves next to
// the temporary files the kills left: it succeeds, OUT is its result, and
// the stale files are gone.  (About 30 s on two cores.)
TEST(SaveSafety, KilledSavesLeaveTheOldOrTheNewFile) {
    ScratchDir dir, refs;
    const std::string in = dir.File("in.mp3"), out = dir.File("out.mp3");
    WriteAll(in, Frames(kHourFrames));
    const std::vector<std::vector<std::string>> edits = {{"--erase", "1000-1999"},
                                                         {"--fade-in", "0-3000", "--erase", "50000-59999"}};
    std::vector<std::string> results;
    double fullRunMs = 1e9;
    for (size_t k = 0; k < edits.size(); ++k) {
        results.push_back(refs.File("expected" + std::to_string(k)));
        std::vector<std::string> args = {"edit", in, "-o", results.back()};
        args.insert(args.end(), edits[k].begin(), edits[k].end());
        for (int timing = 0; timing < 2; ++timing) {
            const auto start = Clock::now();
            const RunResult r = Miravel(args);
            fullRunMs = std::min(fullRunMs, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            ASSERT_EQ(r.exitStatus, 0) << Describe(r);
        }
    }
    ASSERT_FALSE(SameFileContents(results[0], results[1]));
    WriteAll(out, {'o', 'l', 'd'});
    const std::string oldCopy = refs.File("before");

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> when(0, fullRunMs * 0.8);
    int killed = 0;
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        WriteAll(oldCopy, ReadAll(out));
        const size_t k = static_cast<size_t>(run) % 2;
        std::vector<std::string> args = {"edit", in, "-o", out};
        args.insert(args.end(), edits[k].begin(), edits[k].end());
        const pid_t pid = Start(args);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>(when(random) * 1000)));
        ::kill(pid, SIGKILL);
        const int status = WaitFor(pid);
        if (WIFSIGNALED(status)) ++killed;
        const bool isOld = SameFileContents(out, oldCopy), isNew = SameFileContents(out, results[k]);
        ASSERT_TRUE(isOld || isNew) << "OUT is neither the old nor the new file";
        if (WIFEXITED(status)) {
            EXPECT_TRUE(isNew) << "a run that exited " << WEXITSTATUS(status) << " left the old file";
        }
    }
    EXPECT_GE(killed, 10) << "too few runs were killed during the save";

    std::vector<std::string> stale;
    for (const std::string& name : FolderNames(dir.Path()))
        if (name != "in.mp3" && name != "out.mp3") stale.push_back(name);
    const RunResult last = Miravel({"edit", in, "-o", out, "--erase", "1000-1999"});
    ASSERT_EQ(last.exitStatus, 0) << Describe(last);
    EXPECT_TRUE(SameFileContents(out, results[0]));
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"in.mp3", "out.mp3"}))
        << "the last run left a file, or kept one of the " << stale.size() << " the kills left";
    std::printf("%d of 20 runs killed; %zu stale temporary files left by them; a full run took %.0f ms\n", killed,
                stale.size(), fullRunMs);
}

}  // namespace
}  // namespace miravel::roundtrip
