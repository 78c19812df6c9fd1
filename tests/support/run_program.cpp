/*
 * Starts external programs with posix_spawn. RunProgram collects a program's output under a
 * deadline; StartInBackground leaves one running with its output thrown away, and WaitFor reaps
 * it. RunProgram sends the child's standard output and error into close-on-exec pipes. It drains
 * both with poll until each reaches end of file, then reaps the child and records how it ended.
 * Describe turns that result into a short failure text.
 */
#include "tests/support/run_program.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace miravel::test {

namespace {

// Checks for AddressSanitizer through GCC's macro or Clang's __has_feature.
bool Sanitized() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

}  // namespace

RunResult RunProgram(const std::vector<std::string>& argv, int timeoutSeconds) {
    RunResult result;
    if (argv.empty()) return result;
    if (timeoutSeconds <= 0) timeoutSeconds = DefaultTimeoutSeconds();
    int outPipe[2], errPipe[2];
    // O_CLOEXEC keeps these pipe ends out of the child. Only the copies made by dup2 onto
    // descriptors 1 and 2 stay open there.
    if (pipe2(outPipe, O_CLOEXEC) != 0) return result;
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return result;
    }

    // The environment as it is, with messages in the C locale so that the
    // texts checked here do not depend on the machine's language.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "LC_ALL=", 7) != 0) env.emplace_back(*e);
    env.emplace_back("LC_ALL=C");
    std::vector<char*> envp;
    // envp and argp point into env and args, so those vectors must live until the spawn call
    // returns.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (std::string& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write ends so that each pipe reports end of file once the child's
    // copies close. Otherwise poll would keep waiting until the deadline.
    close(outPipe[1]);
    close(errPipe[1]);
    if (rc != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        result.err = "cannot start " + argv[0] + ": " + std::strerror(rc);
        return result;
    }

    // Both pipes are drained together so that neither fills up and stalls
    // the child; past the deadline the child is killed and the pipes are
    // read to their end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    std::vector<char> buf(1 << 16);
    while (open > 0) {
        int waitMs = -1;
        // After the kill, waitMs stays -1 and poll waits with no limit until the pipes reach end
        // of file.
        if (!result.timedOut) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                kill(pid, SIGKILL);
                result.timedOut = true;
            } else {
                // Each wait is capped at a second so that the deadline is checked again on each
                // pass. For example, 2500 ms left gives a 1000 ms poll.
                waitMs = static_cast<int>(std::min<long long>(left.count(), 1000));
            }
        }
        const int ready = poll(fds, 2, waitMs);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t n = read(fds[i].fd, buf.data(), buf.size());
            if (n > 0) {
                sinks[i]->append(buf.data(), static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& p : fds)
        if (p.fd >= 0) close(p.fd);

    int status = 0;
    // If waitpid fails for a reason other than EINTR, exitStatus stays -1.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return result;
    }
    // Only a normal exit sets exitStatus. A kill by signal, including the SIGKILL sent at the time
    // limit, leaves it at -1 and sets signal.
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

int DefaultTimeoutSeconds() { return Sanitized() ? 300 : 60; }

std::string Describe(const RunResult& r) {
    std::string s = "exit status " + std::to_string(r.exitStatus);
    if (r.signal) s += ", signal " + std::to_string(r.signal);
    if (r.timedOut) s += ", killed after the time limit";
    // Only the first 2000 bytes of stderr and 500 bytes of stdout are kept, so failure messages
    // stay short.
    s += "\nstderr: " + r.err.substr(0, 2000);
    s += "\nstdout: " + r.out.substr(0, 500);
    return s;
}

pid_t StartInBackground(std::vector<std::string> all) {
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // Unlike posix_spawnp, posix_spawn does not search PATH. On failure pid is set to -1 so that
    // callers get -1.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int WaitFor(pid_t pid) {
    int status = 0;
    // Retries only after EINTR. After any other error the returned status is 0.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

}  // namespace miravel::test
