#pragma once
// From the group being edited back to a flat list, and into its slot.
namespace morv {

// Each takes the drawing editor's mode (drawingMode, a DXFEditMode): the
// recompute of Cgrp gives the colours of that mode (GroupRoller).

// Rebuilds WorkChain from Cgrp, the group of `slot` (recomputed on the way,
// which marks that slot as GroupRoller does): the chains' elements
// in order, a jump between consecutive chains, and a jump from the origin
// before the first chain unless it starts exactly at (0, 0). WorkChain is
// left empty when Cgrp is. A chain without elements is refused before
// anything changes.
void ChainfromGroup(int slot, int drawingMode);

// Recomputes Cgrp on behalf of `slot` and stores the group and
// its summary in the slot: counts of closed, open and point chains and of
// elements, the hand of the last chain (1 or 0) and the geometry flag. An
// empty Cgrp leaves the slot inactive (result 4) with an empty group and
// zero counts.
void UpdateGroupShape(int slot, int drawingMode);

// UpdateGroupShape, the group moved into the slot rather than copied: Cgrp
// is left empty and the slot holds the only copy (a drawing being filtered,
// shown from its slot until it is taken back for editing).
void HandGroupToSlot(int slot, int drawingMode);

// Whether the slot holds a group that Cgrp does not (handed over by
// HandGroupToSlot and not taken back): storing Cgrp into the slot then
// would wipe the slot's group.
bool GroupHeldBySlot(int slot);

}  // namespace morv
