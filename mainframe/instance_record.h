// The hand-over record that a second start leaves in the settings store
// (section "DDE", value "command") for the running instance to open:
//
//     [open("/path/to/file.mp3")]
//
// The path stands between the fixed opening `[open("` and the fixed closing
// `")]` exactly as it is, byte for byte: no quoting and no escapes, so a
// path holding quotes, brackets, `")]` or line feeds comes back whole.  The
// parse is strict: a record that is not exactly opening + path + closing,
// or whose path is empty, relative, longer than the system takes, or holds
// a zero byte, names nothing, and the receiver opens nothing.  No wx here,
// so the parse is tested without a display.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace miravel {

// The record that names `path` (an absolute path).
std::string MakeOpenRecord(std::string_view path);

// The path a record names; nothing for a malformed record.
std::optional<std::string> ParseOpenRecord(std::string_view record);

}  // namespace miravel
