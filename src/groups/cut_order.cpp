/*
 * Writes cut orders into the chains of Cgrp, then calls GroupRoller and sorts, so the new order
 * shows in the chains' positions.
 */
#include "groups/cut_order.h"

#include <algorithm>

#include "core/globals.h"
#include "core/tracer.h"
#include "groups/group_roller.h"

namespace morv {

void GroupSortCutOrder() {
    MORV_TRACE("GroupSortCutOrder");
    std::stable_sort(Cgrp.begin(), Cgrp.end(),
                     [](const GroupChain& a, const GroupChain& b) { return a.cutorder < b.cutorder; });
}

void GroupSetOrder(int32_t pickId, int16_t cutOrder, int slot, int drawingMode) {
    MORV_TRACE("GroupSetOrder");
    for (GroupChain& c : Cgrp) {
        for (const ChainElement& e : c.elements) {
            if (e.pickid != pickId) continue;
            c.cutorder = cutOrder;
            GroupRoller(slot, drawingMode);
            GroupSortCutOrder();
            // Leaves at once because the sort moves chains, so the references and iterators of
            // both loops no longer stand for the same chain. Only the first match is changed.
            return;
        }
    }
}

void GroupSetOrderAll(int16_t cutOrder, int slot, int drawingMode) {
    MORV_TRACE("GroupSetOrderAll");
    if (Cgrp.empty()) return;
    for (GroupChain& c : Cgrp) c.cutorder = cutOrder;
    GroupRoller(slot, drawingMode);
    // Unless GroupRoller changes an order, all keys are equal here and the stable sort moves
    // nothing.
    GroupSortCutOrder();
}

void GroupClearAllTabs() {
    MORV_TRACE("GroupClearAllTabs");
    for (GroupChain& c : Cgrp) c.tabs.clear();
}

}  // namespace morv
