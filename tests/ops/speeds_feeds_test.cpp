/*
 * Checks the spindle speed, feed and plunge worked out for a tool, at two levels. SpeedsFeeds
 * takes a panel state, reads the settings and the tool library, and writes its results back into
 * the panel as text and as calc values. CalcSpeedsFeeds does the arithmetic on plain numbers, so
 * its tests need neither store. The panel tests must put the unit, limits and tool in place before
 * the call. Values marked as typed by the user are kept, and failures show up as MorvError or as a
 * result with calculated false.
 */
#include "ops/speeds_feeds.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/numtext.h"

#include "core/globals.h"
#include "core/tracer.h"
#include "ops/ops_fixture.h"

using namespace morv;
using morv::test::OpsFixture;

namespace {

class SpeedsFeedsTest : public OpsFixture {
protected:
    void Metric(bool on) { settings.SaveSetting("Options", "Metric", on ? "True" : "False"); }
    // The limits are passed as text because that is how the settings hold them.
    void Limits(const char* rpm, const char* feed) {
        settings.SaveSetting("Constraint", "MaxRPM", rpm);
        settings.SaveSetting("Constraint", "MaxFeed", feed);
    }
    ToolPanelState Panel(const std::string& tool) {
        ToolPanelState p;
        p.tool = tool;
        // A unit the calculation never writes, so a test can tell an untouched panel from one that
        // was filled in.
        p.unit = "uu";
        return p;
    }
    // The first example: metric, 6 mm HSS, 2 teeth, 92 m/min, 1000 RPM, 250 mm/min.
    void MetricExample() {
        Metric(true);
        Limits("1000", "250");
        lib.Add(Tool(1, ttEndmill, "6mm"));
    }
    // The second example: inch, 0.25 in coated carbide, 4 teeth, 300 ft/min x 2.
    void InchExample() {
        Metric(false);
        Limits("24000", "10");
        ToolRecord r = Tool(2, ttEndmill, "quarter");
        r.Diameter = 0.25;
        r.ismetric = 0;
        r.Teeth = 4;
        r.ToolMat = 1;
        r.Toolcoat = 1;
        r.ToothLoadMin = 0.001;
        r.ToothLoadMax = 0.01;
        lib.Add(r);
    }
};

// A sound metric input for tests that then spoil or change one thing. Its limits are far above the
// results, so nothing is capped until a test lowers them.
SpeedsFeedsInput PureInput() {
    SpeedsFeedsInput in;
    // Filled by position: diameter 6, 2 teeth and metric come first, and the last three are the
    // lowest and highest cut per tooth and the plunge percentage. Reordering the struct's members
    // would change what these numbers mean.
    in.tool = {6, 2, true, 0, 0, 0.025, 0.25, 50};
    in.programMetric = true;
    in.surfaceSpeed = 92;
    in.maxRPM = 100000;
    in.maxFeed = 100000;
    return in;
}

}  // namespace

TEST_F(SpeedsFeedsTest, MetricExampleGives1000And50And25) {
    MetricExample();
    ToolPanelState p = Panel("1  6mm");
    SpeedsFeeds(p, settings, lib);
    // 92 m/min on 6 mm asks for about 4881 RPM, which the limit cuts to 1000. The feed follows the
    // capped speed: 2 teeth x 1000 x 0.025 mm = 50, and half of that is the plunge.
    EXPECT_EQ(p.speed, "1000");
    EXPECT_EQ(p.feed, "50");
    EXPECT_EQ(p.plunge, "25");
    EXPECT_EQ(p.diameter, "6");
    EXPECT_EQ(p.description, "6mm");
    EXPECT_EQ(p.unit, "mm");
    EXPECT_EQ(p.calcRPM, 1000);
    EXPECT_EQ(p.calcFeed, 50);
    EXPECT_EQ(p.calcPlunge, 25);
    EXPECT_FALSE(p.busy);
}

TEST_F(SpeedsFeedsTest, InchExampleGives9167And10And5) {
    InchExample();
    ToolPanelState p = Panel("2  quarter");
    p.description = "my own text";
    SpeedsFeeds(p, settings, lib);
    // 300 x 2 x 12 / (pi x 0.25) = 9167 RPM, below the limit. The feed would be 4 x 9167 x 0.0025,
    // about 92, so it is capped at 10; the plunge is half the capped feed, and the speed is not
    // lowered to match.
    EXPECT_EQ(p.speed, "9167");
    EXPECT_EQ(p.feed, "10");
    EXPECT_EQ(p.plunge, "5");
    EXPECT_EQ(p.diameter, "0.25");
    EXPECT_EQ(p.description, "my own text") << "a description already typed stays";
    EXPECT_EQ(p.unit, "in");
}

TEST_F(SpeedsFeedsTest, UserValuesAreKeptAndTheOthersDerivedFromThem) {
    InchExample();
    // Raises the feed limit of 10 from the example, which would otherwise hide the feeds of 50 and
    // 20 expected below.
    Limits("24000", "1000");
    // Speed typed by the user: the feed follows it (4 x 5000 x 0.0025 = 50).
    ToolPanelState p = Panel("2  quarter");
    p.speed = "5000";
    p.speedUser = true;
    SpeedsFeeds(p, settings, lib);
    EXPECT_EQ(p.speed, "5000");
    EXPECT_EQ(p.feed, "50");
    EXPECT_EQ(p.plunge, "25");
    EXPECT_EQ(p.calcRPM, 9167) << "the calculated speed is kept though not shown";

    // Feed typed: the speed follows it (20 / 0.0025 / 4 = 2000).
    p = Panel("2  quarter");
    p.feed = "20";
    p.feedUser = true;
    SpeedsFeeds(p, settings, lib);
    EXPECT_EQ(p.speed, "2000");
    EXPECT_EQ(p.feed, "20");
    EXPECT_EQ(p.plunge, "10");

    // Both typed: only the plunge is recalculated, from the last feed.
    p.calcRPM = 111;
    // Differs from the 20 shown in the feed box on purpose: a plunge of 15 is half of 30, while
    // the shown feed would have given 10.
    p.calcFeed = 30;
    p.speed = "7";
    p.speedUser = true;
    SpeedsFeeds(p, settings, lib);
    EXPECT_EQ(p.calcRPM, 111);
    EXPECT_EQ(p.plunge, "15");
    EXPECT_EQ(p.speed, "7");
}

TEST_F(SpeedsFeedsTest, ToolZeroReadsItsPropertiesAndNeedsADiameter) {
    Metric(true);
    Limits("100000", "100000");
    ToolPanelState p = Panel("0");
    // A missing diameter is not an error for tool 0: the call returns quietly and leaves the panel
    // as it was.
    SpeedsFeeds(p, settings, lib);
    EXPECT_EQ(p.unit, "uu") << "no diameter: nothing written";
    EXPECT_EQ(p.speed, "");

    // Tool 0 defaults: inch, HSS, 2 teeth, .001 to .01 in, plunge 50.
    // Diameter 0.5 in = 12.7 mm; 92 m/min -> 2305.8 RPM; chip load
    // 12.7 x 0.01 x 0.33 = 0.04191 mm -> feed 193.3 mm/min.
    p.diameter = "0,5";
    SpeedsFeeds(p, settings, lib);
    // The placeholder unit gives way to the one stored for tool 0, although the program is metric.
    // The speed and feed still come out in the program's units.
    EXPECT_EQ(p.unit, "in");
    EXPECT_EQ(p.speed, "2306");
    EXPECT_EQ(p.feed, "193.3");
    settings.SaveSetting("Tool", "T0plunge", "0");
    SpeedsFeeds(p, settings, lib);
    EXPECT_EQ(p.plunge, "0") << "tool 0's plunge of 0 stays 0";
}

TEST_F(SpeedsFeedsTest, ErrorsAreReportedAndLeaveTheBusyFlagClear) {
    MetricExample();
    ToolPanelState missing = Panel("42  gone");
    EXPECT_THROW(SpeedsFeeds(missing, settings, lib), MorvError);
    EXPECT_FALSE(missing.busy);
    // Called again because EXPECT_THROW swallows the exception, and the message can only be read
    // in a catch.
    try {
        SpeedsFeeds(missing, settings, lib);
    } catch (const MorvError& e) {
        EXPECT_EQ(e.Description(), "Tool 42 is not in the tool table");
    }
    // Two tools of one number: which one is meant cannot be known, and
    // neither diameter is taken.
    ToolRecord drill = Tool(7, ttDrill, "3mm drill");
    drill.Diameter = 3;
    lib.Add(Tool(7, ttEndmill, "6mm endmill"));
    lib.Add(drill);
    ToolPanelState shared = Panel("7  6mm endmill");
    try {
        SpeedsFeeds(shared, settings, lib);
        // Without this, a call that wrongly accepted the tool would pass unnoticed, since the
        // catch would never run.
        ADD_FAILURE() << "tool 7 taken";
    } catch (const MorvError& e) {
        EXPECT_EQ(e.Description(), "More than one tool of the tool table is numbered 7: change the numbers in the "
                                   "Tool Table");
    }
    EXPECT_EQ(shared.diameter, "");

    settings.SaveSetting("Constraint", "MaxRPM", "fast");
    ToolPanelState p = Panel("1  6mm");
    EXPECT_THROW(SpeedsFeeds(p, settings, lib), MorvError);
    EXPECT_EQ(p.speed, "");
    EXPECT_FALSE(p.busy);

    // Restores readable limits, so the next failure can only come from the typed feed "lots".
    Limits("1000", "250");
    p.feedUser = true;
    p.feed = "lots";
    EXPECT_THROW(SpeedsFeeds(p, settings, lib), MorvError);

    // A library that was never opened must throw as well, not act like one without the tool.
    ToolLibrary closed;
    ToolPanelState q = Panel("1  6mm");
    EXPECT_THROW(SpeedsFeeds(q, settings, closed), MorvError);
}

TEST_F(SpeedsFeedsTest, LibraryToolWithPlungeZeroPlungesAtHalfTheFeed) {
    MetricExample();
    ToolRecord r = Tool(3, ttEndmill, "p0");
    r.PlungePct = 0;
    lib.Add(r);
    ToolPanelState p = Panel("3  p0");
    SpeedsFeeds(p, settings, lib);
    // In a library tool a plunge of 0 stands for the default half: 50 x 0.5 = 25. Tool 0 differs,
    // as its stored 0 is taken literally.
    EXPECT_EQ(p.plunge, "25");
}

TEST_F(SpeedsFeedsTest, CustomMaterialUsesItsOwnSpeedWithFactorOne) {
    settings.SaveSetting("Constraint", "Material", "8");
    settings.SaveSetting("Constraint", "CustomUPM", "150");
    // The tool arguments are those of a coated carbide tool, which would normally raise the speed;
    // the custom speed is used as entered, so the factor stays 1.
    MaterialSpeed ms = MaterialSpeedFor(settings, true, 1, 1);
    EXPECT_EQ(ms.surfaceSpeed, 150);
    EXPECT_EQ(ms.factor, 1);
    settings.SaveSetting("Constraint", "Material", "3");
    ms = MaterialSpeedFor(settings, false, 1, 0);
    EXPECT_EQ(ms.surfaceSpeed, 80);
    EXPECT_EQ(ms.factor, 2.6);
    ms = MaterialSpeedFor(settings, true, 0, 1);
    EXPECT_EQ(ms.surfaceSpeed, 25);
    EXPECT_EQ(ms.factor, 1.3);
    // A tool material without a factor gives 0 instead of throwing. CalcSpeedsFeeds then refuses a
    // factor of 0 with a message of its own.
    EXPECT_EQ(MaterialSpeedFor(settings, true, 2, 0).factor, 0);
    settings.SaveSetting("Material", "FactC3", "abc");
    EXPECT_THROW(MaterialSpeedFor(settings, true, 1, 0), MorvError);
}

TEST(CalcSpeedsFeeds, UnitFactorsAndCaps) {
    SpeedsFeedsInput in = PureInput();
    // A millimetre tool in an inch program.
    in.programMetric = false;
    in.surfaceSpeed = 300;
    auto r = CalcSpeedsFeeds(in);
    EXPECT_DOUBLE_EQ(r.unitFactor, 0.039370079);
    // Surface speed in feet is turned into inches by 12 and divided by the circumference in
    // inches: 3600 / 0.7421 is about 4851 RPM. The expected feed below uses this speed before
    // rounding and comes to 9.5.
    EXPECT_EQ(r.rpm, RoundHalfEven(300 * 12 / (0.039370079 * 6 * 3.14159265358979)));
    // chip load: 6 mm x 0.01 x 0.33 = 0.0198 mm, raised to 0.025 mm.
    EXPECT_EQ(r.feed, RoundHalfEven(2 * std::fabs(300 * 12 / (0.039370079 * 6 * 3.14159265358979)) * 0.025 *
                                        0.039370079, 1));
    // An inch tool in a metric program.
    in = PureInput();
    in.tool.metric = false;
    in.tool.diameter = 0.25;
    EXPECT_DOUBLE_EQ(CalcSpeedsFeeds(in).unitFactor, 25.4);

    // A value exactly at the limit stays.
    in = PureInput();
    // The speed is cut to 1000, and 2 x 1000 x 0.025 then lands exactly on the feed limit of 50.
    in.maxRPM = 1000;
    in.maxFeed = 50;
    r = CalcSpeedsFeeds(in);
    EXPECT_EQ(r.rpm, 1000);
    EXPECT_EQ(r.feed, 50);
    // Crossed chip-load limits: the largest wins.
    in.tool.loadMin = 0.5;
    in.tool.loadMax = 0.01;
    in.maxFeed = 1e9;
    // The maximum has the last word: 2 x 1000 x 0.01 = 20. Had the minimum of 0.5 won, the feed
    // would be 1000, which the raised limit would let through.
    EXPECT_EQ(CalcSpeedsFeeds(in).feed, 20);
}

TEST(CalcSpeedsFeeds, DataThatCannotGiveASpeedGiveNoResult) {
    struct Case {
        void (*change)(SpeedsFeedsInput&);
        const char* message;
    } cases[] = {
        {[](SpeedsFeedsInput& i) { i.tool.diameter = 0; }, ""},
        {[](SpeedsFeedsInput& i) { i.tool.diameter = -6; }, ""},
        {[](SpeedsFeedsInput& i) { i.tool.teeth = 0; }, "The tool has no teeth: give it 1 or more"},
        {[](SpeedsFeedsInput& i) { i.tool.loadMax = 0; }, "The tool's cut per tooth must be greater than zero"},
        {[](SpeedsFeedsInput& i) { i.speedFactor = 0; }, "The material has no surface speed for this tool"},
        {[](SpeedsFeedsInput& i) { i.maxRPM = 0; }, "Max Spindle and Max Feed must be greater than zero"},
        {[](SpeedsFeedsInput& i) { i.tool.metric = false; i.tool.loadMin = i.tool.loadMax = 1e308; },
         "The tool's data give no usable speed"},
    };
    // A diameter of zero or less gives no result and no message, matching the quiet return for
    // tool 0. The last case overflows: an inch tool in a metric program is scaled by 25.4, which
    // takes 1e308 beyond the range of a double.
    for (const auto& c : cases) {
        SpeedsFeedsInput in = PureInput();
        in.feedUser = true;  // the branch that divides by teeth and chip load
        in.userFeed = 100;
        // Applied last, so each case spoils one aspect of an input that is otherwise complete.
        c.change(in);
        auto r = CalcSpeedsFeeds(in);
        EXPECT_FALSE(r.calculated) << c.message;
        EXPECT_EQ(r.message, c.message);
    }
}

// Tool 0 is calculated in the unit its panel shows (a reloaded entry keeps
// its own), its stored cuts per tooth converted: one tool gives one speed
// and feed whichever unit it is described in.
TEST_F(SpeedsFeedsTest, ToolZeroCutsTheSameInEitherUnit) {
    Metric(false);
    Limits("100000", "1000");
    settings.SaveSetting("Tool", "T0unit", "0");  // cuts per tooth .001 to .01 in
    ToolPanelState mm = Panel("0");
    mm.unit = "mm";
    // The same width as the 0.25 in below. Its chip load is raised to the stored minimum of 0.001
    // in, or 0.0254 mm; reading the stored numbers as millimetres would cap it at 0.01 mm and give
    // a slower feed.
    mm.diameter = "6.35";
    SpeedsFeeds(mm, settings, lib);
    EXPECT_EQ(mm.unit, "mm");
    ToolPanelState in = Panel("0");
    in.unit = "in";
    in.diameter = "0.25";
    SpeedsFeeds(in, settings, lib);
    EXPECT_EQ(in.unit, "in");
    // Guards the comparisons that follow, which two empty panels would also satisfy.
    EXPECT_NE(in.feed, "");
    EXPECT_EQ(mm.speed, in.speed);
    EXPECT_EQ(mm.feed, in.feed);
    EXPECT_EQ(mm.plunge, in.plunge);
}
