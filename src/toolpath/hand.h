#pragma once
// The turning sense (hand) of a closed chain: clockwise or counter-clockwise.
// Positive means clockwise, matching positive arc sweeps and a slot hand of 1.
#include <cstdint>

#include "core/records.h"

namespace morv {

// Ray-crossing test of a closed chain of cutting elements: a ray from the
// middle of the first cutting element along +X, -X, +Y and -Y in turn; the
// first ray that crosses the chain decides by the direction in which the
// crossed elements run (an arc by its tangent where it is crossed). When no
// ray crosses anything, the sign of the turning sum decides. The chain's last
// element is never tested. Returns +1 (clockwise) or -1; never 0.
int32_t CalcHand(const ElementList& chain);

// Sum over the cutting elements 0 .. second-last of the angle at each one's
// end (from its start over its end to the end of the next element), plus the
// sweep of the arcs. Positive for a clockwise polygon.
double TurningSum(const ElementList& chain);

// Twice the signed area enclosed by the cutting, not skip elements of a
// closed chain, arcs bounded by their true curve: positive when the chain
// runs counter-clockwise, negative when clockwise.
double SignedArea2(const ElementList& chain);

}  // namespace morv
