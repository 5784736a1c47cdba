// Thread milling: at every thread location the cutter goes down beside the
// thread, moves out (or in) to the helix and cuts it over the thread's depth
// at the pitch, then leaves the way it came and rises to the safe height.
#include "gcode/gcode_thread.h"

#include <cmath>
#include <string>

#include "core/math_functions.h"
#include "core/numtext.h"
#include "core/tracer.h"
#include "gcode/gcode_blocks.h"
#include "gcode/gcode_format.h"
#include "gcode/gcode_writers.h"
#include "toolpath/value_rules.h"

namespace morv {

namespace {

[[noreturn]] void Refuse(const std::string& why) { Fail(err::InvalidArgument, why); }

bool Positive(double v) { return std::isfinite(v) && v > 0; }

// A half turn less than this fraction is not written as an arc of its own.
constexpr double kLeastArcFraction = 1e-6;
// The smallest helix radius written (program units).
constexpr double kLeastThreadRadius = 0.001;

}  // namespace

std::vector<Point3> ThreadLocations(const MQEntry& e, const SlotTable& slots) {
    std::vector<Point3> out;
    if (e.multistrat != 1) {
        out.push_back({e.scaleratio1, e.scaleratio2, 0});
        return out;
    }
    if (e.pshape < 0 || e.pshape >= kUserSlotCount) return out;
    for (const GroupChain& c : slots[static_cast<std::size_t>(e.pshape)].grp) {
        if (c.elements.size() != 1) continue;
        const ChainElement& el = c.elements.front();
        if (el.skip || el.p1.x != el.p2.x || el.p1.y != el.p2.y) continue;
        if (el.isline) out.push_back({el.p1.x, el.p1.y, 0});
        else if (std::fabs(el.sweep) == 360) out.push_back({el.center.x, el.center.y, 0});
    }
    return out;
}

ThreadPlan PlanThread(const MQEntry& e, const SlotTable& slots, bool metricProgram, double toolScale) {
    if (e.multistrat == 1 && (e.pshape < 0 || e.pshape >= kUserSlotCount))
        Refuse(Cat("The shape number of a shape based thread (", std::to_string(e.pshape), ") must be 0 to 9"));
    ThreadPlan plan;
    plan.locations = ThreadLocations(e, slots);
    if (plan.locations.empty())
        Refuse(Cat("Shape slot ", std::to_string(e.pshape), " holds no point or full circle to mill a thread at"));
    for (const Point3& p : plan.locations) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) Refuse("The thread's position is not a finite number");
    }
    const bool metricThread = e.ThreadType == tuMetric;
    if (!Positive(e.time)) Refuse(metricThread ? "The pitch must be greater than 0" : "The TPI must be greater than 0");
    if (!Positive(e.depth)) Refuse("The depth of the thread must be greater than 0");
    if (std::string problem = FeedRateProblem(e.feed); !problem.empty()) Refuse(problem);
    const double tool = toolScale * e.tooldia;
    if (std::string problem = ToolDiameterProblem(tool); !problem.empty()) Refuse(problem);
    // Table values are in the thread's units.
    const double scale = metricThread == metricProgram ? 1 : (metricThread ? 1 / 25.4 : 25.4);
    plan.pitch = (metricThread ? e.time : 1 / e.time) * scale;
    const double major = e.ThreadMajDia * scale;
    const double minor = e.ThreadMinDia * scale;
    if (!Positive(major)) Refuse("The major diameter must be greater than 0");
    if (!Positive(minor) || minor > major)
        Refuse("The minor diameter must be greater than 0 and not above the major diameter");
    const bool external = e.CLoffside == tsExternal;
    const bool climb = e.milltype == 1;
    if (external) {
        plan.radius = (minor + tool) / 2;
        plan.approach = major / 2 + tool;
    } else {
        if (tool >= minor)
            Refuse(Cat("The cutter (diameter ", NumText(RoundHalfEven(tool, 4)),
                       ") does not fit into the hole of the thread (minor diameter ", NumText(RoundHalfEven(minor, 4)),
                       ")"));
        plan.radius = (major - tool) / 2;
        plan.approach = 0;
    }
    if (plan.radius < kLeastThreadRadius)
        Refuse("The helix of the thread would be too small: check the diameters and the cutter");
    // A spindle turning clockwise climbs an inside wall counter-clockwise and
    // an outside one clockwise. A right-hand helix falls while it turns
    // clockwise (seen from above); a left-hand one rises.
    plan.clockwise = external ? climb : !climb;
    plan.downward = plan.clockwise == (e.CLpocketdir != thLeft);
    plan.depth = e.depth;
    if (!(plan.depth / plan.pitch <= kMaxThreadTurns))
        Refuse(Cat("The thread would take more than ", NumText(kMaxThreadTurns), " turns: check depth and pitch"));
    return plan;
}

std::string ThreadEntryProblem(const MQEntry& e, const SlotTable& slots, bool metricProgram, double toolScale) {
    try {
        PlanThread(e, slots, metricProgram, toolScale);
    } catch (const MorvError& err) {
        return err.Description();
    }
    return "";
}

void EntryWriter::WriteThreadMilling(const SlotTable& slots) {
    MORV_TRACE("GcodeTM");
    const MQEntry& e = entry_;
    const bool absIJ = program_.State().AbsIJ;
    const ThreadPlan plan = PlanThread(e, slots, program_.State().Metric, unitScale_);
    const bool gbrl = program_.Gbrl();
    const double top = 0;
    const double bottom = -plan.depth;
    const double zStart = plan.downward ? top : bottom;
    const double zEnd = plan.downward ? bottom : top;
    const double turnSign = plan.clockwise ? -1 : 1;   // of the angle
    const double halfTurns = 2 * plan.depth / plan.pitch;
    const double startAngle = -90;
    for (const Point3& c : plan.locations) {
        auto at = [&](double radius, double degrees) {
            const double a = DtR(degrees);
            return Point3{c.x + radius * std::cos(a), c.y + radius * std::sin(a), 0};
        };
        auto feedMove = [&](GcodeWords w) { program_.Line(w.F(e.feed, gbrl).Text()); };
        const Point3 above = at(plan.approach, startAngle);
        program_.Line(GcodeWords().W("G00").C('X', above.x).C('Y', above.y).Text());
        feedMove(GcodeWords().W("G01").C('Z', zStart));
        Point3 from = at(plan.radius, startAngle);
        feedMove(GcodeWords().W("G01").C('X', from.x).C('Y', from.y));
        // Whole half turns, then what is left of the last one.
        const double whole = std::floor(halfTurns + kLeastArcFraction);
        double reached = startAngle;
        auto arc = [&](double halfTurnsDone, double z) {
            const double angle = startAngle + turnSign * 180 * halfTurnsDone;
            const Point3 to = at(plan.radius, angle);
            // An arc whose ends are written alike would be a whole circle to
            // the controller: so short a piece goes straight down instead.
            if (Rounded(to) == Rounded(from)) {
                feedMove(GcodeWords().W("G01").C('Z', z));
                return;
            }
            const double i = absIJ ? c.x : c.x - from.x;
            const double j = absIJ ? c.y : c.y - from.y;
            feedMove(GcodeWords()
                         .W(plan.clockwise ? "G02" : "G03")
                         .C('X', to.x)
                         .C('Y', to.y)
                         .C('Z', z)
                         .C('I', i)
                         .C('J', j));
            from = to;
            reached = angle;
        };
        const double zPerHalf = (zEnd - zStart) / halfTurns;
        for (int k = 1; k <= static_cast<int>(whole); ++k) {
            const bool last = k == static_cast<int>(whole) && halfTurns - whole < kLeastArcFraction;
            arc(k, last ? zEnd : zStart + zPerHalf * k);
        }
        if (halfTurns - whole >= kLeastArcFraction) arc(halfTurns, zEnd);
        const Point3 out = at(plan.approach, reached);
        feedMove(GcodeWords().W("G01").C('X', out.x).C('Y', out.y));
        // The entry's foot rises after the last one.
        if (&c != &plan.locations.back()) program_.Line(program_.RetractLine());
    }
}

}  // namespace morv
