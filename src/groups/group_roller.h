#pragma once
// The recompute of the group being edited: lengths, bounds, closure, kind,
// hand, default cut order and the display colours of the drawing-editor
// mode. Every edit of Cgrp is followed by GroupRoller before the group is
// drawn or stored.
#include <cstdint>

#include "core/chain_functions.h"
#include "core/records.h"

namespace morv {

// Element colours (red in the low byte) the recompute gives by mode.
constexpr int32_t kColorCutFirst = 65280;    // green: cut order 1
constexpr int32_t kColorCutLast = 255;       // red: cut order 3
constexpr int32_t kColorCutAny = 65535;      // yellow: any other cut order
constexpr int32_t kColorClosedChain = 8257496;  // (216, 255, 125): closed chains in offset, direction, add

// Whether Cgrp holds a group. Marks `slot`, the slot whose group Cgrp is:
// with a group, result 0 and active; without, result 4, not active and its
// group emptied. A shape program's slot whose last build failed keeps its
// program's result either way, so it is never marked good while its text
// fails.
bool ExistsCgrp(int slot);

// Recomputes every derived field of every chain of Cgrp, the group of
// `slot`, with the colours (and for dmOrder the cut orders) of the drawing
// editor's mode (DXFEditMode). Nothing but that slot's marks changes when
// Cgrp is empty.
void GroupRoller(int slot, int drawingMode);

// The recompute of one chain, as GroupRoller does it, without the marks of
// the slot and the editor's colours: element lengths, the chain's
// length, bounds, closure (the closing end snapped onto the start), kind,
// ends, hand and default cut order.
void RollChain(GroupChain& c);

}  // namespace morv
