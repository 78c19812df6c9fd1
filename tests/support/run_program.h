// Runs an external program (the miravel tool, encoders, decoders, probes)
// without a shell, under a time limit, and collects what it wrote.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace miravel::test {

struct RunResult {
    int exitStatus = -1;    // exit code; -1 when it did not exit normally or could not start
    int signal = 0;         // the signal that ended it, if any
    bool timedOut = false;  // killed after the time limit
    std::string out;
    std::string err;
};

// Starts argv[0] (looked up in PATH when it has no slash) with standard
// input from /dev/null and LC_ALL=C, collects both outputs and kills it
// after `timeoutSeconds` (DefaultTimeoutSeconds() when 0 or less).
RunResult RunProgram(const std::vector<std::string>& argv, int timeoutSeconds = 0);

// The seconds a run gets when the caller names no limit: more when these
// tests, and so the tool built with them, run under AddressSanitizer.
int DefaultTimeoutSeconds();

// Starts argv[0] (a path) without waiting for it, with no input and both
// outputs thrown away, so that a test can signal or kill it midway; -1 when
// it cannot be started.  WaitFor() waits for it and returns its raw wait
// status.
pid_t StartInBackground(std::vector<std::string> argv);
int WaitFor(pid_t pid);

// Exit status, signal, time-out and the start of both outputs, for failure
// messages.
std::string Describe(const RunResult& r);

}  // namespace miravel::test
