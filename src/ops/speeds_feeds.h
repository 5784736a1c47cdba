#pragma once
// Spindle speed, feed and plunge feed for a tool, a workpiece material and
// the machine's limits.
//
// CalcSpeedsFeeds is the calculation itself, a pure function. SpeedsFeeds
// runs it for a tool panel: it reads the tool from the library (or tool 0
// from the settings), the material and the limits from the settings, keeps
// the results as the panel's calculated values and fills the panel's boxes
// that do not hold a user value.
#include <string>

#include "platform/settings_store.h"

namespace morv {

class ToolLibrary;

// The cutting data of one tool.
struct CutTool {
    double diameter = 0;  // in the tool's unit
    int teeth = 0;
    bool metric = false;  // the tool's unit is millimetres
    int material = 0;     // 0 HSS, 1 carbide
    int coating = 0;      // 0 uncoated, 1 coated
    double loadMin = 0;   // chip-load limits, tool unit per tooth
    double loadMax = 0;
    double plungePct = 50;  // plunge feed in percent of the feed
};

struct SpeedsFeedsInput {
    CutTool tool;
    bool programMetric = false;
    double surfaceSpeed = 0;  // of the material for uncoated HSS: m/min (metric program) or ft/min (inch)
    double speedFactor = 1;   // for the tool's material and coating
    double maxRPM = 0;
    double maxFeed = 0;       // program unit per minute
    // The boxes that hold a user value, and the user's speed and feed.
    bool speedUser = false, feedUser = false, plungeUser = false;
    double userSpeed = 0, userFeed = 0;
    // The results of the previous calculation (kept where both the speed
    // and the feed are the user's, and for a user plunge feed).
    double lastRPM = 0, lastFeed = 0, lastPlunge = 0;
};

struct SpeedsFeedsResult {
    bool calculated = false;  // false: no result, see message
    std::string message;      // why there is no result; empty for a tool without diameter
    double rpm = 0;           // whole revolutions per minute
    double feed = 0;          // program unit per minute, one decimal
    double plunge = 0;        // program unit per minute, one decimal
    double unitFactor = 1;    // the tool's unit in program units
};

// The calculation: chip load from the diameter within the tool's limits,
// spindle speed from the surface speed capped at maxRPM, feed = teeth x speed
// x chip load capped at maxFeed, plunge = plungePct % of the feed. A speed or
// feed the user typed is kept and the other derived from it. A tool without
// diameter, without teeth or without chip load, a material without surface
// speed and a machine without limits give no result.
SpeedsFeedsResult CalcSpeedsFeeds(const SpeedsFeedsInput& in);

// The surface speed and speed factor of the material chosen on the
// "Constraint" page (Constraint/Material) for a tool material and coating.
// The custom material (8) takes CustomUPM with the factor 1. Fails when a
// factor it needs is not a number.
struct MaterialSpeed {
    double surfaceSpeed = 0;
    double factor = 0;
};
MaterialSpeed MaterialSpeedFor(const ISettingsStore& settings, bool programMetric, int toolMaterial,
                               int coating);

// The controls of a tool panel that the calculation reads and writes.
struct ToolPanelState {
    std::string tool;         // the tool list's text: "0" or "number  description"
    std::string diameter;     // txtTdia
    std::string description;  // txtToolDesc
    std::string unit;         // caption of labToolunit and butToolUnit: "mm" or "in"
    std::string speed, feed, plunge;
    // Which boxes hold a user value (their "Calc" button shows).
    bool speedUser = false, feedUser = false, plungeUser = false;
    // This panel's last calculated spindle speed (whole revolutions per
    // minute), feed and plunge feed (program unit per minute, one decimal):
    // a typed number that differs from its box's is the user's. Each panel
    // keeps its own, so that what another panel calculated means nothing here.
    double calcRPM = 0, calcFeed = 0, calcPlunge = 0;
    // Set while a calculation or a reload writes this panel's boxes: the
    // writes do not start another calculation.
    bool busy = false;
};

// One calculation for a panel, its busy flag set while it runs. Tool 0
// or a library tool without diameter changes no value box. Fails (MorvError)
// when the tool is not in the library, when a setting or a user value it
// needs is not a number, or when the tool's data give no result; what it had
// written until then stays.
void SpeedsFeeds(ToolPanelState& panel, const ISettingsStore& settings, const ToolLibrary& lib);

}  // namespace morv
