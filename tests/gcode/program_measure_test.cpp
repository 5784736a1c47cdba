// The measure every entry's program passes before it is written: its model
// of the controller (where the tool's centre goes under G41/G42, on the
// entry move and after G40), and its verdicts on programs that cut the part
// and programs that keep the radius.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/tracer.h"
#include "gcode/gcode_format.h"
#include "gcode/gcode_gear.h"
#include "gcode/program_measure.h"
#include "gcode_fixture.h"

using namespace morv;
using namespace morv::test;

namespace {

// The 30 by 30 square whose top is a half circle into it (two cusps); with
// a gap before its last line when asked.
GroupChain CuspSquare(double gap = 0) {
    return Chain({Line(0, 0, 30, 0), Line(30, 0, 30, 30), Arc(30, 30, 0, 30, 15, 30, 180), Line(0, 30 - gap, 0, 0)},
                 true);
}

GroupChain Square(double x, double y, double size) {
    return Chain({Line(x, y, x + size, y), Line(x + size, y, x + size, y + size), Line(x + size, y + size, x, y + size),
                  Line(x, y + size, x, y)},
                 true);
}

// A 40 by 20 part whose top is four half-circle bumps of radius 5.
GroupChain Bumps() {
    return Chain({Line(0, 0, 40, 0), Line(40, 0, 40, 20), Arc(40, 20, 30, 20, 35, 20, -180),
                  Arc(30, 20, 20, 20, 25, 20, -180), Arc(20, 20, 10, 20, 15, 20, -180), Arc(10, 20, 0, 20, 5, 20, -180),
                  Line(0, 20, 0, 0)},
                 true);
}

// The measure's verdict on an entry's program text (millimetres, relative
// arc centres): "" or the refusal.
std::string Verdict(const std::string& text, int op, const Group& shape, double tool, double stock = 0,
                    bool ownShape = false) {
    SlotTable slots;
    MQEntry e;
    e.selop = static_cast<int16_t>(op);
    e.pshape = 2;
    e.tooldia = tool;
    e.tmetric = true;
    e.stockleave = stock;
    e.ztop = 0;
    e.depth = 3;
    if (ownShape) {
        e.GeomSrc = true;
        e.grp = shape;
    } else {
        slots[2].grp = shape;
    }
    try {
        MeasureEntryProgram(text, e, slots, true, false);
    } catch (const MorvError& err) {
        return err.Description();
    }
    return "";
}

std::string Lines(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* l : lines) text += std::string(l) + "\r\n";
    return text;
}

}  // namespace

// Points (lines of no length) at (x, 5) for each x.
Group Holes(std::initializer_list<double> xs) {
    Group g;
    for (double x : xs) g.push_back(Chain({Line(x, 5, x, 5)}, false));
    return g;
}

// The half disc over (3, 30) to (27, 30), its arc a half turn exactly.
GroupChain HalfDisc() { return Chain({Line(3, 30, 27, 30), Arc(27, 30, 3, 30, 15, 30, -180)}, true); }

// Programs the writers produced for shapes of the last round's faults, each
// cutting into the part: refused, naming where.
TEST(ProgramMeasure, RefusesProgramsThatCutThePart) {
    struct Row {
        const char* what;
        std::string program;
        int op;
        Group shape;
        double stock;
        bool ownShape;
        const char* where;
    };
    const std::vector<Row> rows = {
        {"a lead beside a chain with a gap inside, plunged outside it",
         Lines({"G00 Z20.0000", "G00 X-9.0000 Y34.5000", "G42 P3.0000", "G01 X-4.5000 Y34.5000 F500.0",
                "G02 X.0000 Y30.0000 I.0000 J-4.5000 F500.0", "G00 Z2.0000", "G01 Z-1.5000 F150.0",
                "G03 X30.0000 Y30.0000 I15.0000 J.0000 F500.0", "G01 X30.0000 Y.0000", "G01 X.0000 Y.0000",
                "G01 X.0000 Y30.0000", "G00 Z20.0000", "G02 X4.5000 Y34.5000 I4.5000 J.0000", "G40",
                "G01 X9.0000 Y34.5000 F500.0", "G00 Z20.0000"}),
         opOffsetIn,
         {CuspSquare(5e-5)},
         0,
         false,
         "near X-3 Y30 (Z-1.5): the tool's centre runs outside"},
        {"a straight lead-out after G40 through a cusp, with stock to leave",
         Lines({"G00 Z20.0000", "G00 X20.5000 Y14.7500", "G42 P3.5000", "G00 Z2.0000", "G01 Z-1.5000 F150.0",
                "G01 X15.2500 Y14.7500 F500.0", "G02 X10.0000 Y20.0000 I.0000 J5.2500",
                "G02 X20.0000 Y20.0000 I5.0000 J.0000", "G02 X30.0000 Y20.0000 I5.0000 J.0000",
                "G02 X40.0000 Y20.0000 I5.0000 J.0000", "G01 X40.0000 Y.0000", "G01 X.0000 Y.0000",
                "G01 X.0000 Y20.0000", "G02 X10.0000 Y20.0000 I5.0000 J.0000", "G40", "G01 X15.2500 Y20.0000",
                "G00 Z20.0000"}),
         opOffsetIn,
         {Bumps()},
         0.5,
         false,
         "near X10 Y20 (Z-1.5): the tool's centre comes within 0 of the shape"},
        {"an own shape of two chains cut as one, compensated across the gap",
         Lines({"G00 Z20.0000", "G00 X26.8180 Y3.1820", "G42 P3.0000", "G01 X30.0000 Y.0000 F500.0", "G00 Z2.0000",
                "G01 Z-1.5000 F150.0", "G01 X.0000 Y.0000 F500.0", "G01 X40.0000 Y10.0000", "G01 X50.0000 Y10.0000",
                "G01 X50.0000 Y.0000", "G01 X40.0000 Y.0000", "G00 Z20.0000", "G00 X.0000 Y.0000", "G40",
                "G00 Z20.0000"}),
         opOffsetIn,
         {CuspSquare(), Square(40, 0, 10)},
         0,
         true,
         "near X"},
        {"a compensation switch from a stored element: G40 in mid-profile at depth",
         Lines({"G00 Z20.0000", "G00 X26.8180 Y3.1820", "G42 P3.0000", "G01 X30.0000 Y.0000 F500.0", "G00 Z2.0000",
                "G01 Z-1.5000 F150.0", "G01 X.0000 Y.0000 F500.0", "G01 X.0000 Y30.0000", "G40",
                "G01 X30.0000 Y30.0000", "G01 X30.0000 Y.0000", "G01 X21.2574 Y.0000", "G00 Z20.0000"}),
         opOffsetIn,
         {Square(0, 0, 30)},
         0,
         false,
         "near X3 Y30 (Z-1.5): the tool's centre comes within 0"},
        {"a safe height a hair above the top, written at the top",
         Lines({"G00 Z.0000", "G00 X0.0 Y0.0", "G00 X26.8180 Y3.1820", "G42 P3.0000", "G01 X30.0000 Y.0000 F500.0",
                "G01 Z-1.5000 F150.0", "G01 X.0000 Y.0000 F500.0", "G01 X.0000 Y30.0000", "G01 X30.0000 Y30.0000",
                "G01 X30.0000 Y.0000", "G01 X21.2574 Y.0000", "G00 Z.0000", "G40", "G01 X21.2574 Y4.5000 F500.0",
                "G00 Z.0000", "G00 X0.0 Y0.0"}),
         opOffsetIn,
         {Square(0, 0, 30)},
         0,
         false,
         "near X0 Y0 (Z0): a rapid move runs at Z0, not above the top"},
        {"a relative transit plane a hair above the top, written at the top",
         Lines({"G00 Z20.0000", "G00 X26.8180 Y3.1820", "G42 P3.0000", "G00 Z.0000", "G01 Z-1.5000 F150.0",
                "G01 X30.0000 Y.0000 F500.0", "G01 X.0000 Y.0000", "G01 X.0000 Y30.0000", "G01 X30.0000 Y30.0000",
                "G01 X30.0000 Y.0000", "G01 X21.2574 Y.0000", "G40", "G01 X21.2574 Y4.5000", "G00 Z20.0000"}),
         opOffsetIn,
         {Square(0, 0, 30)},
         0,
         false,
         "near X26.818 Y3.182 (Z0): a rapid move comes down to Z0 onto"},
        {"an outside profile's feed inside the shape, far from its outline",
         Lines({"G00 Z20.0000", "G00 X15.0000 Y15.0000", "G00 Z2.0000", "G01 Z-1.5000 F150.0",
                "G01 X16.0000 Y15.0000 F500.0", "G00 Z20.0000"}),
         opOffsetOut,
         {Square(0, 0, 30)},
         0,
         false,
         "near X15 Y15 (Z-1.5): the tool's centre runs inside the shape it cuts outside"},
        {"drilling whose rapids between holes run below the top",
         Lines({"G00 Z20.0000", "G00 X5.0000 Y5.0000", "G01 Z-.5000 F100.0", "G00 X10.0000 Y5.0000", "G00 Z20.0000"}),
         opDrillStd, Holes({5, 10}), 0, false, "near X5 Y5 (Z-.5): a rapid move runs at Z-.5"},
        {"an outside profile beside the middle of a half circle (whose disc was once taken on the wrong side)",
         Lines({"G00 Z20.0000", "G00 X14.0000 Y43.0000", "G00 Z2.0000", "G01 Z-1.5000 F150.0",
                "G01 X16.0000 Y43.0000 F500.0", "G00 Z20.0000"}),
         opOffsetOut,
         {HalfDisc()},
         0,
         false,
         "near X14 Y43 (Z-1.5): the tool's centre comes within 1.0384 of the shape"},
        {"a contour's feed off its line",
         Lines({"G00 Z20.0000", "G00 X.0000 Y.0000", "G00 Z2.0000", "G01 Z-1.5000 F150.0", "G01 X30.0000 Y.1000",
                "G00 Z20.0000"}),
         opContour,
         {Square(0, 0, 30)},
         0,
         false,
         "near X15 Y.05 (Z-1.5): the tool's centre runs off the path it cuts along (.05 from it"},
        {"a contour's arc the other way round its element",
         Lines({"G00 Z20.0000", "G00 X27.0000 Y30.0000", "G01 Z-1.5000 F150.0", "G02 X3.0000 Y30.0000 I-12.0000 J0",
                "G00 Z20.0000"}),
         opContour,
         {HalfDisc()},
         0,
         false,
         "(Z-1.5): the tool's centre runs off the path"},
        {"a contour deeper than its full depth",
         Lines({"G00 Z20.0000", "G00 X.0000 Y.0000", "G01 Z-3.5000 F150.0", "G01 X30.0000 Y0", "G00 Z20.0000"}),
         opContour,
         {Square(0, 0, 30)},
         0,
         false,
         "near X0 Y0 (Z-3.5): a feed goes down to Z-3.5, below the full"},
        {"a hole drilled beside its place",
         Lines({"G00 Z20.0000", "G81 G98 X5.0000 Y5.0000 Z-3.0000 R1.0000 F100.0", "X10.0100 Y5.0000", "G80",
                "G00 Z20.0000"}),
         opDrillStd, Holes({5, 10}), 0, false, "near X10.01 Y5 (Z-3): the tool goes down .01 from the nearest hole"},
        {"a drill feeding sideways below the top",
         Lines({"G00 Z20.0000", "G00 X5.0000 Y5.0000", "G01 Z-1.0000 F100.0", "G01 X10.0000 Y5.0000", "G00 Z20.0000"}),
         opDrillStd, Holes({5, 10}), 0, false, "near X5 Y5 (Z-1): the tool feeds sideways"},
    };
    for (const Row& r : rows) {
        const std::string verdict = Verdict(r.program, r.op, r.shape, 6, r.stock, r.ownShape);
        EXPECT_NE(verdict.find("The program would cut into the part near X"), std::string::npos) << r.what;
        EXPECT_NE(verdict.find(r.where), std::string::npos) << r.what << ": " << verdict;
    }
}

// Programs that keep the radius (and the stock to leave) pass: concave and
// convex corners, arcs both ways, every form of the compensation words, the
// passes after the first coming down through what the one before cut.
TEST(ProgramMeasure, KeepsProgramsThatKeepTheRadius) {
    struct Row {
        const char* what;
        std::string program;
        int op;
        Group shape;
        double stock;
    };
    const std::vector<Row> rows = {
        {"a square cut inside in two passes, leads in and out, the P form",
         Lines({"G00 Z20.0000",
                "G00 X26.8180 Y3.1820",
                "G42 P3.0000",
                "G00 Z2.0000",
                "G01 Z-1.0000 F150.0",
                "G01 X30.0000 Y.0000 F500.0",
                "G01 X.0000 Y.0000",
                "G01 X.0000 Y30.0000",
                "G01 X30.0000 Y30.0000",
                "G01 X30.0000 Y.0000",
                "G01 X21.2574 Y.0000",
                "G00 Z20.0000",
                "G00 Z-.5000",
                "G01 Z-2.0000 F150.0",
                "G01 X.0000 Y.0000 F500.0",
                "G01 X.0000 Y30.0000",
                "G01 X30.0000 Y30.0000",
                "G01 X30.0000 Y.0000",
                "G01 X21.2574 Y.0000",
                "G40",
                "G01 X21.2574 Y4.5000",
                "G00 Z20.0000"}),
         opOffsetIn,
         {Square(0, 0, 30)},
         0},
        {"the cusp square inside, the dynamic D form: the offsets meet below both cusps",
         Lines({"G00 Z20.0000", "G00 X15.0000 Y6.0000", "G00 Z2.0000", "G01 Z-1.5000 F150.0", "G42.1 D6.0000",
                "G01 X15.0000 Y.0000 F500.0", "G01 X.0000 Y.0000", "G01 X.0000 Y30.0000",
                "G03 X30.0000 Y30.0000 I15.0000 J.0000", "G01 X30.0000 Y.0000", "G01 X15.0000 Y.0000", "G40",
                "G01 X15.0000 Y6.0000", "G00 Z20.0000"}),
         opOffsetIn,
         {CuspSquare()},
         0},
        {"the bumps part outside with stock to leave: arcs round every convex cusp",
         Lines({"G00 Z20.0000", "G00 X20.0000 Y-8.0000", "G00 Z2.0000", "G01 Z-1.5000 F150.0", "G42 P3.5000",
                "G01 X20.0000 Y.0000 F500.0", "G01 X40.0000 Y.0000", "G01 X40.0000 Y20.0000",
                "G03 X30.0000 Y20.0000 I-5.0000 J.0000", "G03 X20.0000 Y20.0000 I-5.0000 J.0000",
                "G03 X10.0000 Y20.0000 I-5.0000 J.0000", "G03 X.0000 Y20.0000 I-5.0000 J.0000", "G01 X.0000 Y.0000",
                "G01 X20.0000 Y.0000", "G40", "G01 X20.0000 Y-8.0000", "G00 Z20.0000"}),
         opOffsetOut,
         {Bumps()},
         0.5},
        {"contour on the line, a piece of an element at a time, rapids above the top",
         Lines({"G00 Z20.0000", "G00 X.0000 Y.0000", "G00 Z2.0000", "G01 Z-1.5000 F150.0", "G01 X10.0000 Y.0000",
                "G01 X30.0000 Z-2.0000", "G00 Z20.0000", "G00 X.0000 Y30.0000"}),
         opContour,
         {Square(0, 0, 30)},
         0},
        {"contour along a half circle in two pieces, written to four decimals, and back",
         Lines({"G00 Z20.0000", "G00 X27.0000 Y30.0000", "G01 Z-1.5000 F150.0", "G03 X6.5147 Y38.4853 I-12.0000 J.0000",
                "G03 X3.0000 Y30.0000 I8.4853 J-8.4853", "G02 X27.0000 Y30.0000 I12.0000 J.0000", "G00 Z20.0000"}),
         opContour,
         {HalfDisc()},
         0},
        {"drilling cycles, retracting to the start height and to R",
         Lines({"G00 Z20.0000", "G81 G98 X5.0000 Y5.0000 Z-3.0000 R1.0000 F100.0", "X10.0000 Y5.0000", "G99",
                "X15.0000 Y5.0000", "X20.0000 Y5.0000", "G80", "G00 Z20.0000"}),
         opDrillStd, Holes({5, 10, 15, 20}), 0},
    };
    for (const Row& r : rows) EXPECT_EQ(Verdict(r.program, r.op, r.shape, 6, r.stock), "") << r.what;
}

// The measure's own bound: a feed the clearance less the tolerance away
// passes, one a hair nearer is refused; the tolerance is stated in each
// unit.
TEST(ProgramMeasure, HoldsTheClearanceToItsStatedTolerance) {
    EXPECT_DOUBLE_EQ(MeasureTolerance(true), 0.005);
    EXPECT_DOUBLE_EQ(MeasureTolerance(false), 0.0002);
    const Group shape = {Square(0, 0, 30)};
    for (double apart : {3.0, 3 - 0.0049, 3 - 0.0051, 2.0}) {
        const std::string text = Lines({"G00 Z20.0000", "G00 X5.0000 Y-10.0000", "G00 Z2.0000", "G01 Z-1.5000 F150.0",
                                        ("G01 X5.0000 Y" + CoordText(-apart)).c_str(),
                                        ("G01 X25.0000 Y" + CoordText(-apart)).c_str(), "G00 Z20.0000"});
        const std::string verdict = Verdict(text, opOffsetOut, shape, 6);
        EXPECT_EQ(verdict.empty(), apart > 3 - 0.005) << apart << ": " << verdict;
    }
}

// The controller's tool centre for compensated moves, as the RS274/NGC
// interpreter computed it for these programs: a straight entry move trimmed
// at the concave corner it makes with the next move; an arc entry move
// about a centre moved along the end's radius; an arc offset outward; the
// move after G40 from where the compensation left the tool.
TEST(ProgramMeasure, PlacesTheToolCentreAsTheController) {
    struct Expected {
        double x, y;
    };
    struct Row {
        std::string program;
        bool absIJ;
        std::vector<Expected> ends;  // of the moves in the plane, in order
        std::vector<Expected> centres;  // of the arcs among them, in order
    };
    const std::vector<Row> rows = {
        {Lines({"G91.1", "G00 X.8674 Y.1326", "G00 Z.1", "G01 Z-.25 F10", "G42.1 D.25", "G01 X1.0000 Y.0000 F20.0",
                "G01 X.0000 Y.0000", "G01 X.0000 Y1.0000", "G03 X-1 Y0 I0 J-1", "G01 X-1 Y-1", "G40",
                "G01 X.6357 Y.1875"}),
         false,
         {{0.8674, 0.1326}, {0.6982, 0.125}, {0.125, 0.125}, {0.125, 1}, {0, 1.125}, {-1.125, 0}, {-1.125, -1},
          {0.6357, 0.1875}},
         {{0, 1}, {0, 0}}},
        {Lines({"G00 X0 Y-10", "G01 Z-1 F100", "G41.1 D6", "G03 X10 Y0 I0 J0", "G01 X10 Y20", "G01 X0 Y20",
                "G02 X0 Y40 I0 J30", "G40", "G01 X-5 Y40"}),
         true,
         {{0, -10}, {7, 0}, {7, 17}, {0, 17}, {0, 43}, {-5, 40}},
         {{-3.6429, 0}, {0, 30}}},
        // A rapid with the compensation on takes a convex corner's chord.
        {Lines({"G00 X0 Y-10", "G00 Z20", "G42.1 D6", "G01 X0 Y0 F100", "G00 X-10 Y0"}), true,
         {{0, -10}, {3, 0}, {0, 3}, {-10, 3}}, {}},
    };
    for (const Row& r : rows) {
        const std::vector<CentreMove> path = ToolCentrePath(r.program, r.absIJ, 0);
        std::vector<Expected> ends, centres;
        for (const CentreMove& m : path) {
            if (m.path.arc) centres.push_back({m.path.c.x, m.path.c.y});
            const bool moved = ends.empty() || std::hypot(m.path.b.x - ends.back().x, m.path.b.y - ends.back().y) > 1e-9;
            if (moved) ends.push_back({m.path.b.x, m.path.b.y});
        }
        ASSERT_EQ(ends.size(), r.ends.size()) << r.program;
        for (std::size_t i = 0; i < ends.size(); ++i) {
            EXPECT_NEAR(ends[i].x, r.ends[i].x, 1e-4) << i << "\n" << r.program;
            EXPECT_NEAR(ends[i].y, r.ends[i].y, 1e-4) << i << "\n" << r.program;
        }
        // The arc whose centre moved over from the interpreter's rounding
        // at two of its ends (the entry) is held to the printed digits.
        ASSERT_EQ(centres.size(), r.centres.size()) << r.program;
        for (std::size_t i = 0; i < centres.size(); ++i) {
            EXPECT_NEAR(centres[i].x, r.centres[i].x, 1e-4) << i;
            EXPECT_NEAR(centres[i].y, r.centres[i].y, 1e-4) << i;
        }
    }
}

// Moves the controller cannot make with its compensation are refused with
// the place: an entry move no longer than the radius, an arc inside whose
// radius the tool does not fit, a concave corner whose next move ends before
// the tool could reach into it.
TEST(ProgramMeasure, RefusesPathsTheControllerCannotFollow) {
    const std::vector<std::pair<std::string, const char*>> rows = {
        {Lines({"G00 X0 Y0", "G41.1 D6", "G01 X2 Y0"}), "near X2 Y0"},
        {Lines({"G00 X0 Y0", "G41 P3", "G01 X10 Y0", "G03 X10 Y4 I0 J2"}), "near X10 Y4"},
        {Lines({"G00 X0 Y-10", "G41 P3", "G01 X0 Y0", "G01 X-1 Y0"}), "near X0 Y0"},
    };
    for (const auto& [program, where] : rows) {
        try {
            ToolCentrePath(program, false, 0);
            ADD_FAILURE() << program;
        } catch (const MorvError& err) {
            EXPECT_NE(err.Description().find(std::string("could not follow the compensated path ") + where),
                      std::string::npos)
                << err.Description();
        }
    }
    // A turn towards the tool under the controller's least angle (.03
    // radians here) is neither trimmed nor refused, however short the next
    // move: the tool runs on to that move's offset end, as the interpreter
    // has it (X-2.999 Y-.08).
    const std::vector<CentreMove> slight =
        ToolCentrePath(Lines({"G00 X0 Y-10", "G41 P3", "G01 X0 Y0", "G01 X-.0003 Y.01", "G01 X-.0003 Y10"}), false, 0);
    ASSERT_EQ(slight.size(), 4u);
    EXPECT_NEAR(slight[1].path.b.x, -3, 1e-9);
    EXPECT_NEAR(slight[1].path.b.y, 0, 1e-9);
    EXPECT_NEAR(slight[2].path.b.x, -2.999, 1e-4);
    EXPECT_NEAR(slight[2].path.b.y, -0.08, 1e-4);
}

namespace {

class MeasureWriter : public GcodeTest {
protected:
    void Metric(int controller) {
        settings.SaveSetting("Options", "Controller", std::to_string(controller));
        settings.SaveSetting("Options", "Metric", "True");
        settings.SaveSetting("Constraint", "SafeZ", "20");
        settings.SaveSetting("Constraint", "TPlane", "2");
    }
    MQEntry& Profile(int op, const Group& shape, double tool) {
        ShapeSlots[2].grp = shape;
        ShapeSlots[2].hand = 0;
        ShapeSlots[2].active = true;
        MQEntry& e = Entry(0, op, 2);
        e.tooldia = tool;
        e.tmetric = true;
        e.feed = 500;
        e.Plunge = 150;
        e.ztop = 0;
        e.depth = 1.5;
        e.step = 1.5;
        return e;
    }
    GcodeResult Run() { return GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings); }
};

}  // namespace

// The writer itself: the shapes of the faults on every controller give a
// plain refusal naming the place, or a program its measure has passed;
// nothing of a refused entry is written. (Whether a written program keeps
// the radius the interpreter tests check as well.)
TEST_F(MeasureWriter, FaultShapesAreRefusedNamingThePlaceOrWrittenMeasured) {
    const Group two = {CuspSquare(), Square(40, 0, 10)};
    GroupChain switched = Square(0, 0, 30);
    switched.elements[2].compsw = true;
    struct Row {
        const char* what;
        std::function<void(MQEntry&)> setup;
    };
    const std::vector<Row> rows = {
        {"gap inside the chain", [](MQEntry& e) { ShapeSlots[2].grp = {CuspSquare(5e-5)}; e.liloseg = 3; }},
        {"cusp lead-out with stock",
         [](MQEntry& e) {
             ShapeSlots[2].grp = {Bumps()};
             e.stockleave = 0.5;
             e.liloseg = 4;
             e.lilocompstrat = 1;
         }},
        {"own shape of two chains",
         [&two](MQEntry& e) {
             ShapeSlots[2].grp = two;
             e.GeomSrc = true;
             e.grp = two;
         }},
        {"stored compensation switch", [&switched](MQEntry&) { ShapeSlots[2].grp = {switched}; }},
        {"safe height a hair above the top",
         [this](MQEntry& e) {
             ShapeSlots[2].grp = {Square(0, 0, 30)};
             settings.SaveSetting("Constraint", "SafeZ", "0.00004");
             e.lilocompstrat = 0;
         }},
    };
    for (const Row& r : rows) {
        for (int controller : {ctMach, ctLinuxCNC, ctGBRL}) {
            Metric(controller);
            MQEntry& e = Profile(opOffsetIn, {}, 6);
            e.lilopos = 0;
            r.setup(e);
            const GcodeResult result = Run();
            if (result.ok) continue;  // measured on its way out
            EXPECT_TRUE(result.program.empty()) << r.what;
            // A refusal names the place, or what would do: the slot that must hold one closed chain, the
            // setting that must rise above the work.
            const bool named = result.message.find(" near X") != std::string::npos ||
                               result.message.find("must be exactly one closed chain") != std::string::npos ||
                               result.message.find("must be above the top of the work") != std::string::npos;
            EXPECT_TRUE(named) << r.what << ": " << result.message;
        }
    }
}

namespace {

// The program with the number of the word whose letter stands at `at`
// moved by `by`.
std::string ShiftedAt(const std::string& program, std::size_t at, double by) {
    std::size_t stop = at + 1;
    while (stop < program.size() &&
           (std::isdigit(static_cast<unsigned char>(program[stop])) || program[stop] == '.' || program[stop] == '-'))
        ++stop;
    const double v = std::strtod(program.substr(at + 1, stop - at - 1).c_str(), nullptr);
    return program.substr(0, at + 1) + CoordText(v + by) + program.substr(stop);
}

// A program with one word changed: the number after `letter`, from where
// the `nth` line (from 0) that holds `part` holds it, moved by `by`; ""
// when there is no such line.
std::string Shifted(const std::string& program, const std::string& part, char letter, double by, int nth = 0) {
    std::size_t at = 0;
    while (at < program.size()) {
        const std::size_t end = std::min(program.find("\r\n", at), program.size());
        const std::string line = program.substr(at, end - at);
        const std::size_t from = line.find(part);
        const std::size_t word = from == std::string::npos ? from : line.find(letter, from);
        if (word != std::string::npos && nth-- == 0) return ShiftedAt(program, at + word, by);
        at = end + 2;
    }
    return "";
}

// The program with the first axis word of its `nth` line (from 0) that
// starts with G01 moved `by` further the way its number points.
std::string Further(const std::string& program, int nth, double by) {
    std::size_t at = 0;
    for (int k = 0; k <= nth; ++k) {
        at = program.find("\r\nG01 ", at);
        if (at == std::string::npos) return "";
        at += 2;
    }
    const std::size_t word = at + 4;
    return ShiftedAt(program, word, program[word + 1] == '-' ? -by : by);
}

// A program without its `nth` line (from 0) that reads `line`; "" when
// there is no such line.
std::string Without(const std::string& program, const std::string& line, int nth = 0) {
    std::size_t at = 0;
    const std::string whole = "\r\n" + line + "\r\n";
    while ((at = program.find(whole, at)) != std::string::npos) {
        if (nth-- == 0) return program.substr(0, at) + program.substr(at + line.size() + 2);
        at += 2;
    }
    return "";
}

class MeasureEveryWriter : public GcodeTest {};

}  // namespace

// Every writer's program is measured against what its entry cuts: the
// programs the writers give pass (every controller, both units, the setups
// of each), and each of them corrupted as a damaged writer could leave it
// (a feed moved off the path, past a hole, deeper, beyond the thread's or
// the gear's bounds, a retract lost) is refused, naming the place.
TEST_F(MeasureEveryWriter, SoundProgramsPassCorruptedOnesAreRefusedNamingThePlace) {
    struct Corruption {
        const char* what;
        // The program changed; unit: the program's unit in inches.
        std::function<std::string(const std::string&, double)> edit;
        const char* why;  // in the refusal
    };
    struct Row {
        std::string what;
        std::vector<std::string> setups;  // rotary setups it is written in ("0" when it needs none)
        std::function<MQEntry&()> entry;
        std::vector<Corruption> corruptions;
    };
    const auto contour = [this]() -> MQEntry& {
        ShapeSlots[3].grp = {Rectangle(), Chain({Line(0, 70, 60, 70), Arc(60, 70, 60, 90, 60, 80, 180)}, false)};
        ShapeSlots[3].active = true;
        MQEntry& e = Contour(0, 3, 2);
        RampAndTabs(e, 0.5);
        return e;
    };
    const auto thread = [this](int side) -> MQEntry& {
        MQEntry& e = Entry(0, opThreadMill, 0);
        e.time = 13;
        e.ThreadMajDia = 0.5;
        e.ThreadMinDia = 0.4167;
        e.tooldia = 0.25;
        e.tmetric = false;
        e.depth = 0.5;
        e.feed = 8;
        e.CLoffside = static_cast<int16_t>(side);
        e.scaleratio1 = 1;
        e.scaleratio2 = -2;
        return e;
    };
    // A rotary wrap of the rectangle, X or Y turned to degrees (milltype),
    // the axis turning either way (4thdir), in every rotary setup.
    const auto wrap = [this](int16_t milltype, bool dir) {
        return Row{Cat("rotary wrap, milltype ", std::to_string(milltype), dir ? ", turning back" : ""),
                   {"0", "1", "2", "3", "5"},
                   [this, milltype, dir]() -> MQEntry& {
                       settings.SaveSetting("Options", "4thdir", dir ? "1" : "0");
                       ShapeSlots[3].grp = {Rectangle()};
                       ShapeSlots[3].active = true;
                       MQEntry& e = Wrap(0, 3);
                       e.milltype = milltype;
                       e.scaleaxisunits = 200;
                       e.scaleratio2 = 0.5;
                       return e;
                   },
                   {{"a cut turned further",
                     [](const std::string& p, double) { return Shifted(p, "G01 ", 'A', 10, 1); }, "runs off the path"},
                    {"a pass deeper",
                     [](const std::string& p, double) {
                         const std::string z = Shifted(p, "G01 Z-.2000", 'Z', -0.3);
                         return z.empty() ? Shifted(p, "G01 X-.2000", 'X', -0.3) : z;
                     },
                     "below the full depth"}}};
    };
    // Gear cutting, conventional (0) or climb (1), in every rotary setup
    // that has gear axes.
    const auto gear = [this](int16_t milltype) {
        return Row{Cat("gear cutting, milltype ", std::to_string(milltype)),
                   {"0", "1", "2", "3", "5"},
                   [this, milltype]() -> MQEntry& {
                       MQEntry& e = GearEntry(0, 7, 2, gpEqualDepth);
                       e.milltype = milltype;
                       return e;
                   },
                   {{"the retract after the first cut lost",
                     [](const std::string& p, double) {
                         for (const char* line : {"G00 Y.0500", "G00 Y-.0500", "G00 X.0500", "G00 X-.0500"}) {
                             if (std::string out = Without(p, line); !out.empty()) return out;
                         }
                         return std::string();
                     },
                     "into the gear blank"},
                    {"a cut deeper", [](const std::string& p, double) { return Further(p, 0, 0.1); },
                     "deeper than the depth of cut"},
                    {"a cut further along", [](const std::string& p, double) { return Further(p, 1, 0.2); },
                     "beyond the length of cut"}}};
    };
    const std::vector<Row> rows = {
        {"contour with ramps and tabs, a closed and an open chain",
         {"0"},
         contour,
         {{"a feed taken on past a corner", [](const std::string& p, double) { return Shifted(p, "G01 Y", 'Y', 2); },
           "runs off the path it cuts along"},
          {"the last pass deeper", [](const std::string& p, double) { return Shifted(p, "Z-2.0000", 'Z', -0.5); },
           "below the full depth"},
          {"the retract before the open chain lost",
           [](const std::string& p, double) { return Without(p, "G00 Z1.0000", 1); }, "a rapid move runs at Z"}}},
        {"indexed rotary contour",
         {"0"},
         [this]() -> MQEntry& {
             MQEntry& e = Entry(0, opCenterLineA, 0);
             e.scalestockdia = 3;
             e.scaleratio1 = 30;
             e.scaleratio2 = 120;
             e.depth = 0.2;
             return e;
         },
         {{"a feed moved", [](const std::string& p, double) { return Shifted(p, "G01 X", 'Y', 0.1, 4); },
           "runs off the path"},
          {"a pass deeper", [](const std::string& p, double) { return Shifted(p, "G01 Z", 'Z', -0.3); },
           "below the full depth"}}},
        wrap(0, false),
        wrap(0, true),
        wrap(1, false),
        wrap(1, true),
        {"standard drilling with the precision approach",
         {"0"},
         [this]() -> MQEntry& {
             AllDrillCycles();
             for (int i = 1; i < 8; ++i) MQ[static_cast<std::size_t>(i)].selected = false;
             MQ[0].PAenable = true;
             return MQ[0];
         },
         {{"a hole moved", [](const std::string& p, double) { return Shifted(p, "G81", 'X', 0.3, 1); },
           "from the nearest hole of the shape"},
          {"a hole deeper", [](const std::string& p, double) { return Shifted(p, "G81", 'Z', -0.2); },
           "below the full depth"}}},
        {"peck drilling",
         {"0"},
         [this]() -> MQEntry& {
             AllDrillCycles();
             for (int i = 0; i < 8; ++i) MQ[static_cast<std::size_t>(i)].selected = i == 4;
             return MQ[4];
         },
         {{"the first hole moved", [](const std::string& p, double) { return Shifted(p, "G83", 'Y', 0.05); },
           "from the nearest hole of the shape"}}},
        {"internal thread",
         {"0"},
         [&thread]() -> MQEntry& { return thread(0); },
         {{"the helix started further out",
           [](const std::string& p, double unit) { return Shifted(p, "G01 X", 'Y', -0.05 * unit); },
           "beyond its major radius"},
          {"the helix deeper", [](const std::string& p, double) { return Shifted(p, "G01 Z", 'Z', -1); },
           "below the full depth"}}},
        {"external thread",
         {"0"},
         [&thread]() -> MQEntry& { return thread(1); },
         {{"the way in to the helix taken further",
           [](const std::string& p, double unit) { return Shifted(p, "G01 X", 'Y', 0.05 * unit); },
           "inside its minor radius"},
          {"the tool lowered over the stud",
           [](const std::string& p, double unit) { return Shifted(p, "G00 X1.0000", 'Y', 0.4 * unit); },
           "inside its major radius"}}},
        gear(0),
        gear(1),
    };
    for (const Row& r : rows) {
        for (const std::string& setup : r.setups) {
            for (int controller : {ctMach, ctLinuxCNC, ctGBRL}) {
                for (bool metric : {true, false}) {
                    const std::string what = Cat(r.what, ", setup ", setup, ", controller ", std::to_string(controller),
                                                 metric ? ", mm" : ", inch");
                    ResetQueue(MQ);
                    settings.SaveSetting("Options", "Controller", std::to_string(controller));
                    settings.SaveSetting("Options", "Metric", metric ? "True" : "False");
                    settings.SaveSetting("Options", "4thsetup", setup);
                    MQEntry& e = r.entry();
                    const GcodeResult sound = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
                    ASSERT_TRUE(sound.ok) << what << ": " << sound.message;
                    EXPECT_NO_THROW(MeasureEntryProgram(sound.program, e, ShapeSlots, MeasureSettingsOf(settings)))
                        << what;
                    for (const Corruption& c : r.corruptions) {
                        const std::string bad = c.edit(sound.program, metric ? 25.4 : 1);
                        ASSERT_FALSE(bad.empty()) << what << ", " << c.what << ":\n" << sound.program;
                        std::string verdict;
                        try {
                            MeasureEntryProgram(bad, e, ShapeSlots, MeasureSettingsOf(settings));
                        } catch (const MorvError& err) {
                            verdict = err.Description();
                        }
                        EXPECT_NE(verdict.find("The program would cut into the part near X"), std::string::npos)
                            << what << ", " << c.what << ": " << verdict << "\n"
                            << bad;
                        EXPECT_NE(verdict.find(c.why), std::string::npos) << what << ", " << c.what << ": " << verdict;
                    }
                }
            }
        }
    }
}

// The bound the path rule holds a feed to: never below how far the feed's
// points lie from the piece it runs along (sampled densely), and nothing
// for a piece of that piece itself; across lines, arcs either way round,
// arcs about a centre moved and a radius changed by the rounding of the
// written numbers, chords of arcs, and feeds that run off.
TEST(MeasureGeometry, FarthestBoundIsNeverBelowTheTruth) {
    using namespace morv::measure;
    unsigned seed = 12345;
    const auto uniform = [&seed](double lo, double hi) {
        seed = seed * 1103515245u + 12345u;
        return lo + (hi - lo) * static_cast<double>((seed >> 8) & 0xffff) / 65535.0;
    };
    int tight = 0;
    for (int k = 0; k < 3000; ++k) {
        const Vec c{uniform(-50, 50), uniform(-50, 50)};
        const double r = uniform(0.5, 20);
        const bool arc = k % 3 != 0;
        const double a0 = uniform(-3.2, 3.2), sweep = uniform(-5.5, 5.5);
        const Piece along = arc ? ArcOf(c, r, a0, sweep) : Segment(c, {c.x + uniform(-20, 20), c.y + uniform(-20, 20)});
        // A stretch of it, from t0 to t1 (either way), changed as asked.
        const double t0 = uniform(-0.05, 1), t1 = uniform(0, 1.05);
        const int kind = k % 5;
        const double hair = kind == 0 ? 0 : uniform(0, 1e-3);
        Piece feed;
        if (arc && kind != 4) {
            const Vec moved{c.x + uniform(-hair, hair), c.y + uniform(-hair, hair)};
            feed = ArcOf(moved, r + uniform(-hair, hair), a0 + t0 * sweep, (t1 - t0) * sweep);
        } else {
            const Vec p = PointAt(along, std::clamp(t0, 0.0, 1.0)), q = PointAt(along, std::clamp(t1, 0.0, 1.0));
            feed = Segment({p.x + uniform(-hair, hair), p.y + uniform(-hair, hair)},
                           {q.x + uniform(-hair, hair), q.y + uniform(-hair, hair)});
        }
        double truth = 0;
        for (int i = 0; i <= 2000; ++i) truth = std::max(truth, PointToPiece(PointAt(feed, i / 2000.0), along).d);
        const double bound = FarthestBound(feed, along);
        ASSERT_GE(bound, truth - 1e-9) << k;
        if (kind == 0 && arc && t0 >= 0 && t1 <= 1 && bound <= 1e-9) ++tight;
    }
    // Pieces of an arc itself, within its sweep, are held to nothing.
    EXPECT_GT(tight, 100);
}

// The words of a block as the controller reads them: blanks count for
// nothing (inside numbers too), comments and what follows a semicolon are
// left out, letters in either case, a '+' sign, numbers of more digits than
// a double holds exactly, a number with two points left unread.
TEST(ProgramMeasure, ReadsTheWordsOfABlockAsTheController) {
    const std::vector<std::pair<const char*, std::pair<double, double>>> rows = {
        {"G01 X 1 0 Y-.5 (X99) ; Y7", {10, -0.5}},
        {"g1x1.5y2", {1.5, 2}},
        {"G01 X+3 Y- 2.25", {3, -2.25}},
        {"G01 X(a comment)4 Y5(another", {4, 5}},
        {"G01 X12345678901234567890 Y.000000000000000000001", {12345678901234567890.0, 1e-21}},
        {"G01 X1.2.3 Y6", {0, 6}},
    };
    for (const auto& [block, at] : rows) {
        const std::vector<CentreMove> path = ToolCentrePath(Lines({"G00 X0 Y0 Z1", block}), false, 0);
        ASSERT_FALSE(path.empty()) << block;
        EXPECT_DOUBLE_EQ(path.back().path.b.x, at.first) << block;
        EXPECT_DOUBLE_EQ(path.back().path.b.y, at.second) << block;
    }
}
