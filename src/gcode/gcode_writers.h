#pragma once
// The operation writers of the G-code program. None takes arguments: each
// reads the queue entry at Gs.MQIndex, the shared state of gcode_blocks.h and
// WorkChain (or Cgrp) as the driver prepared them, and writes through
// GcodeLine. A writer that cannot write its whole cut throws MorvError.
#include <string>
#include <vector>

#include "core/records.h"

namespace morv {

// The queue entry being written; throws MorvError when Gs.MQIndex is
// outside the queue.
MQEntry& CurrentEntry();
// Throws MorvError when WorkChain is empty (the entry's slot has no chain).
void RequireWorkChain(const MQEntry& e);

// Profile with cutter compensation (types 0 and 1).
void GcodeOff();
// Drilling cycles: standard (3), dwell (4), peck (5), rapid peck (6).
void GcodeDS();
void GcodeDD();
void GcodeDP();
void GcodeDR();
// Point to point with pause (7).
void GcodePP();
// Contour (2): every chain of Cgrp along its planned trajectory, in depth
// passes with ramps and holding tabs. Recomputes Cgrp's chains first.
// Returns what the user should know of the written cut (tabs moved onto
// their chains or left out), or "".
std::string GcodeCL();
// Contour of WorkChain in depth passes (the cut of each index position).
void GcodeCon();
// Indexed rotary contour (9): GcodeCon at every index position of the A axis.
void GcodeCon4();
// Rotary wrap (8) for the rotary setups: A on X ("0", "1"), A on Y ("2",
// "3"), horizontal C head ("5", depth on X).
void Gcode4thAonX();
void Gcode4thAonY();
void Gcode4thAonZ();

// The reason an indexed rotary entry's positions cannot be written, or "":
// the count must be a whole number from 1 to kMaxIndexPositions.
constexpr int kMaxIndexPositions = 3600;
std::string IndexPositionsProblem(const MQEntry& e);

// A position as written: each coordinate rounded to 4 decimals.
struct WrittenPos {
    double x = 0;
    double y = 0;
    bool operator==(const WrittenPos&) const = default;
};
WrittenPos Rounded(const Point3& p);

// The pass levels of a depth-pass cut from the material top ztop down to
// -|depth| in steps of |step|: the first pass at ztop - |step| (or the full
// depth when that is higher), the last the first level that rounds, at 4
// decimals, to -|depth|. Throws MorvError when the passes would never reach
// the full depth (a step of 0) or would number more than kMaxPasses.
constexpr int kMaxPasses = 10000;
std::vector<double> PassLevels(double ztop, double depth, double step);

}  // namespace morv
