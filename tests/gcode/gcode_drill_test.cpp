/*
 * Checks the programs written for the drilling cycles and the point-to-point move. Tests fill
 * queue entries through the fixture, then either generate a whole program or run one writer alone
 * on a chain. Whole programs are compared with golden files or searched for key blocks, and
 * refused entries must give a message and an empty program. Settings are read at generation, so a
 * test changes them before that call.
 */
#include <gtest/gtest.h>

#include "gcode/gcode_writers.h"
#include "gcode_fixture.h"

using namespace morv;
using namespace morv::test;

class Drill : public GcodeTest {};

TEST_F(Drill, CyclesWithAndWithoutApproach) {
    AllDrillCycles();
    ExpectGolden("drill_g99.tap", Generate());
    // The queue is not refilled, so this setting is the only input that differs between the two
    // golden programs.
    settings.SaveSetting("Options", "CanG98", "True");
    ExpectGolden("drill_g98.tap", Generate());
}

TEST_F(Drill, RetractPlaneKeepsFourDecimals) {
    MQEntry& e = Entry(0, opDrillDwell, 1);
    // The fixture's transit plane is 0.1, so R.0400 below can only come from the entry's own
    // retract height.
    e.retract = 0.04;
    e.depth = 0.5;
    e.time = 0.5;
    e.feed = 8;
    std::string text = Generate();
    EXPECT_NE(text.find("G82 G99 X1.0000 Y1.0000 Z-.5000 P.5000 R.0400 F8.0\r\nX2.5000 Y-.7500\r\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("G80\r\n"), std::string::npos);  // only the header's "G80  (...)"
}

// The cycles take the magnitudes of the depth and of the retract height: a
// negative one writes the program of the positive one.
TEST_F(Drill, NegativeDepthAndRetractAreTheirMagnitudes) {
    std::string programs[2];
    for (int sign : {1, -1}) {
        MQEntry& e = Entry(0, opDrillPeck, 1);
        e.retract = sign * 0.04;
        e.depth = sign * 0.5;
        e.step = 0.1;
        programs[sign > 0 ? 0 : 1] = Generate();
    }
    // Checking the text first matters: two equally wrong programs would pass the comparison below.
    EXPECT_NE(programs[0].find("G83 G99 X1.0000 Y1.0000 Z-.5000 Q.1000 R.0400"), std::string::npos) << programs[0];
    EXPECT_EQ(programs[1], programs[0]);
}

TEST_F(Drill, PositionsAreTheCuttingLinesInOrder) {
    // A closed square is drilled at its four corners, starting at the end of
    // its first line; jumps are passed over.
    MQEntry& e = Entry(0, opDrillStd, 0);
    e.retract = 0.1;
    e.depth = 0.2;
    Begin();
    ElementList chain = ShapeSlots[0].grp[0].elements;
    // If the jump counted, its end would put an extra hole at X.0000 Y.0000 first.
    chain.insert(chain.begin(), Line(5, 5, 0, 0, false));
    Writer().WriteStandardDrilling(chain);
    EXPECT_EQ(Written(),
              "G81 G99 X1.0000 Y.0000 Z-.2000 R.1000 F20.0\r\n"
              "X1.0000 Y1.0000\r\nX.0000 Y1.0000\r\nX.0000 Y.0000\r\n");
    // No cutting line: no program that does nothing, but a refusal.
    ShapeSlots[0].grp = {Chain({Arc(1, 0, 1, 0, 0, 0, -360)}, true)};
    for (int op : {opDrillStd, opDrillDwell, opDrillPeck, opDrillRapidPk, opPosPause}) {
        MQEntry& hole = Entry(0, op, 0);
        hole.retract = 0.1;
        const GcodeResult r = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
        EXPECT_FALSE(r.ok);
        // Cutting after the first ": " drops the queue entry prefix, which names the operation and
        // so varies over the loop.
        EXPECT_EQ(r.message.substr(r.message.find(": ") + 2),
                  op == opPosPause ? "Shape slot 0 holds no point or line end to move to"
                                   : "Shape slot 0 holds no point or line end to drill");
        EXPECT_EQ(r.program, "");
    }
}

TEST_F(Drill, PointToPointWithApproach) {
    ShapeSlots[3].grp = {Chain({Line(1, 1, 1, 1)}, false)};
    MQEntry& e = Entry(0, opPosPause, 3);
    e.PAenable = true;
    // At 90 degrees and distance 2, the approach to (1, 1) starts at (1, 1 + 2) = (1, 3), then
    // feeds down Y at 10.
    e.PAangle = 90;
    e.PAdist = 2;
    e.PAfeed = 10;
    Entry(1, opPosPause, 1);
    std::string text = Generate();
    ExpectGolden("pp_approach.tap", text);
    EXPECT_NE(text.find(" \r\nG00 X0.0 Y0.0\r\nG00 X1.0000 Y3.0000\r\nG01 X1.0000 Y1.0000 F10.0\r\nM01\r\n"
                        "G00 X0.0 Y0.0\r\n"),
              std::string::npos)
        << text;
}

TEST_F(Drill, GbrlPutsTheFeedFirst) {
    settings.SaveSetting("Options", "Controller", "3");
    AllDrillCycles();
    // The drill cycles fill entries 0 to 7, so the next free one is 8.
    MQEntry& pp = Entry(8, opPosPause, 1);
    pp.PAenable = true;
    pp.PAangle = 180;
    pp.PAdist = 0.5;
    pp.PAfeed = 3;
    MQEntry& prof = Entry(9, opOffsetOut, 0);
    prof.depth = 0.2;
    prof.step = 0.1;
    prof.lilocompstrat = 0;
    ExpectGolden("gbrl_word_order.tap", Generate());
}
