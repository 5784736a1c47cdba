#pragma once
// Handing the selected part of the group being edited to another slot.
namespace morv {

// Gives slot `target` (0 to 10) the selected part of Cgrp as its group: the
// chains whose own flag is set, whole, and of the others each run of
// selected elements as a chain, recomputed and with nothing selected. The
// slot becomes an active drawing slot with a fresh summary (counts, hand,
// geometry flag, result), as UpdateGroupShape gives it; its shape text and
// flat chain stay. With `move` Cgrp then loses the part (GroupRemoveSelection),
// without it Cgrp stays whole; either way nothing in it is selected
// afterwards. With nothing selected neither the slot nor Cgrp changes.
// Refused before anything changes: a target outside 0 to 10, and a move into
// the slot being edited, `current` (its group is rewritten from Cgrp
// afterwards, so the part would be lost). The part is recomputed in the
// drawing editor's mode (drawingMode).
void SplitGroupSelected(int target, bool move, int current, int drawingMode);

}  // namespace morv
