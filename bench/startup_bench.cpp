// The editor's start-up time: from the command that starts miravel-editor
// on a file to its first painted main window with the file loaded.  The
// editor runs with its hidden --screenshot option, which saves the main
// window once the document is open and painted; the clock stops when the
// picture appears (the editor writes it under another name and renames it,
// so it appears complete).  The figure therefore includes saving one PNG
// of the window, a few milliseconds.  Best and median of N runs, the file
// warm in the page cache; the time to the process's exit is shown beside.
//
//   startup_bench [--runs N] EDITOR FILE
//
// Needs a display (bench/startup_bench.sh starts a private one).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
    double toPicture = 0;  // ms
    double toExit = 0;     // ms
};

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

bool OneRun(const std::string& editor, const std::string& file, const std::string& picture, Run& run) {
    unlink(picture.c_str());
    std::vector<std::string> args = {editor, "--screenshot", picture, file};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, editor.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
    bool seen = false;
    int status = 0;
    for (;;) {
        if (!seen && Exists(picture)) {
            run.toPicture = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            seen = true;
        }
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    run.toExit = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!seen && Exists(picture)) run.toPicture = run.toExit;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && Exists(picture);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else
            positional.push_back(argv[i]);
    }
    if (positional.size() != 2) {
        std::fprintf(stderr, "usage: startup_bench [--runs N] EDITOR FILE\n");
        return 2;
    }
    char dir[] = "/tmp/startup-bench-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    const std::string picture = std::string(dir) + "/window.png";
    std::vector<double> toPicture, toExit;
    for (int i = 0; i < runs; ++i) {
        Run run;
        if (!OneRun(positional[0], positional[1], picture, run)) {
            std::fprintf(stderr, "startup_bench: run %d did not save its picture\n", i + 1);
            return 1;
        }
        toPicture.push_back(run.toPicture);
        toExit.push_back(run.toExit);
    }
    unlink(picture.c_str());
    rmdir(dir);
    std::sort(toPicture.begin(), toPicture.end());
    std::sort(toExit.begin(), toExit.end());
    std::printf("command to first painted main window (%s): best %.0f ms, median %.0f ms of %d runs"
                " (to exit: median %.0f ms)\n",
                positional[1].c_str(), toPicture.front(), toPicture[toPicture.size() / 2], runs,
                toExit[toExit.size() / 2]);
    return 0;
}
