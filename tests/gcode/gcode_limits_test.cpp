// Values no machine can carry out are refused before anything is written,
// naming the setting or the entry; what a machine can do is written.
#include <gtest/gtest.h>

#include <functional>

#include "core/shared_state.h"
#include "gcode/gcode_limits.h"
#include "gcode_fixture.h"

using namespace morv;
using namespace morv::test;

namespace {

class GcodeLimits : public GcodeTest {
protected:
    // A profile of the unit square at slot 0, one pass.
    MQEntry& Profile() {
        MQEntry& e = Entry(2, opOffsetOut, 0);
        e.depth = 0.1;
        e.step = 0.1;
        return e;
    }
    std::string Refusal() {
        GcodeResult r = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
        EXPECT_EQ(r.program.empty(), !r.ok);
        return r.ok ? std::string("(written)") : r.message;
    }
};

TEST_F(GcodeLimits, RefusesValuesNoMachineCanCarryOut) {
    struct Row {
        const char* what;
        std::function<void()> setup;
        const char* message;
    };
    const Row rows[] = {
        {"safe height below the cut", [&] { settings.SaveSetting("Constraint", "SafeZ", "-5"); },
         "Queue entry 2 (Offset Out): The safe height (Constraint SafeZ, -5) must be above the top of the work (0)"},
        {"safe height at the surface", [&] { settings.SaveSetting("Constraint", "SafeZ", "0"); },
         "Queue entry 2 (Offset Out): The safe height (Constraint SafeZ, 0) must be above the top of the work (0)"},
        {"safe height at the raised top", [&] { Profile().ztop = 1; },
         "Queue entry 2 (Offset Out): The safe height (Constraint SafeZ, 1) must be above the top of the work (1)"},
        // Compared as written: four decimals put these at the top.
        {"safe height a hair above the surface", [&] { settings.SaveSetting("Constraint", "SafeZ", "0.00004"); },
         "Queue entry 2 (Offset Out): The safe height (Constraint SafeZ, .00004) must be above the top of the work "
         "(0)"},
        {"safe height a hair above the raised top",
         [&] {
             settings.SaveSetting("Constraint", "SafeZ", "1.00004");
             Profile().ztop = 1;
         },
         "Queue entry 2 (Offset Out): The safe height (Constraint SafeZ, 1.00004) must be above the top of the work "
         "(1)"},
        {"absolute transit plane a hair above the top",
         [&] {
             settings.SaveSetting("Constraint", "TPprog", "0");
             settings.SaveSetting("Constraint", "TPlane", "0.50004");
             Profile().ztop = 0.5;
         },
         "Queue entry 2 (Offset Out): The transit plane (Constraint TPlane, .50004) must be above the top of the "
         "work (.5)"},
        {"huge safe height", [&] { settings.SaveSetting("Constraint", "SafeZ", "1e308"); },
         "Queue entry 2 (Offset Out): The safe height (Constraint SafeZ) (1E+308) lies beyond the 1000000 a "
         "machine can carry out"},
        {"absolute transit plane in the work",
         [&] {
             settings.SaveSetting("Constraint", "TPprog", "0");
             Profile().ztop = 0.5;
         },
         "Queue entry 2 (Offset Out): The transit plane (Constraint TPlane, .1) must be above the top of the work "
         "(.5)"},
        {"huge feed", [&] { Profile().feed = 1e300; },
         "Queue entry 2 (Offset Out): The feed rate (1E+300) lies beyond the 10000000 per minute a machine can "
         "carry out"},
        {"huge speed", [&] { Profile().speed = 1e300; },
         "Queue entry 2 (Offset Out): The spindle speed (1E+300) must be between 0 and 1000000"},
        {"negative speed", [&] { Profile().speed = -100; },
         "Queue entry 2 (Offset Out): Spindle speed must be greater than zero"},
        {"huge depth",
         [&] {
             MQEntry& e = Profile();
             e.depth = e.step = 2e6;
         },
         "Queue entry 2 (Offset Out): The depth (2000000) lies beyond the 1000000 a machine can carry out"},
        {"far shape",
         [&] {
             ShapeSlots[0].grp = {Chain({Line(0, 0, 2e6, 0), Line(2e6, 0, 0, 0)}, true)};
         },
         "Queue entry 2 (Offset Out): The program would hold a coordinate of 2000000, beyond the 1000000 a "
         "machine can carry out"},
        {"arc start far out",
         [&] {
             ShapeSlots[0].grp = {Chain({Arc(1e308, 0, 1, 0, 0, 0, 180), Line(1, 0, 1e308, 0)}, true)};
         },
         "Queue entry 2 (Offset Out): The arc from (1E+308, 0) to (1, 0) about (0, 0) does not keep its radius: "
         "its ends lie 1E+308 and 1 from its centre"},
        {"arc off its centre",
         [&] {
             ShapeSlots[0].grp = {Chain({Arc(0, 0, 2, 0, 0.5, 0, 180), Line(2, 0, 0, 0)}, true)};
         },
         "Queue entry 2 (Offset Out): The arc from (0, 0) to (2, 0) about (.5, 0) does not keep its radius: its "
         "ends lie .5 and 1.5 from its centre"},
    };
    for (const Row& r : rows) {
        ResetSharedState();
        SetUp();
        Profile();
        r.setup();
        EXPECT_EQ(Refusal(), r.message) << r.what;
    }
}

TEST_F(GcodeLimits, WritesWhatAMachineCanDo) {
    // A relative transit plane stays above the pass before; the largest
    // values that are still allowed.
    settings.SaveSetting("Constraint", "TPprog", "1");
    ShapeSlots[0].grp = {
        Chain({Line(0, 0, 1, 0), Line(1, 0, 1, 1), Arc(1, 1, 0, 1, 0.5, 1, -180), Line(0, 1, 0, 0)}, true)};
    MQEntry& e = Profile();
    e.ztop = 0.5;
    e.speed = 1e6;
    e.feed = 1e7;
    EXPECT_EQ(Refusal(), "(written)");
    // An arc within the tolerance of its sweep and radius (a contour: the
    // profile's fit check asks the offset engine, which may not offset it).
    ResetSharedState();
    SetUp();
    ShapeSlots[0].grp = {
        Chain({Line(0, 0, 1, 0), Line(1, 0, 1, 1), Arc(1, 1, 0, 1, 0.5, 1.0002, -180), Line(0, 1, 0, 0)}, true)};
    Contour(2, 0, 1).tooldia = 0.25;
    EXPECT_EQ(Refusal(), "(written)");
    // A relative transit plane a hair above the material is written on it:
    // no rapid goes there, the plunge feeds down from the safe height.
    ResetSharedState();
    SetUp();
    settings.SaveSetting("Constraint", "TPprog", "1");
    settings.SaveSetting("Constraint", "TPlane", "0.00004");
    Profile().depth = 0.2;
    const GcodeResult hair = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
    ASSERT_TRUE(hair.ok) << hair.message;
    EXPECT_EQ(hair.program.find("G00 Z.0000"), std::string::npos) << hair.program;
    EXPECT_EQ(hair.program.find("G00 Z-.1000"), std::string::npos) << hair.program;
    EXPECT_NE(hair.program.find("G01 Z-.2000"), std::string::npos) << hair.program;
    // Point to point has no safe-height rapid of its own.
    ResetSharedState();
    SetUp();
    settings.SaveSetting("Constraint", "SafeZ", "0");
    Entry(0, opPosPause, 1);
    EXPECT_EQ(Refusal(), "(written)");
}

}  // namespace
