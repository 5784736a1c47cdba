/*
 * Works out spindle speed, feed and plunge feed for a tool panel. SpeedsFeeds gathers the input
 * from the panel, the settings and the tool library, asks MaterialSpeedFor for the surface speed
 * and its factor, and hands it all to CalcSpeedsFeeds, which touches no outside state. The rounded
 * results go back into the panel, where they also serve as the previous values of the next run.
 * Data that give no result come back from the calculation as a message, which SpeedsFeeds turns
 * into a failure.
 */
#include "ops/speeds_feeds.h"

#include <algorithm>
#include <cmath>

#include "core/globals.h"
#include "core/math_functions.h"
#include "core/numtext.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "ops/materials.h"
#include "ops/tool_input.h"
#include "ops/tool_library.h"

namespace morv {

namespace {

constexpr double kMmToIn = 0.039370079;
constexpr double kInToMm = 25.4;

// NaN passes through, since the comparison is then false, and is left for the isfinite test in
// CalcSpeedsFeeds. Infinity is cut to the limit.
double Cap(double v, double limit) { return v > limit ? limit : v; }

// A setting the calculation cannot do without.
double RequiredNumber(const ISettingsStore& s, const char* section, const std::string& key) {
    std::string text = s.GetSetting(section, key);
    auto v = ParseNumber(text);
    if (!v) Fail(err::TypeMismatch, "The setting " + key + " of section " + section + " (\"" + text + "\") is not a number");
    return *v;
}

double BoxNumber(const std::string& text, const char* what) {
    auto v = ParseNumber(text);
    if (!v) Fail(err::TypeMismatch, std::string("The ") + what + " \"" + text + "\" is not a number");
    return *v;
}

// Clears the panel's busy flag whatever ends the calculation.
struct BusyGuard {
    ToolPanelState& panel;
    explicit BusyGuard(ToolPanelState& p) : panel(p) { panel.busy = true; }
    ~BusyGuard() { panel.busy = false; }
    // A copy would clear the flag at its own end, while the calculation still runs.
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;
};

}  // namespace

SpeedsFeedsResult CalcSpeedsFeeds(const SpeedsFeedsInput& in) {
    SpeedsFeedsResult r;
    const CutTool& t = in.tool;
    double u = 1;
    // All that follows is in program units: a 10 mm tool in an inch program gets u = 0.03937 and
    // counts as 0.3937 in.
    if (t.metric && !in.programMetric) u = kMmToIn;
    if (!t.metric && in.programMetric) u = kInToMm;
    r.unitFactor = u;
    // Written as a negation so that NaN is turned away too. The message stays empty, which
    // SpeedsFeeds takes as nothing to show.
    if (!(t.diameter > 0)) return r;

    // The chip load starts at 1 % of the diameter, about a third of that for material 0: 10 mm
    // gives 0.1 mm or 0.033 mm. The tool's limits come afterwards, so they also bound the reduced
    // value.
    double c = u * t.diameter * 0.01;
    if (t.material == 0) c *= 0.33;
    if (u * t.loadMin > c) c = u * t.loadMin;
    if (u * t.loadMax < c) c = u * t.loadMax;  // crossed limits: the largest wins
    double v = in.surfaceSpeed * in.speedFactor;

    if (t.teeth < 1) r.message = "The tool has no teeth: give it 1 or more";
    else if (!(c > 0)) r.message = "The tool's cut per tooth must be greater than zero";
    else if (!(v > 0)) r.message = "The material has no surface speed for this tool";
    else if (!(in.maxRPM > 0) || !(in.maxFeed > 0))
        r.message = "Max Spindle and Max Feed must be greater than zero";
    if (!r.message.empty()) return r;

    // Turns metres or feet per minute into millimetres or inches, the unit of the circumference.
    // With v = 100 m/min and 10 mm the speed is 100000 / 31.416 = 3183.1 rpm.
    double k = in.programMetric ? 1000 : 12;
    double rpm = in.lastRPM, feed = in.lastFeed;
    if (!in.feedUser) {
        rpm = Cap(std::fabs(v * k / (u * t.diameter * kPi)), in.maxRPM);
        // Takes the speed before rounding: 3183.1 rpm x 2 teeth x 0.1 mm = 636.6 mm/min. A typed
        // speed replaces it here, while rpm keeps the calculated one.
        feed = Cap((in.speedUser ? in.userSpeed : rpm) * t.teeth * c, in.maxFeed);
    } else if (!in.speedUser) {
        // The typed feed sets the speed: 600 mm/min over 0.1 mm and 2 teeth is 3000 rpm. With
        // maxRPM at 2000 the next line brings the calculated feed down to 400.
        rpm = Cap(in.userFeed / c / t.teeth, in.maxRPM);
        feed = Cap(t.teeth * rpm * c, in.maxFeed);
    }
    double plunge = in.plungeUser ? in.lastPlunge : t.plungePct / 100 * feed;
    if (!std::isfinite(rpm) || !std::isfinite(feed) || !std::isfinite(plunge)) {
        r.message = "The tool's data give no usable speed";
        return r;
    }

    r.calculated = true;
    r.rpm = RoundHalfEven(rpm, 0);
    r.feed = RoundHalfEven(feed, 1);
    r.plunge = RoundHalfEven(plunge, 1);
    return r;
}

MaterialSpeed MaterialSpeedFor(const ISettingsStore& s, bool programMetric, int toolMaterial, int coating) {
    MORV_TRACE("MaterialSpeedFor");
    std::string m = s.GetSetting("Constraint", "Material");
    MaterialSpeed out;
    if (ParseNumber(m) == kCustomMaterial) {
        out.surfaceSpeed = Val(s.GetSetting("Constraint", "CustomUPM", "10"), false);
        out.factor = 1;
        return out;
    }
    out.surfaceSpeed = Val(s.GetSetting("Material", (programMetric ? "MMat" : "IMat") + m), false);
    const char* factorKey = nullptr;
    // A pair that matches no case keeps the factor 0, so v becomes 0 and CalcSpeedsFeeds gives no
    // result.
    if (toolMaterial == 0 && coating == 0) out.factor = 1;
    else if (toolMaterial == 0 && coating == 1) factorKey = "FactHC";
    else if (toolMaterial == 1 && coating == 0) factorKey = "FactC";
    else if (toolMaterial == 1 && coating == 1) factorKey = "FactCC";
    if (factorKey) out.factor = RequiredNumber(s, "Material", factorKey + m);
    return out;
}

void SpeedsFeeds(ToolPanelState& panel, const ISettingsStore& s, const ToolLibrary& lib) {
    MORV_TRACE("SpeedsFeeds");
    BusyGuard busy(panel);
    SpeedsFeedsInput in;
    in.programMetric = SettingFlag(s, "Options", "Metric");
    bool skip = true;
    int toolNr = ToolNumberOfItem(panel.tool);
    if (toolNr != 0) {
        auto rec = lib.FindByNumber(toolNr);
        if (!rec) Fail(err::InvalidArgument, "Tool " + std::to_string(toolNr) + " is not in the tool table");
        // Which of two tools of one number is meant cannot be known.
        if (lib.FindOtherByNumber(toolNr, rec->id)) {
            Fail(err::InvalidArgument, "More than one tool of the tool table is numbered " + std::to_string(toolNr) +
                                           ": change the numbers in the Tool Table");
        }
        in.tool.diameter = rec->Diameter;
        in.tool.teeth = ToInt16(rec->Teeth);
        in.tool.metric = rec->IsMetric();
        in.tool.material = rec->ToolMat;
        in.tool.coating = rec->Toolcoat;
        in.tool.loadMin = rec->ToothLoadMin;
        in.tool.loadMax = rec->ToothLoadMax;
        in.tool.plungePct = rec->PlungePct == 0 ? 50 : ToInt16(rec->PlungePct);
        panel.diameter = BoxNumberText(rec->Diameter);
        if (panel.description.empty()) panel.description = rec->Description;
        skip = !(rec->Diameter > 0);
        panel.unit = in.tool.metric ? "mm" : "in";
    } else if (ParseNumber(panel.diameter).value_or(Val(panel.diameter, false)) != 0) {
        skip = false;
        in.tool.diameter = BoxNumber(panel.diameter, "tool diameter");
        in.tool.teeth = ToInt16(RequiredNumber(s, "Tool", "T0teeth"));
        // Tool 0's unit is the panel's: the unit shown is the unit used. It
        // comes from the setting when the tool is chosen or its window
        // closes, and from the entry when one is loaded again.
        const bool storedMetric = SettingFlag(s, "Tool", "T0unit");
        if (panel.unit != "mm" && panel.unit != "in") panel.unit = storedMetric ? "mm" : "in";
        in.tool.metric = panel.unit == "mm";
        in.tool.material = ToInt16(RequiredNumber(s, "Tool", "T0mat"));
        in.tool.coating = ToInt16(RequiredNumber(s, "Tool", "T0coat"));
        // The stored cut per tooth is in the stored unit.
        const double loadScale = in.tool.metric == storedMetric ? 1 : (in.tool.metric ? kInToMm : kMmToIn);
        in.tool.loadMin = RequiredNumber(s, "Tool", "T0TLmin") * loadScale;
        in.tool.loadMax = RequiredNumber(s, "Tool", "T0TLmax") * loadScale;
        in.tool.plungePct = ToInt16(RequiredNumber(s, "Tool", "T0plunge"));
    }

    // The material and the limits are read even when nothing follows.
    MaterialSpeed ms = MaterialSpeedFor(s, in.programMetric, in.tool.material, in.tool.coating);
    in.surfaceSpeed = ms.surfaceSpeed;
    in.speedFactor = ms.factor;
    in.maxRPM = RequiredNumber(s, "Constraint", "MaxRPM");
    in.maxFeed = RequiredNumber(s, "Constraint", "MaxFeed");
    if (skip) return;

    in.speedUser = panel.speedUser;
    in.feedUser = panel.feedUser;
    in.plungeUser = panel.plungeUser;
    // A typed speed or feed is parsed only when the other one is calculated. With both typed,
    // CalcSpeedsFeeds carries the last values on and needs neither text.
    if (in.speedUser && !in.feedUser) in.userSpeed = BoxNumber(panel.speed, "spindle speed");
    if (in.feedUser && !in.speedUser) in.userFeed = BoxNumber(panel.feed, "feed");
    in.lastRPM = panel.calcRPM;
    in.lastFeed = panel.calcFeed;
    in.lastPlunge = panel.calcPlunge;

    SpeedsFeedsResult r = CalcSpeedsFeeds(in);
    if (!r.calculated) {
        if (r.message.empty()) return;  // no diameter: nothing to show
        Fail(err::InvalidArgument, r.message);
    }
    // Kept even for a box that holds a user value; just the text of that box is left alone.
    panel.calcRPM = r.rpm;
    panel.calcFeed = r.feed;
    panel.calcPlunge = r.plunge;
    if (!panel.speedUser) panel.speed = BoxNumberText(r.rpm);
    if (!panel.feedUser) panel.feed = BoxNumberText(r.feed);
    if (!panel.plungeUser) panel.plunge = BoxNumberText(r.plunge);
}

}  // namespace morv
