#pragma once
// Pruning the group being edited by its selection. Both commands walk the
// group chain by chain; at each element to delete a chain loses an end, is
// opened (a closed chain) or is split in two (an open chain). They change
// only the rows, the element lists and the closed flags; the caller runs
// GroupRoller afterwards.
//
// Of an open chain every maximal run of kept elements becomes a chain: the
// first run stays in the chain's own record, each further one becomes a new,
// otherwise empty chain record right after it. A closed chain is opened at
// the first element deleted and then treated as open, so a run may continue
// across its former start. A chain that keeps nothing is removed.
#include "core/records.h"

namespace morv {

// Deletes what is selected: every chain whose own flag is set, whole, and of
// the others every selected element. A selected point that sits exactly
// (equal doubles) between the end of the element before it and the start of
// the element after it is removed without opening or splitting its chain.
void GroupRemoveSelection();

// Deletes what is not selected: a chain whose own flag is set stays whole;
// of the others only the selected elements stay.
void GroupKeepSelection();

// The same on any group: `keep` false removes the selection, true keeps it.
void PruneSelection(Group& group, bool keep);

}  // namespace morv
