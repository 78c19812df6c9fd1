// Zoom in, normal and out, carried out by the window's zoom arithmetic
// (WindowZoom, which the window fills in), and the command bound to Ctrl+Up
// next to the zoom keys, which is always enabled and does nothing.  Zoom in
// and out are disabled while the window's limit flags say the waveform
// cannot be zoomed further that way.
#include "editor/command_groups.h"

namespace miravel {

namespace {

constexpr CommandResult kIgnored{CommandOutcome::Ignored, false};

// Calls `step` of the window's zoom, when the window has one.
CommandResult Zoom(const CommandContext& c, void (WindowZoom::*step)()) {
    if (!c.window.zoom) return kIgnored;
    (c.window.zoom->*step)();
    return {CommandOutcome::Done, true};
}

class ZoomInCommand final : public EditorCommand {
public:
    ZoomInCommand() : EditorCommand(kCmdZoomIn) {}
    bool IsEnabled(const CommandContext& c) const override { return !c.window.zoomInDisabled; }
    CommandResult Execute(const CommandContext& c) const override { return Zoom(c, &WindowZoom::ZoomIn); }
};

class ZoomNormalCommand final : public EditorCommand {
public:
    ZoomNormalCommand() : EditorCommand(kCmdZoomNormal) {}
    CommandResult Execute(const CommandContext& c) const override { return Zoom(c, &WindowZoom::ZoomNormal); }
};

class ZoomOutCommand final : public EditorCommand {
public:
    ZoomOutCommand() : EditorCommand(kCmdZoomOut) {}
    bool IsEnabled(const CommandContext& c) const override { return !c.window.zoomOutDisabled; }
    CommandResult Execute(const CommandContext& c) const override { return Zoom(c, &WindowZoom::ZoomOut); }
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
