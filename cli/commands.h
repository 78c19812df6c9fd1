// Subcommands of the miravel tool.  Each returns the process exit status
// and prints its own one-line error to standard error.
#pragma once

namespace miravel::cli {

int RunScan(int argc, char** argv);

}  // namespace miravel::cli
