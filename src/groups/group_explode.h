#pragma once
// Building the group being edited from a slot's flat element list.
#include "core/records.h"

namespace morv {

// Turns the flat list ShapeSlots[slot].chain (paths of cutting elements
// separated by jumps; skipped elements ignored) into chains of Cgrp. Without
// append Cgrp is emptied first; with it the new chains follow the kept ones.
// Every copied element gets `selected` := select and X, Y and sweep rounded
// to 10 decimals; full circles become two half arcs. Derived chain fields
// are left to GroupRoller.
void ExplodeChain(int slot, bool append, bool select);

// The same of `elements` instead of a slot's list, their chains appended
// to Cgrp. Where they make one chain (after a leading jump, if any) without
// a full circle, that chain takes their memory rather than a copy, and
// `elements` is left empty; else it is left as it was.
void AppendChainsOf(ElementList& elements, bool select);
// The same into `into` in place of Cgrp (reads no global state: it may run
// on a thread of its own).
void AppendChainsOf(ElementList& elements, bool select, Group& into);

// Replaces the full circle (sweep +360 or -360) at element `element` of
// chain `chain` of Cgrp by two half arcs about the same centre, the second
// ending where the circle ended.
void GroupCircletoArcs(int chain, int element);

}  // namespace morv
