#pragma once
// Row primitives of the group being edited and the operations that reorder
// or combine whole chains. None of them recomputes: callers run GroupRoller.
#include <cstdint>

#include "core/records.h"

namespace morv {

// Inserts a wholly empty chain at `row` (0 to the number of chains); the
// chains from there on move one place up.
void GroupInsertRow(int32_t row);

// Removes the chain at `row`; the later chains move one place down. Removing
// the only chain leaves Cgrp empty.
void GroupRemoveRow(int32_t row);

// Removes one element of a chain of at least two elements.
void GroupRemoveRowElement(int32_t row, int32_t element);

// Closes the open chains (with `selOnly` only those whose own selected flag
// is set) by a cutting line from the last end back to the first start, and
// sets their closed flag. A chain whose ends already meet within the closure
// tolerance is only flagged closed: it gets no line of (nearly) zero length.
void GroupCloseSelectOpenChain(bool selOnly);

// Cgrp := copies of the chains of `first`, then of `second`; with `select`
// the chains from `second` are selected, element by element and as chains.
// Either list may be empty (or be Cgrp itself).
void GroupJoin(const Group& first, const Group& second, bool select);

// When the chain holding the element with pick number `pickId` is closed,
// rotates its elements so that this element comes first. Open chains and
// unknown pick numbers are left alone.
void GroupSetClosedChainFirstElement(int32_t pickId);

}  // namespace morv
