/*
 * Supplies the unit texts shown beside input boxes. The Options/Metric flag picks a pair of length
 * and feed labels, and InputUnit matches a caption to a kind that takes its text from that pair or
 * has a fixed one. Only labels are handled; no number is converted.
 */
#include "ops/units.h"

#include <array>
#include <utility>

#include "core/settings.h"

namespace morv {

ProgramUnits ProgramUnitsOf(bool metric) {
    if (metric) return {"mm", "mm/min"};
    return {"in", "in/min"};
}

ProgramUnits ProgramUnitsOf(const ISettingsStore& settings) {
    return ProgramUnitsOf(SettingFlag(settings, "Options", "Metric"));
}

std::string InputUnit(const std::string& caption, const ProgramUnits& u) {
    enum Kind { kLength, kFeed, kSeconds, kDegrees };
    // The size must equal the number of rows: a spare element would hold a null name, which the
    // comparison with caption cannot take.
    static const std::array<std::pair<const char*, Kind>, 17> kKinds{{
        {"Full Depth", kLength},   {"Z axis Step", kLength},      {"Z Mat Top", kLength},
        {"Retract", kLength},      {"Peck Step", kLength},        {"Kerf Dia.", kLength},
        {"Feed", kFeed},           {"Dwell Time", kSeconds},      {"Start Angle", kDegrees},
        {"Deg/occur", kDegrees},   {"Angle", kDegrees},           {"Distance", kLength},
        {"A-axis stock dia.", kLength}, {"Stock to leave", kLength}, {"Depth", kLength},
        {"Length of Cut", kLength}, {"Cutter Width", kLength},
    }};
    for (const auto& [name, kind] : kKinds) {
        if (caption != name) continue;
        switch (kind) {
        case kLength: return u.length;
        case kFeed: return u.feed;
        case kSeconds: return "s";
        case kDegrees: return "deg";
        }
    }
    return "";
}

}  // namespace morv
