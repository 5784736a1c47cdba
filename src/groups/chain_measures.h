#pragma once
// Measures of the elements and chains of the group being edited.
#include <cstdint>

#include "core/chain_functions.h"
#include "core/records.h"

namespace morv {

// Length of one element: a line's length, or an arc's |sweep|/360 * 2*Pi*r
// with r the distance from its start to its centre. Stores it in the
// element's elelen and returns it. The indexes must exist in Cgrp.
double GrpEleLen(int chain, int element);
// The same for an element record.
double ElementLength(const ChainElement& e);

// A rectangle of limits; `empty` when nothing lay in it.
struct Limits {
    double minx = 0, miny = 0, maxx = 0, maxy = 0;
    bool empty = true;
};
// Widens the limits to hold the element: its ends and, for an arc, every
// point where it passes due east, north, west or south of its centre.
void AddToLimits(Limits& l, const ChainElement& e);

}  // namespace morv
