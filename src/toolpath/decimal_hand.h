#pragma once
// The turning sense of a chain of the offsetting engine, in Decimal.
#include <cstdint>

#include "toolpath/decimal.h"
#include "toolpath/offset_records.h"

namespace morv {

// +1 (clockwise, or no area) or -1 (counter-clockwise) for the polygon of
// the start of element 0 and the end of every element, with the area between
// every arc and its chord added. The closing edge back to the start is added only when `side` (the
// running offsetting's OffsetSideCode) is osLeft or osRight. A single element
// is +1; an empty list fails with err::SubscriptOutOfRange.
int16_t DecCalcHand(const ProfileList& list, int16_t side);

}  // namespace morv
