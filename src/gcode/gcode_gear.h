#pragma once
// Gear cutting (type 12): the blank turns on the rotary axis and every tooth
// space is cut along the blank's length, pass after pass, to full depth.
#include <string>
#include <vector>

#include "core/records.h"

namespace morv {

// Pass types of a gear entry (multistrat).
enum GearPassType : int { gpEqualDepth = 0, gpConstVolume = 1, gpConstVolumeModified = 2 };

// The depth reached after each pass, for a full depth d and n passes (n is
// rounded half to even; a fractional n leaves the full depth uncut, which is
// why the writer takes whole counts only). "Equal Depth" steps d / n;
// "Const. Volume" reaches sqrt(k) * d / sqrt(n) after pass k; the modified
// form takes 0.75 of its first pass. Empty when d or n is not above 0.
std::vector<double> GearPassDepths(int passType, double d, double n);

// Limits of a gear entry: more would make a program no machine is meant to run.
constexpr int kMaxGearTeeth = 3600;
constexpr int kMaxGearPasses = 1000;

// The reason a gear entry cannot be cut, or "": teeth a whole number from 3,
// passes a whole number from 1, a depth above 0 and no deeper than the
// cutter's diameter (the cutter would not meet the blank as a chord), a
// cutter diameter, a length of cut and a feed above 0, a retract of 0 or more.
// unitScale turns the cutter diameter into program units.
std::string GearEntryProblem(const MQEntry& e, double unitScale = 1);

// The lines shown once a generation has written a gear entry for a rotary
// table in the "C" position (Options/4thsetup "5").
std::string GearCPositionWarning();

// The gear entry's block is written by EntryWriter::WriteGearCut.

}  // namespace morv
