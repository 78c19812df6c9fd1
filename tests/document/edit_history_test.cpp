// The history's two lists on their own: a step moves between them only
// when its document reverted it, each keeps its newest kMaxUndoSteps, and a
// new step ends what there was to redo.
#include <gtest/gtest.h>

#include <vector>

#include "document/edit_history.h"

namespace miravel {
namespace {

using Direction = EditHistory::Direction;

// The `first` of every step of `direction`, newest first, found by taking
// them all across with a revert that keeps `first`.
std::vector<uint32_t> TakeAll(EditHistory& history, Direction direction) {
    std::vector<uint32_t> firsts;
    while (history.Step(direction, [&](UndoRecord& step, UndoRecord& inverse) {
        firsts.push_back(step.first);
        inverse.first = step.first;
        return true;
    })) {
    }
    return firsts;
}

TEST(EditHistory, AStepMovesOnlyWhenRevertedAndTakesTheInverseAcross) {
    EditHistory history;
    history.Push(UndoKind::Curve, 1, 0).curve = 3;
    history.Push(UndoKind::Removed, 2, 0);
    // A revert that fails (memory ran out) leaves both lists as they were.
    EXPECT_FALSE(history.Step(Direction::Undo, [](UndoRecord&, UndoRecord&) { return false; }));
    ASSERT_EQ(history.UndoDepth(), 2u);
    EXPECT_EQ(history.RedoDepth(), 0u);
    EXPECT_TRUE(history.NextIsStructural(Direction::Undo));

    ASSERT_TRUE(history.Step(Direction::Undo, [](UndoRecord& step, UndoRecord& inverse) {
        EXPECT_EQ(step.first, 2u);
        inverse.kind = UndoKind::Inserted;
        inverse.first = 7;
        return true;
    }));
    EXPECT_EQ(history.UndoDepth(), 1u);
    ASSERT_NE(history.Next(Direction::Redo), nullptr);
    EXPECT_EQ(history.Next(Direction::Redo)->kind, UndoKind::Inserted);
    EXPECT_EQ(history.Next(Direction::Redo)->first, 7u);
    EXPECT_EQ(history.Next(Direction::Undo)->curve, 3);
    EXPECT_FALSE(history.NextIsStructural(Direction::Undo));

    // A new step: nothing left to redo.
    history.Push(UndoKind::Levels, 4, 2);
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(TakeAll(history, Direction::Undo), (std::vector<uint32_t>{4, 1}));
}

TEST(EditHistory, EachListKeepsItsNewestSteps) {
    EditHistory history;
    for (uint32_t i = 0; i < kMaxUndoSteps + 3; ++i) history.Push(UndoKind::Levels, i, 1);
    ASSERT_EQ(history.UndoDepth(), kMaxUndoSteps);
    std::vector<uint32_t> newest;
    for (uint32_t i = kMaxUndoSteps + 3; i-- > 3;) newest.push_back(i);
    EXPECT_EQ(TakeAll(history, Direction::Undo), newest);
    // Undone, they fill the list to redo, the one undone last first.
    EXPECT_EQ(history.RedoDepth(), kMaxUndoSteps);
    EXPECT_EQ(history.Next(Direction::Redo)->first, 3u);
    history.Clear();
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(history.CanRedo());
}

}  // namespace
}  // namespace miravel
