// Runs an external tool (ffprobe, ffmpeg, mpg123) without a shell and
// collects what it wrote.
#pragma once

#include <string>
#include <vector>

namespace miravel::crosscheck {

struct ToolResult {
    int exitStatus = -1;  // the exit code, or -1 when it did not exit normally or could not start
    std::string out;
    std::string err;
};

// Starts argv[0] (looked up in PATH) with the given arguments, standard input
// from /dev/null, and waits for it.
ToolResult RunTool(const std::vector<std::string>& argv);

}  // namespace miravel::crosscheck
