// The hand-over record that a later start sends the running instance over
// the instance socket (instance_socket.h), and the frame it travels in.
//
// The record names the file to open:
//
//     [open("/path/to/file.mp3")]
//
// or is empty, which asks only that the running window come to the front.
// The path stands between the fixed opening `[open("` and the fixed
// closing `")]` exactly as it is, byte for byte: no quoting and no
// escapes, so a path holding quotes, brackets, `")]` or line feeds comes
// back whole.  The parse is strict: a record that is not exactly opening +
// path + closing, or whose path is empty, relative, longer than the system
// takes (PATH_MAX counts the closing zero byte, so at most 4,095 bytes), or
// holds a zero byte, names nothing, and the receiver opens nothing.
//
// On the socket a record is framed: the tag "MVH1", the record's length in
// four bytes (most significant first), then the record.  One frame per
// connection; the receiver answers one byte, kHandOverTaken, once its
// window has taken the record.  A length above kMaxRecordBytes (the
// longest record a path can make) breaks the frame before anything of the
// record is read or held, so a peer cannot make the receiver keep more
// than that.  No wx here, so the record and its frame are tested and
// fuzzed without a display.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace miravel {

// The longest path a record names, and the longest record.
inline constexpr size_t kMaxRecordPathBytes = PATH_MAX - 1;
inline constexpr size_t kMaxRecordBytes = 7 + kMaxRecordPathBytes + 3;  // [open(" path ")]

inline constexpr std::string_view kHandOverTag = "MVH1";
inline constexpr size_t kHandOverHeaderBytes = 8;  // the tag and the length
// The receiver's answer: the record was taken.
inline constexpr char kHandOverTaken = 'T';

// The record that names `path` (an absolute path).
std::string MakeOpenRecord(std::string_view path);

// The path a record names; nothing for a malformed record.
std::optional<std::string> ParseOpenRecord(std::string_view record);

// What a hand-over asks of the running instance: the file to open, or
// (none) only to bring its window to the front.
struct HandOverRequest {
    std::optional<std::string> path;
};

// The request a record makes; nothing for a malformed record.
std::optional<HandOverRequest> ParseHandOverRecord(std::string_view record);

// The bytes that carry `record` (at most kMaxRecordBytes) on the socket.
std::string FrameHandOver(std::string_view record);

// Reads one frame as its bytes come, a few at a time: it never takes a
// byte past the frame's end and never holds more than kMaxRecordBytes of
// record.  Broken at the first byte that cannot begin a frame (a wrong tag
// byte, a length above kMaxRecordBytes).
class HandOverFrameReader {
public:
    enum class State { Reading, Complete, Broken };

    // How many more bytes the frame takes for certain (the rest of the
    // header while it is not whole, then the rest of the record): reading
    // no more than this at a time leaves whatever follows the frame
    // unread.  0 once complete or broken.
    size_t Wanted() const;

    // Takes the front of `bytes` as far as the frame goes (past the header
    // into the record when both are there); returns how many bytes it
    // took.
    size_t Take(std::string_view bytes);

    State GetState() const { return state_; }
    // The record, once complete.
    const std::string& Record() const { return record_; }

private:
    State state_ = State::Reading;
    unsigned char header_[kHandOverHeaderBytes] = {};
    size_t headerBytes_ = 0;
    uint32_t length_ = 0;
    std::string record_;
};

}  // namespace miravel
