// The contour writer (type 2): its lines, the start position, passes over
// closed and open chains, ramps and tabs, and the entries it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "gcode/gcode_writers.h"
#include "gcode_fixture.h"

using namespace morv;
using namespace morv::test;

class CenterLine : public GcodeTest {
protected:
    // A contour entry on slot 0, feed 400, plunge 25.
    MQEntry& Con(double passes = 1) {
        MQEntry& e = Contour(0, 0, passes);
        e.feed = 400;
        e.Plunge = 25;
        return e;
    }

    // Runs the writer alone on the group and returns its lines.
    std::string Cut(const Group& group, bool atHome = false) {
        Begin().State().StartsAtHome = atHome;
        Group copy = group;
        Writer().WriteContour(copy);
        return Written();
    }

};

TEST_F(CenterLine, LinesAndWords) {
    Con();
    const Group path = {Chain({Line(10, 0.5, 20, 0.5), Line(20, 0.5, 20, 10), Line(20, 10, 6, 8),
                               Arc(6, 8, 8, 6, 0, 0, 16.2602)},
                              false)};
    EXPECT_EQ(Cut(path),
              "G00 X10.0000 Y.5000\r\nG00 Z.1000\r\nG01 Z-1.0000 F25.0\r\nG01 X20.0000 F400.0\r\n"
              "G01 Y10.0000 \r\nG01 X6.0000 Y8.0000 \r\nG02 X8.0000 Y6.0000 I-6.0000 J-8.0000 \r\n");
    settings.SaveSetting("Options", "Controller", "3");
    EXPECT_EQ(Cut(path),
              "G00 X10.0000 Y.5000\r\nG00 Z.1000\r\nF25.0 G01 Z-1.0000\r\nF400.0 G01 X20.0000 \r\n"
              "G01 Y10.0000 \r\nG01 X6.0000 Y8.0000 \r\nG02 X8.0000 Y6.0000 I-6.0000 J-8.0000\r\n");
    settings.SaveSetting("Options", "Controller", "1");
    settings.SaveSetting("Options", "AbsIJ", "True");
    EXPECT_NE(Cut(path).find("G02 X8.0000 Y6.0000 I.0000 J.0000 \r\n"), std::string::npos);
}

// Only a machine that the entry's start block has just sent home stands at
// X0 Y0; otherwise the first pass start always moves there.
TEST_F(CenterLine, StartPosition) {
    Con();
    const Group atOrigin = {Chain({Line(0, 0, 5, 0)}, false)};
    EXPECT_EQ(Cut(atOrigin, true), "G00 Z.1000\r\nG01 Z-1.0000 F25.0\r\nG01 X5.0000 F400.0\r\n");
    EXPECT_EQ(Cut(atOrigin, false),
              "G00 X.0000 Y.0000\r\nG00 Z.1000\r\nG01 Z-1.0000 F25.0\r\nG01 X5.0000 F400.0\r\n");
    // Through the driver: HomeStart 0 with HomeEnd 1 is no home move.
    settings.SaveSetting("Options", "HomeStart", "0");
    ShapeSlots[0].grp = atOrigin;
    EXPECT_NE(Generate().find("G00 Z1.0000\r\nG00 X.0000 Y.0000\r\nG00 Z.1000\r\n"), std::string::npos);
}

TEST_F(CenterLine, PassesOverClosedAndOpenChains) {
    Con(2);
    // A closed chain: the later pass only plunges, and the feed is set again.
    EXPECT_EQ(Cut({Chain({Line(0, 0, 4, 0), Line(4, 0, 0, 3), Line(0, 3, 0, 0)}, true)}, true),
              "G00 Z.1000\r\nG01 Z-1.0000 F25.0\r\nG01 X4.0000 F400.0\r\nG01 X.0000 Y3.0000 \r\nG01 Y.0000 \r\n"
              "G01 Z-2.0000 F25.0\r\nG01 X4.0000 F400.0\r\nG01 X.0000 Y3.0000 \r\nG01 Y.0000 \r\n");
    // An open chain: every pass retracts, moves, and rapids down to the
    // transit plane over the level above; a second chain starting where the
    // first ended does not move.
    EXPECT_EQ(Cut({Chain({Line(0, 0, 4, 0)}, false), Chain({Line(4, 0, 4, 1)}, false)}, true),
              "G00 Z.1000\r\nG01 Z-1.0000 F25.0\r\nG01 X4.0000 F400.0\r\n"
              "G00 Z1.0000\r\nG00 X.0000 Y.0000\r\nG00 Z-.9000\r\nG01 Z-2.0000 F25.0\r\nG01 X4.0000 F400.0\r\n"
              "G01 Z-1.0000 F25.0\r\nG01 Y1.0000 F400.0\r\n"
              "G00 Z1.0000\r\nG00 X4.0000 Y.0000\r\nG00 Z-.9000\r\nG01 Z-2.0000 F25.0\r\nG01 Y1.0000 F400.0\r\n");
    // Open with a ramp: down to the level above, ramp forward and back, then
    // down to the pass depth where it stands.
    MQEntry& e = Con(1);
    e.CLactiveramp = true;
    e.CLrampdist = 2;
    EXPECT_EQ(Cut({Chain({Line(0, 0, 4, 0)}, false)}, true),
              "G00 Z.1000\r\nG01 Z.0000 F25.0\r\nG01 X2.0000 Z-1.0000 F400.0\r\nG01 X.0000 \r\n"
              "G01 Z-1.0000 F25.0\r\nG01 X2.0000 F400.0\r\nG01 X4.0000 \r\n");
}

// Two tabs and a ramp on a closed rectangle, three passes of 1: the tab
// over X 50 rises 2 above the last pass with its top from 42 to 58, the
// ramp falls from the level above to each pass over 10, and the last pass
// cuts the ramp again at its depth.
TEST_F(CenterLine, GoldenTabsAndRamp) {
    for (const char* controller : {"0", "3"}) {
        settings.SaveSetting("Options", "Controller", controller);
        ShapeSlots[0].grp = {Rectangle()};
        RampAndTabs(Con(3), 2);
        const std::string text = Generate();
        ExpectGolden(std::string("centerline_tabs_ramp_") + controller + ".tap", text);
        if (std::string(controller) == "0") {
            EXPECT_NE(text.find("G01 Z-2.0000 F25.0\r\nG01 X10.0000 Z-3.0000 F400.0\r\nG01 X40.0000 \r\n"
                                "G01 X42.0000 Z-1.0000 \r\nG01 X58.0000 \r\nG01 X60.0000 Z-3.0000 \r\n"),
                      std::string::npos);
            EXPECT_NE(text.find("G01 Y.0000 \r\nG01 X10.0000 \r\nG00 Z1.0000\r\n"), std::string::npos);
        }
    }
    // The same entry with its own open copy of the rectangle: ramps forward
    // and back before every pass.
    settings.SaveSetting("Options", "Controller", "2");
    MQEntry& e = MQ[0];
    e.GeomSrc = true;
    e.grp = {Rectangle()};
    e.grp[0].elements.pop_back();
    ShapeSlots[0].grp = {Chain({Line(7, 7, 8, 8)}, false)};
    ExpectGolden("centerline_tabs_ramp_open.tap", Generate());
}

// The group is recomputed before it is planned: a chain stored without its
// lengths and with a stale closed flag is cut as the closed chain it is.
TEST_F(CenterLine, GroupIsRecomputed) {
    MQEntry& e = Con(1);
    e.CLactiveramp = true;
    e.CLrampdist = 2;
    e.GeomSrc = true;
    e.grp = {Chain({Line(0, 0, 4, 0), Line(4, 0, 4, 3), Line(4, 3, 0, 0.00005)}, false)};
    e.grp[0].chainlen = 1000;
    const std::string text = Generate();
    EXPECT_NE(text.find("G00 X0.0 Y0.0\r\nG00 Z.1000\r\nG01 Z.0000 F25.0\r\nG01 X2.0000 Z-1.0000 F400.0\r\n"
                        "G01 X4.0000 \r\nG01 Y3.0000 \r\nG01 X.0000 Y.0000 \r\nG01 X2.0000 \r\nG00 Z1.0000\r\n"),
              std::string::npos)
        << text;
}

// A tab's flat top is its length plus the tool's diameter, both in the
// program's unit whatever the tool's: a quarter-inch tool in a metric
// program leaves a top of 2 + 6.35 mm, a 6 mm tool in an inch program one of
// .5 + .2362 in.
TEST_F(CenterLine, TabsMeasureTheToolInTheProgramsUnit) {
    struct Case {
        bool metricProgram;
        double tool;
        double length, tabLen, tabHeight;
        const char* top;  // the lines at the tab's top
    };
    const Case cases[] = {
        {true, 0.25, 100, 2, 1, "G01 X45.8250 Z-2.0000 \r\nG01 X54.1750 \r\n"},
        {false, 6, 4, 0.5, 0.1, "G01 X1.6319 Z-.2000 \r\nG01 X2.3681 \r\n"},
    };
    for (const Case& c : cases) {
        settings.SaveSetting("Options", "Metric", c.metricProgram ? "True" : "False");
        settings.SaveSetting("Constraint", "SafeZ", c.metricProgram ? "20" : "1");
        ShapeSlots[0].grp = {Chain({Line(0, 0, c.length, 0)}, false)};
        ShapeSlots[0].grp[0].tabs = {c.length / 2};
        MQEntry& e = Con(1);
        e.tooldia = c.tool;
        e.tmetric = !c.metricProgram;
        e.CLstepsize = e.depth = 3 * c.tabHeight;
        e.CLactivetabs = true;
        e.CLtablen = c.tabLen;
        e.CLtabheight = c.tabHeight;
        const std::string text = Generate();
        EXPECT_NE(text.find(c.top), std::string::npos) << text;
    }
}

TEST_F(CenterLine, TabWarnings) {
    ShapeSlots[0].grp = {Chain({Line(0, 0, 100, 0)}, false), Chain({Line(0, 10, 100, 10)}, false),
                         Chain({Line(0, 20, 100, 20)}, false)};
    ShapeSlots[0].grp[0].tabs = {1, 50, 150};
    ShapeSlots[0].grp[1].tabs = {99};
    MQEntry& e = Con(2);
    e.CLactivetabs = true;
    e.CLtablen = 2;
    e.CLtabheight = 0.5;
    const GcodeResult r = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0],
              "Queue entry 0 (Contour): 2 holding tabs reached past the ends of their chains and were moved onto "
              "them; 1 holding tab lay off its chain or was wider than it and was left out; 1 chain has no holding "
              "tabs and is cut without them");
}

// A tab beside a cusp, nearer the other side than the tool's radius, is cut
// away by the pass along that side: the warning names it, also where that
// pass is the ramp down from the tab (a tab the radius from the fold). A
// tab with room beside it, and one at a plain corner, are not named.
TEST_F(CenterLine, ATabThatAnotherPassCutsAwayIsNamed) {
    // A hairpin: out along y = 0 and back along y = .1 (closer than the
    // radius of the tool of .25) or .6; and a tab 2 before a square corner.
    for (const double gap : {0.1, 0.6}) {
        ShapeSlots[0].grp = {Chain({Line(0, 0, 20, 0), Line(20, 0, 20, gap), Line(20, gap, 0, gap)}, false),
                             Chain({Line(0, 5, 20, 5), Line(20, 5, 20, 15)}, false)};
        ShapeSlots[0].grp[0].tabs = {10};
        ShapeSlots[0].grp[1].tabs = {18};
        MQEntry& e = Con(2);
        e.tooldia = 0.25;
        e.CLactivetabs = true;
        e.CLtablen = 1;
        e.CLtabheight = 0.5;
        const GcodeResult r = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
        ASSERT_TRUE(r.ok) << r.message;
        if (gap < 0.125) {
            ASSERT_EQ(r.warnings.size(), 1u);
            EXPECT_EQ(r.warnings[0], "Queue entry 0 (Contour): holding tab 1 of chain 1 (10 along it, at X10 Y0) is "
                                     "cut away by the pass .1 from it, nearer than the tool's radius");
        } else {
            EXPECT_EQ(r.warnings, std::vector<std::string>{});
        }
    }
    ShapeSlots[0].grp = {Chain({Line(0, 0, 20, 0), Line(20, 0, 20, 0.1), Line(20, 0.1, 0, 0.1)}, false)};
    ShapeSlots[0].grp[0].tabs = {19.875};
    MQEntry& e = Con(2);
    e.tooldia = 0.25;
    e.CLactivetabs = true;
    e.CLtablen = 0;
    e.CLtabheight = 0.5;
    const GcodeResult r = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.warnings, std::vector<std::string>{"Queue entry 0 (Contour): holding tab 1 of chain 1 (19.875 along "
                                                   "it, at X19.875 Y0) is cut away by the pass .1 from it, nearer "
                                                   "than the tool's radius"});
}

// Equal steps rounded to 4 decimals still end at the full depth itself, below
// a material top that is not 0.
TEST_F(CenterLine, LastPassEndsAtTheFullDepth) {
    for (const auto& [steps, size] : {std::pair{7.0, 0.1429}, {3.0, 0.3333}, {6.0, 0.1667}}) {
        MQEntry& e = Con(steps);
        e.CLstepsize = size;
        e.depth = 1;
        e.ztop = 0.5;
        const std::string text = Generate();
        EXPECT_NE(text.find("Z-.5000"), std::string::npos) << steps << text;
        EXPECT_EQ(text.find("Z-.5003"), std::string::npos) << steps;
        EXPECT_EQ(text.find("Z-.4999"), std::string::npos) << steps;
        EXPECT_EQ(text.find("Z-.5002"), std::string::npos) << steps;
    }
}

// A full depth of 0 with no steps (the step plan of a depth and a step of
// 0) is one pass at the material top, where a plasma, laser or water-jet
// cutter works, with or without its ramp.
TEST_F(CenterLine, AFullDepthOfZeroIsOnePassAtTheTop) {
    for (const bool ramp : {false, true}) {
        MQEntry& e = Con(0);
        e.depth = 0;
        e.CLstepsize = 0;
        e.ztop = 0.25;
        e.CLactiveramp = ramp;
        e.CLrampdist = 0.5;
        const std::string text = Generate();
        // One plunge, to the top, and no Z word below it.
        const std::size_t plunge = text.find("G01 Z.2500 F25.0\r\n");
        EXPECT_NE(plunge, std::string::npos) << text;
        EXPECT_EQ(text.find("G01 Z", plunge + 1), std::string::npos) << text;
        EXPECT_EQ(text.find("Z-"), std::string::npos) << text;
        EXPECT_EQ(text.find(" Z.0"), std::string::npos) << text;
    }
}

// Entries that cannot be cut as given are refused before anything is written.
TEST_F(CenterLine, Refusals) {
    const struct {
        const char* what;
        std::function<void()> setup;
        const char* message;
    } rows[] = {
        {"zero step", [&] { Con(3).CLstepsize = 0; }, "Step must not be zero"},
        {"half step count", [&] { Con(2.5); }, "The number of depth steps (2.5) must be a whole number of 0 or more"},
        {"negative step count", [&] { Con(-1); },
         "The number of depth steps (-1) must be a whole number of 0 or more"},
        {"absurd step count", [&] { Con(1e9); }, "The cut would take more than 10000 depth passes"},
        {"no plunge", [&] { Con().Plunge = 0; }, "Plunge rate must be greater than zero"},
        {"no feed", [&] { Con().feed = -1; }, "Feed rate must be greater than zero"},
        {"infinite ramp", [&] { Con().CLrampdist = HUGE_VAL; }, "The entry holds a value that is not a finite number"},
        // Plans that cut nothing, or stop short of the full depth or go past it.
        {"no depth, steps that go down", [&] { Con(1).depth = 0; },
         "The depth steps (1 of 1) reach 1 below the top, not the full depth of 0"},
        {"negative depth", [&] { Con(2).depth = -2; },
         "Enter a depth as a positive number representing depth below material top"},
        {"no steps", [&] { Con(0).depth = 2.5; }, "The depth steps (0 of 1) reach 0 below the top, not the full depth of 2.5"},
        {"steps short", [&] { Con(1).depth = 2.5; },
         "The depth steps (1 of 1) reach 1 below the top, not the full depth of 2.5"},
        {"steps past",
         [&] {
             MQEntry& e = Con(2);
             e.CLfinalstep = 0.5;
         },
         "The depth steps (2 of 1 and a final step of .5) reach 2.5 below the top, not the full depth of 2"},
        {"flat tabs",
         [&] {
             MQEntry& e = Con();
             e.CLactivetabs = true;
             e.CLtablen = 1;
         },
         "Tab height must be greater than zero"},
        {"negative tab top",
         [&] {
             MQEntry& e = Con();
             e.CLactivetabs = true;
             e.CLtablen = -8;
             e.CLtabheight = 0.5;
         },
         "The length of the tab top must not be negative"},
        {"empty own shape",
         [&] {
             MQEntry& e = Con();
             e.GeomSrc = true;
         },
         "The entry's own shape holds no chain to cut"},
        {"empty slot", [&] { Con().pshape = 5; }, "Shape slot 5 holds no chain to cut"},
        {"chain without elements",
         [&] {
             MQEntry& e = Con();
             e.GeomSrc = true;
             e.grp = {Chain({Line(0, 0, 1, 0)}, false), GroupChain{}};
         },
         "Chain 1 of the group has no elements"},
        {"arc off its radius", [&] { ShapeSlots[0].grp = {Chain({Arc(0, 0, 3, 0, 1, 0, 180)}, false)}; Con(); },
         "The arc from (0, 0) to (3, 0) about (1, 0) does not keep its radius: its ends lie 1 and 2 from its "
         "centre"},
    };
    for (const auto& r : rows) {
        ResetQueue(MQ);
        SetUp();
        r.setup();
        const GcodeResult res = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
        EXPECT_FALSE(res.ok) << r.what;
        EXPECT_EQ(res.message, std::string("Queue entry 0 (Contour): ") + r.message) << r.what;
        EXPECT_EQ(res.program, "") << r.what;
    }
}
