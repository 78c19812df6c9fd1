// A socket in the file system, for tests of what a save does to a target
// that is not a regular file.
#pragma once

#include <string>

namespace miravel::test {

// Binds a socket at `path` and closes it, which leaves the socket's node in
// the file system; false when that cannot be done.
bool MakeSocketNode(const std::string& path);

}  // namespace miravel::test
