#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/numtext.h"
#include "gcode/gcode_format.h"
#include "gcode/gcode_writers.h"
#include "failing_fit_offset.h"
#include "gcode_fixture.h"

using namespace morv;
using namespace morv::test;

class Profile : public GcodeTest {
protected:
    // Profile of the unit square, three passes of .25 down to -.75.
    MQEntry& Square(int op, int strategy, int milltype) {
        MQEntry& e = Entry(0, op, 0);
        e.depth = 0.75;
        e.step = 0.25;
        e.lilocompstrat = static_cast<int16_t>(strategy);
        e.milltype = static_cast<int16_t>(milltype);
        return e;
    }
    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t p = 0; (p = text.find(what, p)) != std::string::npos; p += what.size()) ++n;
        return n;
    }
};

TEST(PassLevels, StepsDownToTheFullDepth) {
    EXPECT_EQ(PassLevels(0, 2.5, 1), (std::vector<double>{-1, -2, -2.5}));
    EXPECT_EQ(PassLevels(0, -2.5, -1), (std::vector<double>{-1, -2, -2.5}));
    EXPECT_EQ(PassLevels(0, 3, 5), (std::vector<double>{-3}));
    EXPECT_EQ(PassLevels(5, 1, 5), (std::vector<double>{0, -1}));
    EXPECT_EQ(PassLevels(0, 0.3, 0.1).size(), 3u);
    // The last pass is at the full depth itself, never a hair above it.
    EXPECT_EQ(PassLevels(0, 1, 1.0 / 3).back(), -1);
    EXPECT_EQ(PassLevels(0, 1, 0.33333), (std::vector<double>{-0.33333, -0.66666, -1}));
    EXPECT_THROW(PassLevels(0, 1, 0), MorvError);
    EXPECT_THROW(PassLevels(0, 1e6, 1e-3), MorvError);
    // A full depth at the top is one pass there, whatever the step (a
    // cutter that works at the top); above the top it cuts nothing.
    EXPECT_EQ(PassLevels(0, 0, 0), (std::vector<double>{0}));
    EXPECT_EQ(PassLevels(0, 0, 0.1), (std::vector<double>{0}));
    EXPECT_EQ(PassLevels(-2, 2, 0), (std::vector<double>{-2}));
    EXPECT_EQ(PassLevels(0, 0.00004, 1), (std::vector<double>{-0.00004}));
    EXPECT_THROW(PassLevels(5, 0, 0), MorvError);  // step 0 never reaches the full depth below the top
    for (const auto& [top, depth] : {std::pair{-4.0, 3.0}, {-1.0, 0.5}, {-0.001, 0.0}}) {
        try {
            PassLevels(top, depth, 0);
            ADD_FAILURE() << top << " " << depth;
        } catch (const MorvError& err) {
            EXPECT_EQ(err.Description(), Cat("The full depth (", NumText(-depth), ") lies above the top of the work (",
                                             NumText(top), "): the entry would cut nothing"));
        }
    }
}

// A profile whose full depth lies at the material top, step 0 (as a
// plasma, laser or water-jet cutter works), is one pass there under every
// lead strategy.
TEST_F(Profile, AFullDepthAtTheTopIsOnePassThere) {
    for (int strategy = 0; strategy < 3; ++strategy) {
        for (const double top : {0.0, -0.25}) {
            MQEntry& e = Entry(0, opOffsetOut, 0);
            e.lilocompstrat = static_cast<int16_t>(strategy);
            e.ztop = top;
            e.depth = -top;
            e.step = 0;
            const std::string text = Generate();
            EXPECT_EQ(Count(text, "G01 Z"), 1) << strategy << top << text;
            EXPECT_EQ(Count(text, top == 0 ? "G01 Z.0000 F" : "G01 Z-.2500 F"), 1) << strategy << top << text;
            EXPECT_EQ(Count(text, "G42 P"), 1) << text;  // conventional: compensation on once
        }
    }
}

// On a cutter a profile entry stored with its feed as the depth and its
// kerf as the step (as entries once were) is refused with what to change,
// never cut in passes down to the feed.
TEST_F(Profile, ACutterNeverCutsAProfileInPasses) {
    settings.SaveSetting("Constraint", "EquipType", "1");
    MQEntry& e = Entry(0, opOffsetOut, 0);
    e.depth = 1000;
    e.step = 1.5;
    GcodeResult r = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
    EXPECT_FALSE(r.ok) << r.program;
    EXPECT_EQ(r.message,
              "Queue entry 0 (Offset Out): A plasma, laser, water-jet or oxy-fuel machine cuts a profile in one pass "
              "at the top of the work, but this entry goes down to -1000 from 0 in steps of 1.5: open it on the "
              "operation panel, enter its feed and kerf, and update it");
    // Stored as the panel stores it now: one pass at the top.
    e.depth = e.step = 0;
    r = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(Count(r.program, "G01 Z"), 1) << r.program;
}

// Outside and inside, each lead strategy, conventional (G42) and climb (G41).
TEST_F(Profile, GoldenPrograms) {
    struct Row {
        const char* file;
        int op;
        int strategy;
        int milltype;
        const char* comp;
    };
    const Row rows[] = {
        {"profile_out_s0_conv.tap", opOffsetOut, 0, 0, "G42 P.1250"},
        {"profile_out_s1_climb.tap", opOffsetOut, 1, 1, "G41 P.1250"},
        {"profile_out_s2_conv.tap", opOffsetOut, 2, 0, "G42 P.1250"},
        {"profile_in_s0_climb.tap", opOffsetIn, 0, 1, "G41 P.1250"},
        {"profile_in_s1_conv.tap", opOffsetIn, 1, 0, "G42 P.1250"},
        {"profile_in_s2_climb.tap", opOffsetIn, 2, 1, "G41 P.1250"},
    };
    for (const Row& r : rows) {
        Square(r.op, r.strategy, r.milltype);
        std::string text = Generate();
        ExpectGolden(r.file, text);
        const int passes = 3;
        const int compOn = r.strategy == 2 ? passes : 1;
        EXPECT_EQ(Count(text, r.comp), compOn) << r.file;
        EXPECT_EQ(Count(text, "G40  (cancel cutter radius comp)"), compOn + 1) << r.file;  // +1: header
    }
}

TEST_F(Profile, DepthPassesInMillimetres) {
    settings.SaveSetting("Options", "Metric", "True");
    settings.SaveSetting("Constraint", "SafeZ", "20");
    settings.SaveSetting("Constraint", "TPlane", "2");
    MQEntry& e = Square(opOffsetOut, 2, 1);
    e.depth = 2.5;
    e.step = 1;
    e.tmetric = false;  // a quarter-inch tool in a metric program
    e.feed = 500;
    e.Plunge = 150;
    e.stockleave = 0.1;
    std::string text = Generate();
    ExpectGolden("profile_depth_passes_mm.tap", text);
    EXPECT_EQ(Count(text, "G41 P3.2750"), 3);  // 25.4 * .25 / 2 + .1
    for (const char* z : {"G01 Z-1.0000 F150.0", "G01 Z-2.0000 F150.0", "G01 Z-2.5000 F150.0"})
        EXPECT_EQ(Count(text, z), 1) << z;
}

TEST_F(Profile, ArcsFollowTheCentreMode) {
    // A full clockwise circle of radius 1 about (2, 2), from (1, 2).
    ShapeSlots[2].grp = {Chain({Arc(1, 2, 1, 2, 2, 2, 360)}, true)};
    ShapeSlots[2].hand = 1;
    MQEntry& e = Entry(0, opOffsetOut, 2);
    e.depth = 0.1;
    e.step = 0.1;
    e.lilocompstrat = 1;
    e.milltype = 1;
    std::string rel = Generate();
    // Outside a clockwise circle with climb milling: clockwise, tool on the left.
    EXPECT_EQ(Count(rel, "G41 P.1250\r\n"), 1) << rel;
    EXPECT_EQ(Count(rel, "G02 X1.0000 Y2.0000 I1.0000 J.0000\r\n"), 1) << rel;
    settings.SaveSetting("Options", "AbsIJ", "True");
    std::string abs = Generate();
    EXPECT_EQ(Count(abs, "G02 X1.0000 Y2.0000 I2.0000 J2.0000\r\n"), 1) << abs;
}

TEST_F(Profile, FirstCutRapidsUnlessTheEntryStartedAtHome) {
    // A contour starting at the origin under strategy 2: after the home move
    // the tool is known to be there; without it the rapid must come.
    ElementList chain = {Line(0, 0, 1, 0), Line(1, 0, 0, 0)};
    settings.SaveSetting("Options", "HomeStart", "0");
    Square(opOffsetOut, 2, 0);
    Begin();
    ElementList work = chain;
    Writer().WriteCompensatedProfile(work, 0);
    EXPECT_EQ(Written().rfind("G00 X.0000 Y.0000\r\n", 0), 0u) << Written();
    Begin().State().StartsAtHome = true;
    work = chain;
    Writer().WriteCompensatedProfile(work, 0);
    EXPECT_EQ(Written().find("G00 X"), std::string::npos) << Written();
}

TEST_F(Profile, OnlyTheLeadRangeIsWrittenAndJumpsRapid) {
    ChainElement in = Line(-1, 0, 0, 0);
    in.leadkind = lkLeadIn;
    ChainElement out = Line(3, 0, 4, 0);
    out.leadkind = lkLeadOut;
    ElementList chain = {Line(-9, -9, -8, -8), in, Line(0, 0, 1, 0), Line(1, 0, 2, 0, false),
                         Line(2, 0, 2, 0, false), Line(2, 0, 3, 0), out, Line(7, 7, 8, 8)};
    MQEntry& e = Square(opOffsetOut, 2, 0);
    e.depth = 0.1;
    e.step = 0.1;
    Begin();
    Writer().WriteCompensatedProfile(chain, 0);
    EXPECT_EQ(Written(),
              "G00 X-1.0000 Y.0000\r\n"
              "G00 Z.1000\r\n"
              "G01 Z-.1000 F10.0\r\n"
              "G01 X.0000 Y.0000 F20.0\r\n"
              "G01 X1.0000 Y.0000\r\n"
              "G00 Z1.0000\r\n"
              "G00 X2.0000 Y.0000\r\n"
              "G00 Z.1000\r\n"
              "G01 Z-.1000 F10.0\r\n"
              "G01 X3.0000 Y.0000 F20.0\r\n"
              "G01 X4.0000 Y.0000\r\n");
}

// The heights of the rapids down to the transit plane (every "G00 Z" but
// the retracts to the safe height), in order.
std::vector<double> TransitHeights(const std::string& text, double safeZ) {
    std::vector<double> heights;
    for (std::size_t p = 0; (p = text.find("G00 Z", p)) != std::string::npos; p += 5) {
        const double z = std::stod(text.substr(p + 5));
        if (z != safeZ) heights.push_back(z);
    }
    return heights;
}

// A rapid never ends in the material still there: before a pass it comes
// down to the transit plane over the material top (first pass) or over the
// floor of the pass before, whatever the top, step and depth. Every writer
// that cuts in depth passes, with a material top above 0.
TEST_F(Profile, TransitRapidsStayAboveTheMaterialLeft) {
    settings.SaveSetting("Options", "Metric", "True");
    settings.SaveSetting("Constraint", "SafeZ", "20");
    settings.SaveSetting("Constraint", "TPlane", "2");
    settings.SaveSetting("Constraint", "TPprog", "1");
    settings.SaveSetting("Options", "4thsetup", "1");
    ShapeSlots[4].grp = {Chain({Line(0, 0, 10, 0)}, false)};  // open: every pass comes down anew
    ShapeSlots[4].active = true;
    struct Cut {
        double top, depth, step;
        std::vector<double> transits;
    };
    const Cut cuts[] = {
        {5, 1, 5, {7, 2}},          // passes at 0 and -1
        {5, 1, 10, {7}},            // one pass at -1
        {10, 0.5, 4, {12, 8, 4}},   // passes at 6, 2 and -.5
    };
    // The indexed contour cuts the same at each of its two positions.
    const auto twice = [](std::vector<double> v) {
        std::vector<double> w = v;
        w.insert(w.end(), v.begin(), v.end());
        return w;
    };
    for (int op : {opOffsetOut, op4thAxis, opCenterLineA, opContour}) {
        for (const Cut& c : cuts) {
            SCOPED_TRACE(std::to_string(op) + " top " + std::to_string(c.top) + " step " + std::to_string(c.step));
            MQEntry& e = Entry(0, op, op == opOffsetOut ? 0 : 4);
            e.tooldia = 0.5;
            e.tmetric = true;
            e.ztop = c.top;
            e.depth = c.depth;
            e.step = c.step;
            e.lilocompstrat = 2;  // every pass leaves and comes back
            e.scaleaxisunits = 360;
            e.scaleratio2 = 1;
            e.scalestockdia = 2;
            if (op == opContour) {
                // The same passes as steps below the top.
                const double full = c.top + c.depth;
                e.depth = full;
                e.CLstepsize = c.step;
                e.CLnsteps = std::floor(full / c.step);
                e.CLfinalstep = full - e.CLnsteps * c.step;
            }
            EXPECT_EQ(TransitHeights(Generate(), 20), op == opCenterLineA ? twice(c.transits) : c.transits);
        }
    }
}

TEST_F(Profile, RotaryWrapTurnsTheChainForTheSetup) {
    // The point (1, 2) with one degree per unit and ratio 1 keeps its size;
    // only the setup's turn or mirror moves it.
    ShapeSlots[4].grp = {Chain({Line(1, 2, 1, 2)}, false)};
    MQEntry& e = Entry(0, op4thAxis, 4);
    e.scaleaxisunits = 360;
    e.scaleratio2 = 1;
    struct Row {
        const char* setup;
        int milltype;
        int dir;
        double x, y;
    };
    const Row rows[] = {
        {"0", 0, 0, -2, -1}, {"0", 0, 1, -2, 1},  {"0", 1, 0, -1, 2},  {"0", 1, 1, -1, -2},
        {"1", 0, 0, 2, -1},  {"1", 0, 1, 2, 1},   {"1", 1, 0, 1, 2},   {"1", 1, 1, 1, -2},
        {"2", 0, 0, -1, -2}, {"2", 0, 1, 1, -2},  {"2", 1, 0, 2, -1},  {"2", 1, 1, -2, -1},
        {"3", 0, 0, -1, 2},  {"3", 0, 1, 1, 2},   {"3", 1, 0, 2, 1},   {"3", 1, 1, -2, 1},
        {"5", 0, 0, 1, 2},   {"5", 0, 1, -1, 2},  {"5", 1, 0, 2, -1},  {"5", 1, 1, -2, -1},
    };
    for (const Row& r : rows) {
        settings.SaveSetting("Options", "4thsetup", r.setup);
        settings.SaveSetting("Options", "4thdir", std::to_string(r.dir));
        e.milltype = static_cast<int16_t>(r.milltype);
        PrepareRotaryWrap(e, ShapeSlots, settings);
        ASSERT_FALSE(WorkChain.empty());
        const Point3& p = WorkChain.back().p2;
        EXPECT_NEAR(p.x, r.x, 1e-12) << r.setup << " " << r.milltype << " " << r.dir;
        EXPECT_NEAR(p.y, r.y, 1e-12) << r.setup << " " << r.milltype << " " << r.dir;
    }
    // Setup "4" has no wrap writer: the entry is refused, never left out.
    settings.SaveSetting("Options", "4thsetup", "4");
    e.depth = e.step = 0.1;
    GcodeResult res = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
    EXPECT_FALSE(res.ok);
    EXPECT_NE(res.message.find("\"C Vh\" has no rotary wrap writer"), std::string::npos) << res.message;
    settings.SaveSetting("Options", "4thsetup", "1");
    EXPECT_NE(Generate().find("G01 A-2.0000 X1.0000 F20.0"), std::string::npos);
}

// Each controller gets the compensation words it accepts: Mach and GBRL the
// radius in P; LinuxCNC its dynamic form with the diameter in D, written just
// before the entry move (behind the plunge); the standard form the tool
// number in D, the radius coming from the controller's tool table.
TEST_F(Profile, CompensationWordsPerController) {
    struct Row {
        int controller;
        const char* expected;  // the lines from the rapid to the first XY feed
    };
    const Row rows[] = {
        {0, "G00 X-.1875 Y-.3750\r\nG42 P.1250\r\nG00 Z.1000\r\nG01 Z-.2500 F10.0\r\nG01 X-.1875 Y-.1875 F20.0\r\n"},
        {1, "G00 X-.1875 Y-.3750\r\nG00 Z.1000\r\nG01 Z-.2500 F10.0\r\nG42.1 D.2500\r\nG01 X-.1875 Y-.1875 F20.0\r\n"},
        {2, "G00 X-.1875 Y-.3750\r\nG00 Z.1000\r\nG01 Z-.2500 F10.0\r\nG42 D3\r\nG01 X-.1875 Y-.1875 F20.0\r\n"},
        {3, "G00 X-.1875 Y-.3750\r\nG42 P.1250\r\nG00 Z.1000\r\nF10.0 G01 Z-.2500\r\nF20.0 G01 X-.1875 Y-.1875\r\n"},
    };
    for (const Row& r : rows) {
        settings.SaveSetting("Options", "Controller", std::to_string(r.controller));
        Square(opOffsetOut, 2, 0);
        const std::string text = Generate();
        EXPECT_NE(text.find(r.expected), std::string::npos) << r.controller << "\n" << text;
    }
    // LinuxCNC's diameter holds the stock to leave on both sides.
    settings.SaveSetting("Options", "Controller", "1");
    Square(opOffsetOut, 2, 0).stockleave = 0.01;
    EXPECT_NE(Generate().find("G42.1 D.2700\r\n"), std::string::npos);
    // A radius the four decimals cannot hold is rounded away from the part:
    // a 4 mm tool (.07874 in) is never given as .0787.
    for (const auto& [controller, words] : {std::pair{0, "G42 P.0788\r\n"}, {3, "G42 P.0788\r\n"},
                                            {1, "G42.1 D.1576\r\n"}}) {
        settings.SaveSetting("Options", "Controller", std::to_string(controller));
        MQEntry& e = Square(opOffsetOut, 2, 0);
        e.tooldia = 4;
        e.tmetric = true;
        EXPECT_NE(Generate().find(words), std::string::npos) << controller;
    }
}

TEST_F(Profile, CompensationTheControllerCannotTakeFailsTheProgram) {
    settings.SaveSetting("Options", "Controller", "2");
    Square(opOffsetOut, 2, 0).stockleave = 0.01;
    GcodeResult r = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message,
              "Queue entry 0 (Offset Out): The Generic (NIST standard) controller takes the compensation radius "
              "from its tool table: a stock to leave cannot be written for it");
    EXPECT_EQ(r.program, "");
    Square(opOffsetOut, 2, 0).toolnr = 0;
    r = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("the profile needs a numbered tool"), std::string::npos) << r.message;

    // An entry move no longer than the compensation radius is refused by
    // LinuxCNC and the standard interpreter: the message says what it needs.
    for (const char* controller : {"1", "2"}) {
        settings.SaveSetting("Options", "Controller", controller);
        Square(opOffsetOut, 2, 0);
        Begin();
        ChainElement in = Line(-0.1, 0, 0, 0);
        in.leadkind = lkLeadIn;
        in.compsw = true;
        ChainElement out = Line(1, 0, 1.1, 0);
        out.leadkind = lkLeadOut;
        out.compsw = true;
        ElementList chain = {in, Line(0, 0, 1, 0), out};
        try {
            Writer().WriteCompensatedProfile(chain, 0);
            ADD_FAILURE() << "no failure for controller " << controller;
        } catch (const MorvError& err) {
            EXPECT_EQ(err.Description(),
                      "The lead-in is too short to switch the cutter compensation on: its first move (.1000) must be "
                      "longer than the compensation radius .1250");
        }
    }
}

// A closed polygon through the points, back to the first.
ElementList Polygon(std::initializer_list<std::pair<double, double>> points) {
    std::vector<std::pair<double, double>> v(points);
    ElementList chain;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const auto [x1, y1] = v[i];
        const auto [x2, y2] = v[(i + 1) % v.size()];
        chain.push_back(Line(x1, y1, x2, y2));
    }
    return chain;
}

// A tool that cannot follow the shape on its side (a slot, a stem or a
// concave arc narrower than the tool) is refused before anything is
// written, with the place and the largest tool that fits; a tool that fits
// is written.
TEST_F(Profile, ToolThatCannotFollowTheShapeFailsTheEntry) {
    settings.SaveSetting("Options", "Metric", "True");
    settings.SaveSetting("Constraint", "SafeZ", "20");
    settings.SaveSetting("Constraint", "TPlane", "2");
    const ElementList slot = Polygon({{0, 0}, {8.5, 0}, {8.5, 10}, {11.5, 10}, {11.5, 0}, {20, 0}, {20, 16}, {0, 16}});
    const ElementList tee = Polygon({{8.5, 0}, {11.5, 0}, {11.5, 10}, {20, 10}, {20, 16}, {0, 16}, {0, 10}, {8.5, 10}});
    const ElementList notch = {Line(0, 0, 30, 0), Line(30, 0, 30, 20), Line(30, 20, 20, 20),
                               Arc(20, 20, 10, 20, 15, 20, 180), Line(10, 20, 0, 20), Line(0, 20, 0, 0)};
    struct Case {
        const char* what;
        ElementList chain;
        int op;
        double tool;
        double leave;
        const char* message;  // "" when written
    };
    const Case cases[] = {
        {"slot", slot, opOffsetOut, 4, 0,
         "The tool (diameter 4 mm) cannot follow the shape near X8.5 Y5: the largest tool that fits is 2.999 mm"},
        {"slot, the largest tool said to fit", slot, opOffsetOut, 2.999, 0, ""},
        {"slot with stock to leave", slot, opOffsetOut, 2, 0.5,
         "The tool (diameter 2 mm, with a stock to leave of .5 mm) cannot follow the shape near X8.5 Y5: the "
         "largest tool that fits is 1.999 mm"},
        {"stem", tee, opOffsetIn, 4, 0,
         "The tool (diameter 4 mm) cannot follow the shape near X10 Y0: the largest tool that fits is 2.999 mm"},
        {"notch", notch, opOffsetOut, 10, 0,
         "The tool (diameter 10 mm) cannot follow the shape near X15 Y15: the largest tool that fits is 9.999 mm"},
        {"notch, wider tool", notch, opOffsetOut, 12, 0,
         "The tool (diameter 12 mm) cannot follow the shape near X15 Y15: the largest tool that fits is 9.999 mm"},
        {"notch, a tool that fits", notch, opOffsetOut, 9.9, 0, ""},
        {"whole shape", slot, opOffsetIn, 17, 0,
         "The tool (diameter 17 mm) is larger than the whole shape: the largest tool that fits inside it is 6 mm"},
    };
    for (const Case& c : cases) {
        ShapeSlots[2].grp = {Chain(c.chain, true)};
        ShapeSlots[2].active = true;
        MQEntry& e = Entry(0, c.op, 2);
        e.tooldia = c.tool;
        e.tmetric = true;
        e.stockleave = c.leave;
        e.depth = 1;
        e.step = 1;
        e.liloseg = 6;  // a long side
        e.lilopos = 50;
        const GcodeResult r = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
        EXPECT_EQ(r.ok, c.message[0] == 0) << c.what << ": " << r.message;
        if (c.message[0] != 0) {
            EXPECT_EQ(r.message, Cat("Queue entry 0 (", c.op == opOffsetIn ? "Offset In" : "Offset Out", "): ",
                                     c.message))
                << c.what;
            EXPECT_EQ(r.program, "");
        }
    }
    // In inches the largest tool is named to four decimals: in a notch .1
    // wide, .0998 (a 2.5 mm tool, .0984, fits), not .09; nor .0999, whose
    // radius the program gives the controller rounded up, as .0500, no less
    // than the notch's.
    settings.SaveSetting("Options", "Metric", "False");
    settings.SaveSetting("Constraint", "SafeZ", "1");
    settings.SaveSetting("Constraint", "TPlane", ".1");
    ElementList small = notch;
    for (ChainElement& el : small) {
        for (Point3* q : {&el.p1, &el.p2, &el.center}) {
            q->x /= 100;
            q->y /= 100;
        }
    }
    ShapeSlots[2].grp = {Chain(small, true)};
    for (const auto& [dia, metric] : {std::pair{0.11, false}, std::pair{2.5, true}}) {
        MQEntry& e = Entry(0, opOffsetOut, 2);
        e.tooldia = dia;
        e.tmetric = metric;
        e.liloseg = 6;
        e.lilopos = 50;
        const GcodeResult r = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
        EXPECT_EQ(r.ok, metric) << r.message;
        if (!metric) {
            EXPECT_EQ(r.message, "Queue entry 0 (Offset Out): The tool (diameter .11 in) cannot follow the shape near "
                                 "X.15 Y.15: the largest tool that fits is .0998 in");
        }
    }
    // A tool is named to as many decimals as tell it from the largest that
    // fits: a 2 mm tool (.07874 in) in a notch .07872 wide, refused, is not
    // named as a larger one that fits. (A .0787 tool does not: its radius is
    // written .0394.)
    ElementList narrow = notch;
    for (ChainElement& el : narrow) {
        for (Point3* q : {&el.p1, &el.p2, &el.center}) {
            q->x *= 0.007872;
            q->y *= 0.007872;
        }
    }
    ShapeSlots[2].grp = {Chain(narrow, true)};
    MQEntry& e = Entry(0, opOffsetOut, 2);
    e.tooldia = 2;
    e.tmetric = true;
    e.liloseg = 6;
    e.lilopos = 50;
    const GcodeResult r = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("The tool (diameter .0787 in) cannot follow the shape near X.1181 Y.1181: the largest "
                             "tool that fits is .0786 in"),
              std::string::npos)
        << r.message;
}

// Where the fit check's offset fails at exactly the tool's radius, the
// check a hair either side decides, and the program is the one the check
// gives where the offset goes through; where it cannot be made at all, the
// entry is refused with the reason, never written unchecked.
TEST_F(Profile, FitThatCannotBeCheckedRefusesTheEntry) {
    settings.SaveSetting("Options", "Metric", "True");
    settings.SaveSetting("Constraint", "SafeZ", "20");
    const ElementList slot = Polygon({{0, 0}, {8.5, 0}, {8.5, 10}, {11.5, 10}, {11.5, 0}, {20, 0}, {20, 16}, {0, 16}});
    ShapeSlots[2].grp = {Chain(slot, true)};
    ShapeSlots[2].active = true;
    for (const double tool : {2.5, 4.0}) {
        MQEntry& e = Entry(0, opOffsetOut, 2);
        e.tooldia = tool;
        e.tmetric = true;
        e.depth = 1;
        e.step = 1;
        e.liloseg = 6;
        e.lilopos = 50;
        const GcodeResult plain = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
        const std::string program = plain.program;
        const FailingFitOffset atRadius({tool / 2});
        const GcodeResult hair = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings, atRadius);
        EXPECT_EQ(atRadius.failures, 1) << tool;
        EXPECT_EQ(hair.ok, plain.ok) << tool;
        EXPECT_EQ(hair.message, plain.message) << tool;
        EXPECT_EQ(hair.program, program) << tool;
    }
    MQ[0].tooldia = 2.5;
    const GcodeResult r = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings, FailingFitOffset());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.refused);
    EXPECT_EQ(r.message,
              "Queue entry 0 (Offset Out): Whether the tool (diameter 2.5 mm) can follow the shape could not be "
              "checked (The offset of a chain crosses itself where it cannot be trimmed): choose another tool or "
              "mend the shape");
    EXPECT_EQ(r.program, "");
    EXPECT_EQ(r.warnings, std::vector<std::string>{});
}

// The short neighbours of a smooth outline are no obstacle to a lead at one
// of its vertices: a circle of radius 10 drawn as 2,000 lines, a tool of
// .25, inside and out, in inches and millimetres, on every controller, gets
// its full leads. (The interpreter checks of these programs are in
// rs274/profile_rs274_test.cpp.)
TEST_F(Profile, FullLeadsAtAVertexOfAFineCircle) {
    ShapeSlots[2].grp = {Chain(CircleOfChords(10, 2000), true)};
    ShapeSlots[2].active = true;
    for (bool metric : {false, true}) {
        settings.SaveSetting("Options", "Metric", metric ? "True" : "False");
        settings.SaveSetting("Constraint", "SafeZ", metric ? "20" : "1");
        for (int controller = 0; controller < 4; ++controller) {
            settings.SaveSetting("Options", "Controller", std::to_string(controller));
            // Each controller inside in one unit and outside in the other.
            for (int op : {(controller + metric) % 2 == 0 ? opOffsetIn : opOffsetOut}) {
                MQEntry& e = Entry(0, op, 2);
                e.tmetric = metric;
                e.liloseg = 1 + 37 * controller;
                e.lilopos = 0;  // at the vertex
                const GcodeResult r = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
                EXPECT_TRUE(r.ok) << metric << controller << op << ": " << r.message;
                EXPECT_EQ(r.warnings, std::vector<std::string>{}) << metric << controller << op;
            }
        }
    }
}

TEST_F(Profile, LeadsThatDoNotFitFailTheEntry) {
    // A tool wider than the unit square: no segment can help, and the
    // message says what fits.
    Square(opOffsetIn, 2, 0).tooldia = 1.5;
    GcodeResult r = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message,
              "Queue entry 0 (Offset In): The tool (diameter 1.5 in) is larger than the whole shape: the largest tool "
              "that fits inside it is .6335 in");
    // A tool that just fits inside leaves no room for a lead.
    Square(opOffsetIn, 2, 0).tooldia = 0.98;
    r = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message,
              "Queue entry 0 (Offset In): No lead fits beside the shape at segment 1: nor at any other segment or "
              "percentage; choose a smaller tool: the largest tool that gets its leads is .6335 in");
    // A start at the inside corner writes straight leads, and says so.
    Square(opOffsetIn, 2, 0);
    r = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.warnings, (std::vector<std::string>{
                              "Queue entry 0 (Offset In): The lead-in was made straight to stay clear of the shape. "
                              "The lead-out was made straight to stay clear of the shape."}));
}

// The tool a refusal names as the largest that fits, or that gets its
// leads, is one the entry takes, as the user would enter it in the
// program's unit, and one a last decimal larger is refused: in inches and
// millimetres, for a tool that cannot follow the shape, one larger than the
// whole shape, and one that leaves no room for a lead, under each lead
// strategy (leads cut at the safe height need room only where the tool
// comes down).
TEST_F(Profile, TheLargestToolARefusalNamesIsTaken) {
    const ElementList slot = Polygon({{0, 0}, {8.5, 0}, {8.5, 10}, {11.5, 10}, {11.5, 0}, {20, 0}, {20, 16}, {0, 16}});
    const ElementList hole = {Arc(15, 0, 15, 0, 0, 0, -360)};
    const ElementList square = Polygon({{0, 0}, {25.4, 0}, {25.4, 25.4}, {0, 25.4}});
    struct Case {
        const char* what;
        ElementList chain;  // in millimetres
        int op;
        int strategy;
        double tool;  // mm
        const char* refusal;  // what the message holds before the tool it names
    };
    const Case cases[] = {
        {"slot", slot, opOffsetOut, 2, 4, "cannot follow the shape near X"},
        {"hole", hole, opOffsetIn, 2, 25, "No lead fits beside the shape"},
        {"hole", hole, opOffsetIn, 1, 32, "larger than the whole shape"},
        {"hole at the safe height", hole, opOffsetIn, 0, 32, "larger than the whole shape"},
        {"square", square, opOffsetIn, 2, 24.9, "No lead fits beside the shape"},
        {"square at the safe height", square, opOffsetIn, 0, 38, "larger than the whole shape"},
    };
    for (const bool metric : {true, false}) {
        const double k = metric ? 1 : 1 / 25.4;
        settings.SaveSetting("Options", "Metric", metric ? "True" : "False");
        settings.SaveSetting("Constraint", "SafeZ", std::to_string(20 * k));
        settings.SaveSetting("Constraint", "TPlane", std::to_string(2 * k));
        for (const Case& c : cases) {
            std::ostringstream what;
            what << c.what << ", strategy " << c.strategy << (metric ? ", mm" : ", inch");
            ElementList chain = c.chain;
            for (ChainElement& el : chain) {
                for (Point3* q : {&el.p1, &el.p2, &el.center}) {
                    q->x *= k;
                    q->y *= k;
                }
            }
            ShapeSlots[2].grp = {Chain(chain, true)};
            ShapeSlots[2].hand = 0;
            ShapeSlots[2].active = true;
            MQEntry& e = Entry(0, c.op, 2);
            e.tooldia = c.tool;
            e.tmetric = true;
            e.depth = 2 * k;
            e.step = 1 * k;
            e.lilocompstrat = static_cast<int16_t>(c.strategy);
            const GcodeResult refused = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
            ASSERT_FALSE(refused.ok) << what.str();
            EXPECT_NE(refused.message.find(c.refusal), std::string::npos) << what.str() << ": " << refused.message;
            const std::size_t is = refused.message.rfind(" is ");
            ASSERT_NE(is, std::string::npos) << what.str() << ": " << refused.message;
            const std::string named = refused.message.substr(is + 4);
            const std::string unit = metric ? " mm" : " in";
            ASSERT_EQ(named.substr(named.size() - 3), unit) << what.str() << ": " << refused.message;
            const double largest = std::stod(named.substr(0, named.size() - 3));
            const double grain = metric ? 0.001 : 0.0001;
            EXPECT_GT(largest, 0) << what.str();
            e.tmetric = metric;
            e.tooldia = largest;
            const GcodeResult taken = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
            EXPECT_TRUE(taken.ok) << what.str() << ": " << refused.message << " -> " << taken.message;
            e.tooldia = RoundHalfEven(largest + grain, metric ? 3 : 4);
            const GcodeResult larger = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
            EXPECT_FALSE(larger.ok) << what.str() << ": " << refused.message << ", " << e.tooldia << " written";
        }
    }
}

// A profile cuts its slot's chains, whatever shape of its own the entry
// carries: a slot of two closed chains is refused for it all the same (the
// compensation would stay on across the jump between them).
TEST_F(Profile, AnEntryWithItsOwnShapeCutsOneClosedChainToo) {
    ShapeSlots[0].grp.push_back(
        Chain({Line(2, 0, 3, 0), Line(3, 0, 3, 1), Line(3, 1, 2, 1), Line(2, 1, 2, 0)}, true));
    for (int op : {opOffsetIn, opOffsetOut}) {
        MQEntry& e = Square(op, 2, 0);
        e.GeomSrc = true;
        e.grp = {ShapeSlots[0].grp.front()};
        const GcodeResult r = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
        EXPECT_FALSE(r.ok) << r.program;
        EXPECT_NE(r.message.find("Shape slot 0 must be exactly one closed chain for a profile; it holds 2 closed "
                                 "chains"),
                  std::string::npos)
            << r.message;
    }
}
