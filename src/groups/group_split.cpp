#include "groups/group_split.h"

#include <utility>

#include "core/globals.h"
#include "core/tracer.h"
#include "groups/group_flatten.h"
#include "groups/group_prune.h"
#include "groups/selection.h"

namespace morv {

void SplitGroupSelected(int target, bool move, int current, int drawingMode) {
    MORV_TRACE("SplitGroupSelected");
    ShapeSlot& targetSlot = ShapeSlots[IndexIn(ShapeSlots, target)];
    if (move && target == current)
        Fail(err::InvalidArgument, "The selection cannot be moved into the slot being edited");

    Group part = Cgrp;
    PruneSelection(part, true);
    if (!part.empty()) {
        // The part stands in for the group being edited while the target slot
        // takes it; the group comes back also when that fails.
        struct Restore {
            Group whole = std::move(Cgrp);
            ~Restore() { Cgrp = std::move(whole); }
        } restore;
        Cgrp = std::move(part);
        GroupSelect(smNone);
        // The target is a drawing from now on: its group is not a program's.
        targetSlot.source = ssCAD;
        UpdateGroupShape(target, drawingMode);
    }
    if (move) GroupRemoveSelection();
    else GroupSelect(smNone);
}

}  // namespace morv
