// The frame block on the system clipboard.  Frames travel between the
// documents of this process through its FrameClipboard; what goes on the
// system clipboard is a small record under a private format of our own
// ("application/x-miravel-frames"): the process and the number of the copy
// it stands for.  Copying there takes the clipboard over from other
// programs, and a paste is offered only while the system clipboard still
// holds the block this process put there last: once another program (or
// another run of the editor) copies something, the block is gone for
// pasting, as the user expects.  A block from another process is not
// offered, because the frames it names live in that process.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace miravel {

inline constexpr const char* kFrameBlockFormat = "application/x-miravel-frames";

struct FrameBlockMark {
    long process = 0;
    uint64_t copy = 0;
};

// The record's text, and its reading (nothing for a text that is not one).
std::string FormatFrameBlockMark(const FrameBlockMark& mark);
std::optional<FrameBlockMark> ParseFrameBlockMark(const std::string& text);

// Puts a new mark of this process on the system clipboard (after a copy or
// cut filled the process's FrameClipboard); false when the clipboard could
// not be opened.
bool PublishFrameBlock();

// Whether the system clipboard holds the mark PublishFrameBlock put there
// last in this process.
bool SystemClipboardHoldsOurFrames();

}  // namespace miravel
