#pragma once
// The units written beside the boxes of the operation windows, so that a
// number is read in the unit it is used in: depths, steps, heights and
// distances in the program's unit (Options/Metric), feeds in that unit per
// minute, a tool's diameter and cut per tooth in the tool's own unit.
#include <string>

#include "platform/settings_store.h"

namespace morv {

struct ProgramUnits {
    std::string length;  // "in" or "mm"
    std::string feed;    // "in/min" or "mm/min"
};
ProgramUnits ProgramUnitsOf(bool metric);
ProgramUnits ProgramUnitsOf(const ISettingsStore& settings);

// The unit of a box of the operation panel by its caption ("Full Depth",
// "Dwell Time", "Start Angle", ...); "" for counts and ratios.
std::string InputUnit(const std::string& caption, const ProgramUnits& units);

}  // namespace morv
