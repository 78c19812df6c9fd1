// Subcommands of the miravel tool.  Each returns the process exit status
// and prints its own one-line error to standard error.
#pragma once

#include <cstdint>

namespace miravel::cli {

int RunScan(int argc, char** argv);
int RunInfo(int argc, char** argv);
int RunFrames(int argc, char** argv);
int RunConvert(int argc, char** argv);
int RunEdit(int argc, char** argv);
int RunPlay(int argc, char** argv);
int RunJoints(int argc, char** argv);
// Peaks and waveform.
int RunPeaks(int argc, char** argv);
// Silences, splitting.
int RunSilences(int argc, char** argv);
int RunSplit(int argc, char** argv);

// "stereo", "joint stereo", "dual channel" or "mono".
const char* ModeName(uint16_t mode);

}  // namespace miravel::cli
