#include "document/edit_history.h"

namespace miravel {

void EditHistory::PushFirst(std::deque<UndoRecord>& list, UndoRecord&& step) {
    if (list.size() >= kMaxUndoSteps) list.pop_back();
    list.push_front(std::move(step));
}

UndoRecord& EditHistory::Push(UndoKind kind, uint32_t first, uint32_t count) {
    // A new step: what was undone can no longer be carried out again.
    redo_.clear();
    UndoRecord step;
    step.kind = kind;
    step.first = first;
    step.count = count;
    PushFirst(undo_, std::move(step));
    return undo_.front();
}

void EditHistory::Clear() {
    undo_.clear();
    redo_.clear();
}

}  // namespace miravel
