#pragma once
// The selection of the group being edited: the `selected` flags of its
// elements and of its chains. An empty group is a valid state for every
// operation here.
#include <cstdint>
#include <string>
#include <vector>

#include "core/records.h"

namespace morv {

// Selection commands of GroupSelect (the editor's buttons pass 0 to 7).
enum SelectMode : int16_t {
    smAll = 0,
    smNone = 1,
    smInvert = 2,
    smLines = 3,
    smArcs = 4,
    smPoints = 5,
    smOpen = 6,
    smClosed = 7,
    smCircles = 8,
};

// Runs a selection command and shows "There are <n> elements in the shape."
// in the status bar: n is the element count of the whole group, or for
// smOpen and smClosed that of the chains just added. Other modes change
// nothing and show 0.
void GroupSelect(int mode);
// The status text GroupSelect shows for a count.
std::string ElementCountText(int64_t count);

// Inverts the selection of the first element carrying pick number `id`;
// with wholeChains its whole chain and the chain flag follow it.
// lastId and firstId get the pick numbers of the ends of what was toggled,
// both 0 when no element carries `id`.
void GroupToggleSelect(int32_t id, bool wholeChains, int32_t& lastId, int32_t& firstId);

// Selects every element whose start and end both lie in the closed
// rectangle of corners a and b (in either order), then brings the chain
// flags in line. Never clears a flag.
void GroupMarqueeSelect(const Point3& a, const Point3& b);

// Selects (deselects) every element of chain `chain` and the chain itself.
void GroupSelectChain(int32_t chain);
void GroupDeselectChain(int32_t chain);

// Sets each chain's flag to whether all its elements are selected.
void GroupUpdChainSel();

// The selection flags of a group (its chains' and their elements'), to be
// put back after a command that was taken back cleared them.
struct SelectionMarks {
    std::vector<bool> chains, elements;
};
SelectionMarks SelectionOf(const Group& g);
// Puts the marks back on a group of the same chains and elements; a group
// of another make keeps its own flags.
void RestoreSelection(Group& g, const SelectionMarks& marks);

// Number of selected chains and of selected elements.
int32_t GroupNrSelected();
int32_t GroupEleSelected();

// Numbers the elements of Cgrp 1, 2, 3 ... in chain and element order into
// their pickid, as drawing the group does; returns the last number (0 for an
// empty group).
int32_t GroupNumberPicks();

}  // namespace morv
