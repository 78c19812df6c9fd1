// The history of a document's edits: the steps to undo and the steps to
// redo, newest first.
//
// A step holds what its edit changed, as the edit found it: removed frames
// with the marker list before, where frames were inserted with the marker
// list before, the gains and levels of a range, or the fade curve.  Undoing
// a step reverts it and turns it into the step that redoes it, which goes
// first in the other list, and the other way round; each list keeps at most
// kMaxUndoSteps, giving up its oldest.  A new step empties the list to
// redo.  The history only keeps and moves steps: reverting one is its
// document's (AudioDocument::ApplyStep), which knows the frame table,
// markers and curve the step changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "document/frame_table.h"
#include "document/marker.h"

namespace miravel {

// The kinds of a step.  Removed and inserted frames are the structural
// steps (the frame table changes); a level step holds the gains and levels
// of a range of frames, a curve step the fade curve.  Undoing a step turns
// it into the step that redoes it: removed frames come back and become an
// insertion, an insertion goes and becomes removed frames, and a level or
// curve step trades the values it holds for the document's.
enum class UndoKind { Removed, Inserted, Levels, Curve };

constexpr bool IsStructuralStep(UndoKind kind) { return kind == UndoKind::Removed || kind == UndoKind::Inserted; }

// The gain of a frame entry and the level derived from it.
struct GainAndLevel {
    float gain = 1.0f;
    int16_t level = 0;
};

struct UndoRecord {
    UndoKind kind = UndoKind::Removed;
    uint32_t first = 0;
    uint32_t count = 0;
    std::vector<Marker> markers;            // structural steps: the marker list before the edit
    FrameTable frames;                      // Removed: the removed entries
    std::unique_ptr<GainAndLevel[]> levels;  // Levels: frames first..first+count-1 as they were
    int curve = 0;                          // Curve: the curve as it was
};

// The most steps the history keeps to undo, and to redo.
inline constexpr size_t kMaxUndoSteps = 15;

class EditHistory {
public:
    enum class Direction { Undo, Redo };

    // A new, empty step of `kind` first in the list to undo; the list to
    // redo is emptied and, when the list to undo is full, its oldest step
    // given up.  The caller fills the step in.
    UndoRecord& Push(UndoKind kind, uint32_t first, uint32_t count);
    // Gives up the newest step to undo (one whose edit did not happen).
    void DropNewest() { undo_.pop_front(); }
    // Empties both lists.
    void Clear();

    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    size_t UndoDepth() const { return undo_.size(); }
    size_t RedoDepth() const { return redo_.size(); }
    // The step that `direction` takes next; null when there is none.
    const UndoRecord* Next(Direction direction) const {
        const std::deque<UndoRecord>& list = direction == Direction::Undo ? undo_ : redo_;
        return list.empty() ? nullptr : &list.front();
    }
    // The next step to undo (to redo) moves frames; false when there is none.
    bool NextIsStructural(Direction direction) const {
        const UndoRecord* next = Next(direction);
        return next && IsStructuralStep(next->kind);
    }

    // Takes the next step of `direction`: revert(step, inverse) reverts it
    // and makes `inverse` the step that reverts that again, which then goes
    // first in the other list.  False, with both lists as they were, when
    // there is no step or `revert` returns false (nothing changed).
    template <typename Revert>
    bool Step(Direction direction, Revert&& revert) {
        std::deque<UndoRecord>& from = direction == Direction::Undo ? undo_ : redo_;
        std::deque<UndoRecord>& to = direction == Direction::Undo ? redo_ : undo_;
        if (from.empty()) return false;
        UndoRecord inverse;
        if (!revert(from.front(), inverse)) return false;  // the step stays for another try
        from.pop_front();
        PushFirst(to, std::move(inverse));
        return true;
    }

private:
    // Puts `step` first in `list`, giving up the oldest step when the list
    // is full.
    static void PushFirst(std::deque<UndoRecord>& list, UndoRecord&& step);

    std::deque<UndoRecord> undo_;  // newest first
    std::deque<UndoRecord> redo_;  // the steps undone, newest first
};

}  // namespace miravel
