#pragma once
// Cut order of the chains of the group being edited, and holding tabs.
// Chains are cut in the order they stand in Cgrp; an empty group is left as
// it is by every operation here.
#include <cstdint>

namespace morv {

// Stable sort of Cgrp by cutorder, ascending (chains of equal order keep
// their order among themselves).
void GroupSortCutOrder();

// Gives the chain holding the element with pick number `pickId` the cut
// order (1 first, 2 any, 3 last), recomputes (Cgrp as the group of `slot`,
// in the drawing editor's mode) and sorts. A pick number that no element
// carries changes nothing.
void GroupSetOrder(int32_t pickId, int16_t cutOrder, int slot, int drawingMode);

// Gives every chain the cut order, recomputes (Cgrp as the group of `slot`,
// in the drawing editor's mode) and sorts.
void GroupSetOrderAll(int16_t cutOrder, int slot, int drawingMode);

// Empties the holding-tab positions of every chain.
void GroupClearAllTabs();

}  // namespace morv
