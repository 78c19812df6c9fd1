// Zoom in, normal and out on the window's waveform geometry, and the
// command bound to Ctrl+Up next to the zoom keys, which is always enabled
// and does nothing.  Zoom in and out are disabled while the geometry's limit
// flags say the waveform cannot be zoomed further that way.  Zooming in
// keeps the selection start (stopped) or the playhead (playing or paused)
// in view.
#include "editor/command_groups.h"

namespace miravel {

namespace {

constexpr CommandResult kIgnored{CommandOutcome::Ignored, false};
constexpr CommandResult kZoomed{CommandOutcome::Done, true};

class ZoomInCommand final : public EditorCommand {
public:
    ZoomInCommand() : EditorCommand(kCmdZoomIn) {}
    bool IsEnabled(const CommandContext& c) const override { return !c.window->geometry.zoomInDisabled; }
    CommandResult Execute(const CommandContext& c) const override {
        EditorWindowState& w = *c.window;
        return ZoomIn(w.geometry, w.IsStopped(), w.SelStart(), w.Playhead()) ? kZoomed : kIgnored;
    }
};

class ZoomNormalCommand final : public EditorCommand {
public:
    ZoomNormalCommand() : EditorCommand(kCmdZoomNormal) {}
    CommandResult Execute(const CommandContext& c) const override {
        ZoomNormal(c.window->geometry);
        return kZoomed;
    }
};

class ZoomOutCommand final : public EditorCommand {
public:
    ZoomOutCommand() : EditorCommand(kCmdZoomOut) {}
    bool IsEnabled(const CommandContext& c) const override { return !c.window->geometry.zoomOutDisabled; }
    CommandResult Execute(const CommandContext& c) const override {
        return ZoomOut(c.window->geometry) ? kZoomed : kIgnored;
    }
};

class NoEffectCommand final : public EditorCommand {
public:
    NoEffectCommand() : EditorCommand(kCmdNoEffect) {}
    CommandResult Execute(const CommandContext&) const override { return kIgnored; }
};

const ZoomInCommand kZoomIn;
const ZoomNormalCommand kZoomNormal;
const ZoomOutCommand kZoomOut;
const NoEffectCommand kNoEffect;

const EditorCommand* const kZoomCommands[] = {&kZoomIn, &kZoomNormal, &kZoomOut, &kNoEffect};

}  // namespace

std::span<const EditorCommand* const> command_groups::ZoomCommands() { return kZoomCommands; }

}  // namespace miravel
