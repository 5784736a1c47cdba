#pragma once
// The order in which a pocket's passes are cut.
//
// The offset engine makes a pocket from the outline inward: the chain it
// makes of a source chain starts with the pass along the outline and steps
// inward pass after pass, each pass a closed loop, each joined to the next
// by a straight link from its start to the next one's start. Where a pass
// falls apart into several loops, each further loop goes on as a chain of
// its own, behind the chain it split from. Every loop is thus cut after
// the loops around it: "Out to In".
//
// "In to Out" cuts every loop before the loops around it: the chains of a
// source in reverse, and the passes of each chain in reverse, each pass
// still run in its own direction (the side of the wall it cuts stays as it
// was) and each link run backwards along the same line. The tool goes down
// at the centre and the last pass is the one along the outline.
#include <cstdint>

#include "core/records.h"
#include "toolpath/decimal.h"
#include "toolpath/offset_engine.h"

namespace morv {

// The pocket's direction (the options "In to Out" and "Out to In", the
// queue entry's CLpocketdir).
enum PocketDirection : int16_t {
    pdInToOut = 0,
    pdOutToIn = 1,
};

// Puts the chains the engine made of one source chain's pocket, given in
// the engine's order (from the outline inward), in the order from the
// centre outward. A chain that is not closed passes joined by links is
// refused with a MorvError, and `rows` are then as they were.
void PassesFromCentre(Group& rows);

// Offsets the chosen chains of `chains` as engine.Offset does (the same
// job and outcome); a pocket (side csPocket) is cut in `direction`, each
// source chain's passes ordered on their own, where the chain stood.
OffsetOutcome OffsetInDirection(OffsetEngine& engine, const Group& chains, const OffsetJob& job, int direction);

// The same of Cgrp in place, as engine.OffsetGroup does (the same arguments
// and answers; `refusedAt` as OffsetGroupInPlace gives it). A failure leaves
// Cgrp as it was.
[[nodiscard]] const char* OffsetGroupInDirection(OffsetEngine& engine, const Decimal& toolDia, int16_t side,
                                                 bool& firstPass, const Decimal& stepOver, bool selectedOnly,
                                                 bool keepSource, int direction, Point3* refusedAt = nullptr);

}  // namespace morv
