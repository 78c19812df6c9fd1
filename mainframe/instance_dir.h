// The folder where the running instance keeps its lock file and the socket
// that later starts hand their files to.  Only its user may enter it, so no
// other user can reach the socket or plant a link in its place:
// $XDG_RUNTIME_DIR/miravel-editor when the runtime folder is the user's own
// and closed to others, else /tmp/miravel-editor-<uid>.  The folder is made
// with mode 0700 when missing; an existing one is used only when it is a
// real folder (not a link), owned by the user and closed to group and
// others.  POSIX only, no wx.
#pragma once

#include <optional>
#include <string>

namespace miravel {

// The folder; nothing when no safe folder can be had.
std::optional<std::string> InstanceDirectory();

// `path` as a folder only the user may enter: made with mode 0700 when
// missing, else checked as above.  False when it is not safe.
bool PrivateDirectory(const std::string& path);

}  // namespace miravel
