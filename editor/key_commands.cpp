// The waveform's keys as commands (the accelerators run them like any
// menu item): extending the selection by a frame or by a second, and the
// playhead to the first or the last frame.  The rules are in
// editor/selection_keys.h; each command brings what it moved into view.
// The selection keys work while playing, as a mouse selection does; the
// playhead keys only while stopped, as the right button does.
#include "document/audio_document.h"
#include "editor/command_groups.h"
#include "editor/selection_keys.h"

namespace miravel {

namespace {

constexpr CommandResult kIgnored{CommandOutcome::Ignored, false};
constexpr CommandResult kMoved{CommandOutcome::Done, true};

class ExtendSelectionCommand final : public EditorCommand {
public:
    ExtendSelectionCommand(int id, bool right, bool bySecond) : EditorCommand(id), right_(right), bySecond_(bySecond) {}
    bool IsEnabled(const CommandContext& c) const override { return c.document->GetFrameCount() > 0; }
    CommandResult Execute(const CommandContext& c) const override {
        const uint32_t count = c.document->GetFrameCount();
        if (count == 0) return kIgnored;
        EditorWindowState& w = *c.window;
        const FrameSpan before{w.SelStart(), w.SelEnd()};
        const uint32_t end = right_ ? before.last : before.first;
        const uint32_t frames = bySecond_ ? FramesInOneSecond(*c.document, end, right_) : 1;
        const FrameSpan after = right_ ? ExtendSelectionRight(before, frames, count - 1)
                                       : ExtendSelectionLeft(before, frames);
        if (after == before) return kIgnored;
        w.SetSelection(after.first, after.last);
        ScrollFrameIntoView(w.geometry, right_ ? after.last : after.first);
        return kMoved;
    }

private:
    bool right_;
    bool bySecond_;
};

class PlayheadToEndCommand final : public EditorCommand {
public:
    PlayheadToEndCommand(int id, bool last) : EditorCommand(id), last_(last) {}
    bool IsEnabled(const CommandContext& c) const override {
        return c.window->IsStopped() && c.document->GetFrameCount() > 0;
    }
    CommandResult Execute(const CommandContext& c) const override {
        const uint32_t count = c.document->GetFrameCount();
        if (count == 0 || !c.window->IsStopped()) return kIgnored;
        const uint32_t frame = last_ ? count - 1 : 0;
        // Scrolled first: the playhead is then painted where the view is.
        ScrollFrameIntoView(c.window->geometry, frame);
        c.window->SetPlayhead(frame);
        return kMoved;
    }

private:
    bool last_;
};

const ExtendSelectionCommand kExtendLeft(kCmdExtendSelectionLeft, false, false);
const ExtendSelectionCommand kExtendRight(kCmdExtendSelectionRight, true, false);
const ExtendSelectionCommand kExtendLeftSecond(kCmdExtendSelectionLeftSecond, false, true);
const ExtendSelectionCommand kExtendRightSecond(kCmdExtendSelectionRightSecond, true, true);
const PlayheadToEndCommand kPlayheadFirst(kCmdPlayheadToFirstFrame, false);
const PlayheadToEndCommand kPlayheadLast(kCmdPlayheadToLastFrame, true);

const EditorCommand* const kKeyCommands[] = {&kExtendLeft,       &kExtendRight,   &kExtendLeftSecond,
                                             &kExtendRightSecond, &kPlayheadFirst, &kPlayheadLast};

}  // namespace

std::span<const EditorCommand* const> command_groups::KeyCommands() { return kKeyCommands; }

}  // namespace miravel
