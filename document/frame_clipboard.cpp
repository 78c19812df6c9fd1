/*
 * Releasing frames drops the block's table and zeroes its count; PutEmptyBlock also resets the
 * layer and marks the block present.
 */
#include "document/frame_clipboard.h"

namespace miravel {

void ReleaseClipboardFrames(ClipboardBlock& block) {
    block.frames.reset();
    block.count = 0;
}

ClipboardBlock& FrameClipboard::PutEmptyBlock() {
    ReleaseClipboardFrames(block_);
    block_.layer = 0;
    present_ = true;
    return block_;
}

void FrameClipboard::Release() { ReleaseClipboardFrames(block_); }

}  // namespace miravel
