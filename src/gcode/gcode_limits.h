#pragma once
// What a machine can carry out: the bounds every number of a program keeps,
// and the checks of an entry's values, the safe heights and the arcs before
// anything of the entry is written.
#include <string>

#include "core/records.h"

namespace morv {

class GcodeProgram;

// Coordinates, arc centres, heights, depths, distances and the dwell time,
// in program units: no machine moves a kilometre (or 1000000 inches).
constexpr double kMaxCoordinate = 1e6;
// Feeds, program units per minute.
constexpr double kMaxFeed = 1e7;
// Spindle speed, revolutions per minute.
constexpr double kMaxSpindleSpeed = 1e6;
// How far the two ends of an arc may lie at different distances from its
// centre: half a thousandth, well inside the four decimals written.
constexpr double kArcRadiusTolerance = 0.0005;

// The reason the entry's values cannot reach a machine, or "": a value
// beyond the bounds above, a safe height (Constraint SafeZ) or an absolute
// transit plane (Constraint TPlane with TPprog 0) not above the top of the
// work, as the program reads them from its settings.
std::string EntryRangeProblem(const MQEntry& e, const GcodeProgram& program);

// Throws MorvError for a cutting arc of the chain whose ends do not lie at
// the same distance from its centre (within kArcRadiusTolerance). With
// everyElement, jumps and skipped elements are checked too (a contour cuts
// them all).
void CheckArcs(const ElementList& chain, bool everyElement = false);

}  // namespace morv
