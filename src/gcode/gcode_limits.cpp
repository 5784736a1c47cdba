/*
 * Judges whether a queue entry's numbers can go to a machine: a bad value or height comes back as
 * a text for the user, the first one found, while an arc of bad shape is thrown as an error. The
 * heights are compared with the safe height in the program's state and the transit plane in its
 * settings. Size tests run first, so the safe height and the top are known to be finite when they
 * are compared. The entry and the chain are only read.
 */
#include "gcode/gcode_limits.h"

#include <cmath>

#include "core/numtext.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "gcode/gcode_blocks.h"
#include "gcode/gcode_format.h"

namespace morv {

namespace {

// The bound itself still passes; NaN fails the comparison, so it is reported as out of range
// without a test of its own.
bool Within(double v, double bound) { return std::fabs(v) <= bound; }

std::string Beyond(const char* what, double v, double bound, const char* unit = "") {
    return Cat(what, " (", NumText(v), ") lies beyond the ", NumText(bound), unit, " a machine can carry out");
}

std::string PointText(const Point3& p) { return Cat("(", NumText(p.x), ", ", NumText(p.y), ")"); }

}  // namespace

std::string EntryRangeProblem(const MQEntry& e, const GcodeProgram& program) {
    const double safeZ = program.State().SafeZ;
    struct Value {
        const char* name;
        double v;
    };
    const Value lengths[] = {{"The top of the work", e.ztop},         {"The depth", e.depth},
                             {"The step", e.step},                    {"The retract height", e.retract},
                             {"The dwell time", e.time},              {"The stock to leave", e.stockleave},
                             {"The lead-in segment", e.liloseg},      {"The tool diameter", e.tooldia},
                             {"The precision approach distance", e.PAdist}};
    for (const Value& l : lengths)
        if (!Within(l.v, kMaxCoordinate)) return Beyond(l.name, l.v, kMaxCoordinate);
    for (const Value& f : {Value{"The feed rate", e.feed}, Value{"The plunge rate", e.Plunge},
                           Value{"The precision approach feed", e.PAfeed}}) {
        if (!Within(f.v, kMaxFeed)) return Beyond(f.name, f.v, kMaxFeed, " per minute");
    }
    if (!(e.speed >= 0 && e.speed <= kMaxSpindleSpeed))
        return Cat("The spindle speed (", NumText(e.speed), ") must be between 0 and ", NumText(kMaxSpindleSpeed));
    // Tested before the early returns below, so the entry types that leave there are held to it
    // too.
    if (!Within(safeZ, kMaxCoordinate)) return Beyond("The safe height (Constraint SafeZ)", safeZ, kMaxCoordinate);
    // Point to point moves at the height the machine is at; every other
    // entry rapids at the safe height over the work.
    if (e.selop == opPosPause) return "";
    // A gear entry's top is its number of teeth; it moves on no Z.
    if (e.selop == opGearCut) return "";
    // Heights as the program writes them: a safe height a hair above the
    // top is written at the top, and the tool rapids across the work there.
    const auto written = [](double z) { return RoundHalfEven(z, 4); };
    // With a top of 0.5, a safe height of 0.50004 is refused, as both round to 0.5000; 0.5001
    // passes.
    if (!(written(safeZ) > written(e.ztop)))
        return Cat("The safe height (Constraint SafeZ, ", NumText(safeZ), ") must be above the top of the work (",
                   NumText(e.ztop), ")");
    const ISettingsStore& settings = program.Settings();
    const double tp = ConstraintSetting(settings, "TPlane", program.State().Metric);
    const bool absolute = SettingNumber(settings, "Constraint", "TPprog", 1) != 1;
    // A plane at or above the safe height needs no test, since the safe height has just been shown
    // to be above the top.
    if (tp > 0 && tp < safeZ && absolute && !(written(tp) > written(e.ztop)))
        return Cat("The transit plane (Constraint TPlane, ", NumText(tp), ") must be above the top of the work (",
                   NumText(e.ztop), ")");
    return "";
}

void CheckArcs(const ElementList& chain, bool everyElement) {
    for (const ChainElement& el : chain) {
        if (el.isline || (!everyElement && (el.skip || !el.cut))) continue;
        const double r1 = std::hypot(el.p1.x - el.center.x, el.p1.y - el.center.y);
        const double r2 = std::hypot(el.p2.x - el.center.x, el.p2.y - el.center.y);
        // About a centre at (0, 0), ends at (1, 0) and (0, 1.0004) differ by 0.0004 and pass,
        // while (1, 0) and (0, 1.0006) fail. The negated form also stops NaN coordinates.
        if (!(std::fabs(r1 - r2) <= kArcRadiusTolerance)) {
            Fail(err::InvalidArgument, Cat("The arc from ", PointText(el.p1), " to ", PointText(el.p2), " about ",
                                           PointText(el.center), " does not keep its radius: its ends lie ",
                                           NumText(r1), " and ", NumText(r2), " from its centre"));
        }
    }
}

}  // namespace morv
