// Gear cutting: every tooth space of the blank on the rotary A axis cut
// along the blank's length in passes to full depth.
#include "gcode/gcode_gear.h"

#include <cmath>
#include <string>

#include "core/numtext.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "gcode/gcode_blocks.h"
#include "gcode/gcode_format.h"
#include "gcode/gcode_writers.h"
#include "platform/settings_store.h"
#include "toolpath/value_rules.h"

namespace morv {

namespace {

// The axes of a rotary setup: the depth axis, the axis along the blank, the
// sign of the cut along the blank and the sign of the depth for "Conv." and
// "Climb".
struct GearAxes {
    const char* setup;
    const char* depth;
    const char* length;
    double lengthSign;
    double depthConv;
    double depthClimb;
};
// Rows with the same two axes differ in the direction of the cut, and their depth signs swap with
// it: reversing the travel alone would turn a conventional cut into a climb cut.
constexpr GearAxes kGearAxes[] = {
    {"0", "Y", "X", -1, -1, 1},
    {"1", "Y", "X", 1, 1, -1},
    {"2", "X", "Y", -1, 1, -1},
    {"3", "X", "Y", 1, -1, 1},
};

bool Whole(double v) { return std::isfinite(v) && v == std::floor(v); }

}  // namespace

// For d = 6 and n = 4, equal depth gives 1.5, 3, 4.5, 6 and constant volume 3, 4.243, 5.196, 6;
// the modified form changes only the first pass, to 2.25.
std::vector<double> GearPassDepths(int passType, double d, double n) {
    std::vector<double> out;
    if (!(d > 0) || !(n > 0) || !std::isfinite(d) || !std::isfinite(n)) return out;
    const bool equal = passType != gpConstVolume && passType != gpConstVolumeModified;
    const double s = d / n;
    const double b = d / std::sqrt(n);
    // Without the n > 1 test a single modified pass would stop at 0.75 of the depth.
    double D = equal ? s : (passType == gpConstVolumeModified && n > 1 ? 0.75 * b : b);
    out.push_back(D);
    const double last = RoundHalfEven(n);
    for (int i = 2; i <= last; ++i) {
        // Once i reaches n the depth is set to d itself, so rounding in the sums or roots cannot
        // leave the last pass off the full depth.
        if (n > i) D = equal ? D + s : std::sqrt(static_cast<double>(i)) * b;
        else D = d;
        out.push_back(D);
    }
    return out;
}

// Gear entries reuse general fields: ztop holds the teeth, step the passes, scaleratio1 the length
// of cut and scaleratio2 the retract. The negated comparisons refuse NaN as well.
std::string GearEntryProblem(const MQEntry& e, double unitScale) {
    if (!(Whole(e.ztop) && e.ztop >= 3 && e.ztop <= kMaxGearTeeth))
        return Cat("The number of teeth (", NumText(e.ztop), ") must be a whole number from 3 to ",
                   std::to_string(kMaxGearTeeth));
    if (!(Whole(e.step) && e.step >= 1 && e.step <= kMaxGearPasses))
        return Cat("The number of passes (", NumText(e.step), ") must be a whole number from 1 to ",
                   std::to_string(kMaxGearPasses));
    const double dia = unitScale * e.tooldia;
    if (std::string problem = ToolDiameterProblem(dia); !problem.empty()) return problem;
    if (!(e.depth > 0)) return "Enter a depth of cut > 0 ";
    if (e.depth > dia)
        return Cat("The depth of cut (", NumText(e.depth), ") must not be deeper than the cutter's diameter (",
                   NumText(dia), ")");
    if (!(e.scaleratio1 > 0) || !std::isfinite(e.scaleratio1)) return "Enter a length of cut > 0 ";
    if (!(e.scaleratio2 >= 0) || !std::isfinite(e.scaleratio2)) return "The retract may not be less than 0";
    return FeedRateProblem(e.feed);
}

std::string GearCPositionWarning() {
    return "Warning, rotary table is defined in the 'C' position which is not valid \r\n"
           "for gear cutting. We will assume the table is in the 'A+' position and \r\n"
           "generate the g-code for this setup";
}

std::string EntryWriter::WriteGearCut() {
    MORV_TRACE("GcodeGC");
    const MQEntry& e = entry_;
    // Passing this check guarantees at least one pass, so depths.front() below has an element.
    const std::string problem = GearEntryProblem(e, unitScale_);
    if (!problem.empty()) Fail(err::InvalidArgument, problem);
    const ISettingsStore& settings = program_.Settings();
    const std::string setup = settings.GetSetting("Options", "4thsetup");
    std::string warning;
    const GearAxes* axes = nullptr;
    for (const GearAxes& a : kGearAxes) {
        if (setup == a.setup) axes = &a;
    }
    // Setup "5" has no row of its own and borrows that of "0"; the warning goes back to the
    // caller, not into the program.
    if (setup == "5") {
        warning = GearCPositionWarning();
        axes = &kGearAxes[0];
    }
    if (!axes) {
        Fail(err::InvalidArgument,
             Cat("The rotary setup \"", setup == "4" ? "C Vh" : CommentSafe(setup),
                 "\" has no axes for gear cutting: choose another rotary setup in the settings"));
    }
    const std::string depthAxis = axes->depth;
    const std::string lengthAxis = axes->length;
    const double L = axes->lengthSign;
    const double D = e.milltype == 1 ? axes->depthClimb : axes->depthConv;
    const double r = unitScale_ * e.tooldia / 2;
    const double end = L * e.scaleratio1;
    // Opposite in sign to the depth: in setup "0" with "Conv.", a depth of 0.25 and a retract of
    // 0.1 give Y-.2500 for the cut and Y.1000 for the clearance.
    const double retract = -D * e.scaleratio2;
    // Half the cutter's chord at depth d plus the retract, on the side of zero away from the cut.
    // With r = 5, d = 2 and a retract of 1 the half chord is 4, so the start lies 5 from zero. The
    // max keeps a rounding error from putting a negative number under the root.
    auto start = [&](double d) {
        const double h = std::sqrt(std::max(0.0, r * r - (r - std::fabs(d)) * (r - std::fabs(d))));
        return -L * (h + e.scaleratio2);
    };
    std::vector<double> depths = GearPassDepths(e.multistrat, e.depth, e.step);
    for (double& d : depths) d *= D;

    WriteToolLines();
    program_.Line(" ");
    program_.Line(Cat("G00 ", depthAxis, CoordText(retract), " ", lengthAxis, CoordText(start(depths.front()))));
    if (SettingNumber(settings, "Options", "HomeStart", 1) == 1) program_.Line("G00 A0.0");
    WriteEntryUserBlock();

    const int teeth = static_cast<int>(e.ztop);
    const double angleStep = 360.0 / e.ztop;
    const std::string feed = ShortText(e.feed);
    for (double d : depths) {
        // A pass goes round the whole blank before the next one deepens it: 24 teeth turn the axis
        // from 0 to 345 in steps of 15, then the next pass begins at 0 again.
        double angle = 0;
        const std::string back = Cat("G00 ", lengthAxis, CoordText(start(d)));
        for (int tooth = 0; tooth < teeth; ++tooth) {
            // The order matters: the blank turns while the cutter stands at the retract position,
            // and the cutter leaves the tooth space before it runs back.
            program_.Line(Cat("G00 A", CoordText(angle)));
            program_.Line(Cat("G01 ", depthAxis, CoordText(d), " F", feed));
            program_.Line(Cat("G01 ", lengthAxis, CoordText(end), " F", feed));
            program_.Line(Cat("G00 ", depthAxis, CoordText(retract)));
            program_.Line(back);
            angle += angleStep;
        }
    }

    program_.Line(" ");
    program_.Line("M05  (stop spindle)");
    program_.Line("M09  (all coolant off)");
    return warning;
}

}  // namespace morv
