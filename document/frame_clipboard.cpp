#include "document/frame_clipboard.h"

namespace miravel {

void ReleaseClipboardFrames(ClipboardBlock& block) {
    if (block.frames) {
        block.frames->ForEachRun(0, block.frames->Count(),
                                 [](FrameEntry* const* run, size_t len) { DeleteFrameEntries(run, len); });
        block.frames.reset();
    }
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
