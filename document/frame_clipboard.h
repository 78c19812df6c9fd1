// The clipboard through which frames travel between documents of this
// process: a block with the number of copied frames, the layer code of the
// document they came from, and the frame copies themselves (each holding a
// reference on its FrameIndex, so frames of a closed document stay
// pasteable).  One FrameClipboard serves every document of the process; its
// owner (the application, the command-line tool) passes it to them.
#pragma once

#include <cstdint>
#include <memory>

#include "document/frame_table.h"

namespace miravel {

struct ClipboardBlock {
    uint32_t count = 0;    // 0: nothing to paste
    int16_t layer = 0;     // layer code of the source document at copy time (-1: empty document)
    std::unique_ptr<FrameTable> frames;  // null: none
};

class FrameClipboard {
public:
    FrameClipboard() = default;
    ~FrameClipboard() = default;
    FrameClipboard(const FrameClipboard&) = delete;
    FrameClipboard& operator=(const FrameClipboard&) = delete;

    // The block on the clipboard, or null when nothing of ours is there.
    ClipboardBlock* Block() { return present_ ? &block_ : nullptr; }
    // Empties the clipboard and puts a fresh, empty block on it.
    ClipboardBlock& PutEmptyBlock();
    // Releases the frames of the block on the clipboard (the block stays,
    // with count 0).
    void Release();

private:
    ClipboardBlock block_;
    bool present_ = false;
};

// Drops the frame copies of `block` (their table releases them) and sets
// its count to 0.
void ReleaseClipboardFrames(ClipboardBlock& block);

}  // namespace miravel
