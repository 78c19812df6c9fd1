// The Edit menu: undo, redo, cut, copy, paste, erase selection, clear
// unselected and unselect.  The structural edits (cut, erase, clear
// unselected, and undo and redo of a step that moves frames) share one
// rule, StructuralEdit below.  Undo and redo of a fade, a level step or a
// curve change levels only: like the Fade menu they run while playing and
// leave the selection and the playhead.  Copy and paste do not look at the
// play state; the document itself ignores a paste while it plays.
#include <algorithm>

#include "document/audio_document.h"
#include "document/frame_clipboard.h"
#include "editor/command_groups.h"
#include "resources/user_interface.h"

namespace miravel {

namespace {

constexpr CommandResult kDone{CommandOutcome::Done, false};
constexpr CommandResult kIgnored{CommandOutcome::Ignored, false};

// Undo, cut, erase and clear unselected do nothing at all unless this
// window is stopped; after the edit the selection is collapsed at frame 0
// and the playhead stands at frame 0.
template <typename Edit>
CommandResult StructuralEdit(const CommandContext& c, Edit&& edit) {
    if (!c.window->IsStopped()) return kIgnored;
    edit();
    c.window->ResetToStart();
    return {CommandOutcome::Done, true};
}

// Puts frames a..b of the document on the clipboard, stamped with the
// document's layer (0xFFFF, an empty block, for an empty document).
void CopyToClipboard(const CommandContext& c) {
    ClipboardBlock& block = c.clipboard->PutEmptyBlock();
    c.document->CopyFrames(block, c.window->SelStart(), c.window->SelEnd());
    block.layer = static_cast<int16_t>(c.document->GetLayer());
}

class UndoCommand final : public EditorCommand {
public:
    UndoCommand() : EditorCommand(kCmdUndo) {}
    bool IsEnabled(const CommandContext& c) const override { return c.document->CanUndo(); }
    CommandResult Execute(const CommandContext& c) const override {
        // With nothing to undo the document says so.
        if (c.document->UndoIsStructural() || !c.document->CanUndo())
            return StructuralEdit(c, [&] { c.document->Undo(); });
        c.document->Undo();
        return kDone;
    }
};

// Grey while there is nothing to redo, and while this window plays and the
// step to redo moves frames.
class RedoCommand final : public EditorCommand {
public:
    RedoCommand() : EditorCommand(kCmdRedo) {}
    bool IsEnabled(const CommandContext& c) const override {
        return c.document->CanRedo() && (c.window->IsStopped() || !c.document->RedoIsStructural());
    }
    CommandResult Execute(const CommandContext& c) const override {
        if (!c.document->CanRedo()) return kIgnored;
        if (c.document->RedoIsStructural()) return StructuralEdit(c, [&] { c.document->Redo(); });
        c.document->Redo();
        return kDone;
    }
};

class CutCommand final : public EditorCommand {
public:
    CutCommand() : EditorCommand(kCmdCut) {}
    CommandResult Execute(const CommandContext& c) const override {
        return StructuralEdit(c, [&] {
            CopyToClipboard(c);
            c.document->EraseFrames(c.window->SelStart(), c.window->SelEnd());
        });
    }
};

class CopyCommand final : public EditorCommand {
public:
    CopyCommand() : EditorCommand(kCmdCopy) {}
    CommandResult Execute(const CommandContext& c) const override {
        CopyToClipboard(c);
        return kDone;
    }
};

// Inserts the clipboard's frames before the playhead and selects them.  A
// block of another layer goes only into an empty document; into any other
// the user is told and nothing is inserted.
class PasteCommand final : public EditorCommand {
public:
    PasteCommand() : EditorCommand(kCmdPaste) {}
    CommandResult Execute(const CommandContext& c) const override {
        const ClipboardBlock* block = c.clipboard->Block();
        if (!block) return kIgnored;
        AudioDocument& doc = *c.document;
        const uint32_t before = doc.GetFrameCount();
        if (before > 0 && block->layer != static_cast<int16_t>(doc.GetLayer())) {
            c.ui.ShowMessage(kStrDifferentLayer, {}, MessageIcon::Exclamation);
            return {CommandOutcome::Refused, false};
        }
        if (block->count == 0) return kIgnored;
        const uint32_t at = std::min(c.window->Playhead(), before);  // where the document inserts
        doc.PasteFrames(*block, at);
        const uint32_t inserted = doc.GetFrameCount() - before;
        if (inserted == 0) return kIgnored;  // the document plays
        c.window->SetSelection(at, at + inserted - 1);
        return {CommandOutcome::Done, true};
    }
};

class EraseSelectionCommand final : public EditorCommand {
public:
    EraseSelectionCommand() : EditorCommand(kCmdEraseSelection) {}
    CommandResult Execute(const CommandContext& c) const override {
        return StructuralEdit(c, [&] { c.document->EraseFrames(c.window->SelStart(), c.window->SelEnd()); });
    }
};

// Keeps the selection and erases the rest.
class ClearUnselectedCommand final : public EditorCommand {
public:
    ClearUnselectedCommand() : EditorCommand(kCmdClearUnselected) {}
    bool IsEnabled(const CommandContext& c) const override { return c.window->HasSpan(); }
    CommandResult Execute(const CommandContext& c) const override {
        return StructuralEdit(c, [&] { c.document->CropFrames(c.window->SelStart(), c.window->SelEnd()); });
    }
};

// Collapses the selection to its first frame; the playhead stays.
class UnselectCommand final : public EditorCommand {
public:
    UnselectCommand() : EditorCommand(kCmdUnselect) {}
    bool IsEnabled(const CommandContext& c) const override { return c.window->HasSpan(); }
    CommandResult Execute(const CommandContext& c) const override {
        c.window->CollapseSelection();
        return {CommandOutcome::Done, true};
    }
};

const UndoCommand kUndo;
const RedoCommand kRedo;
const CutCommand kCut;
const CopyCommand kCopy;
const PasteCommand kPaste;
const EraseSelectionCommand kErase;
const ClearUnselectedCommand kClearUnselected;
const UnselectCommand kUnselect;

const EditorCommand* const kEditCommands[] = {&kUndo,  &kRedo,  &kCut,
                                              &kCopy,  &kPaste, &kErase,
                                              &kClearUnselected, &kUnselect};

}  // namespace

std::span<const EditorCommand* const> command_groups::EditCommands() { return kEditCommands; }

}  // namespace miravel
