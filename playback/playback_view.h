// What a document tells the view that shows its playback (its first view):
// the playhead moves one frame or jumps, and playback has ended.  These are
// called on the playback worker thread (or, for the end, inside the call
// that started playback when it fails at once); a GUI moves them to its own
// thread.  LoopMode is read on the feeding thread when a play runs out.
#pragma once

#include <cstdint>

namespace miravel {

class PlaybackView {
public:
    virtual ~PlaybackView() = default;
    virtual void AdvancePlayhead() = 0;
    virtual void JumpPlayhead(uint32_t frame) = 0;
    virtual void OnPlayEnded() = 0;
    virtual bool LoopMode() const = 0;
};

}  // namespace miravel
