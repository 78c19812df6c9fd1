// The Fade menu: fades and level changes over the selection, and the curve
// later fades follow.  They change gains only, never the frame table, so
// they are allowed while the document plays, and they leave the selection
// and the playhead where they are.  The commands over the selection want
// more than one frame selected.
#include "document/audio_document.h"
#include "editor/command_groups.h"

namespace miravel {

namespace {

constexpr CommandResult kDone{CommandOutcome::Done, false};

class FadeInCommand final : public EditorCommand {
public:
    FadeInCommand() : EditorCommand(kCmdFadeIn) {}
    bool IsEnabled(const CommandContext& c) const override { return c.window->HasSpan(); }
    CommandResult Execute(const CommandContext& c) const override {
        c.document->FadeIn(c.window->SelStart(), c.window->SelEnd());
        return kDone;
    }
};

class FadeOutCommand final : public EditorCommand {
public:
    FadeOutCommand() : EditorCommand(kCmdFadeOut) {}
    bool IsEnabled(const CommandContext& c) const override { return c.window->HasSpan(); }
    CommandResult Execute(const CommandContext& c) const override {
        c.document->FadeOut(c.window->SelStart(), c.window->SelEnd());
        return kDone;
    }
};

// A fade in over the lead-in and a fade out over the lead-out.
class FadeAutoCommand final : public EditorCommand {
public:
    FadeAutoCommand() : EditorCommand(kCmdFadeAuto) {}
    bool IsEnabled(const CommandContext& c) const override {
        return c.document->GetFrameCount() > 0 && c.window->HasSpan();
    }
    CommandResult Execute(const CommandContext& c) const override {
        c.document->FadeAuto(c.window->SelStart(), c.window->SelEnd());
        return kDone;
    }
};

// Gains of the selection back to 1.0.
class FadeDeleteCommand final : public EditorCommand {
public:
    FadeDeleteCommand() : EditorCommand(kCmdFadeDelete) {}
    bool IsEnabled(const CommandContext& c) const override {
        return c.document->GetFrameCount() > 0 && c.window->HasSpan();
    }
    CommandResult Execute(const CommandContext& c) const override {
        c.document->FadeDelete(c.window->SelStart(), c.window->SelEnd());
        return kDone;
    }
};

// Curve `curve` (0 to 3) for later fades; ticked while it is the
// document's curve.
class FadeCurveCommand final : public EditorCommand {
public:
    FadeCurveCommand(int id, int curve) : EditorCommand(id), curve_(curve) {}
    bool IsChecked(const CommandContext& c) const override { return c.document->FadeCurve() == curve_; }
    CommandResult Execute(const CommandContext& c) const override {
        c.document->SetFadeCurve(curve_);
        return kDone;
    }

private:
    int curve_;
};

// Every gain of the selection down by the fade depth.
class LevelDownCommand final : public EditorCommand {
public:
    LevelDownCommand() : EditorCommand(kCmdLevelDown) {}
    bool IsEnabled(const CommandContext& c) const override { return c.window->HasSpan(); }
    CommandResult Execute(const CommandContext& c) const override {
        c.document->GainDown(c.window->SelStart(), c.window->SelEnd());
        return kDone;
    }
};

// Every gain of the selection up by the fade depth.
class LevelUpCommand final : public EditorCommand {
public:
    LevelUpCommand() : EditorCommand(kCmdLevelUp) {}
    bool IsEnabled(const CommandContext& c) const override { return c.window->HasSpan(); }
    CommandResult Execute(const CommandContext& c) const override {
        c.document->GainUp(c.window->SelStart(), c.window->SelEnd());
        return kDone;
    }
};

const FadeInCommand kFadeIn;
const FadeOutCommand kFadeOut;
const FadeAutoCommand kFadeAuto;
const FadeDeleteCommand kFadeDelete;
const FadeCurveCommand kCurve1(kCmdFadeCurve1, 0);
const FadeCurveCommand kCurve2(kCmdFadeCurve2, 1);
const FadeCurveCommand kCurve3(kCmdFadeCurve3, 2);
const FadeCurveCommand kCurve4(kCmdFadeCurve4, 3);
const LevelDownCommand kLevelDown;
const LevelUpCommand kLevelUp;

const EditorCommand* const kFadeCommands[] = {&kFadeIn, &kFadeOut, &kFadeAuto, &kFadeDelete, &kCurve1,
                                              &kCurve2, &kCurve3,  &kCurve4,   &kLevelDown,  &kLevelUp};

}  // namespace

std::span<const EditorCommand* const> command_groups::FadeCommands() { return kFadeCommands; }

}  // namespace miravel
