#include "view/backplot_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace morv;

namespace {

std::vector<DrawnPoint> Vertices(const BackPlotProgram& p, std::size_t i) {
    std::vector<DrawnPoint> v;
    ForEachVertex(p, i, [&](const DrawnPoint& d) { v.push_back(d); });
    return v;
}

void ExpectPos(const AxisPos& p, double x, double y, double z, double a = 0) {
    EXPECT_NEAR(p.x, x, 1e-12);
    EXPECT_NEAR(p.y, y, 1e-12);
    EXPECT_NEAR(p.z, z, 1e-12);
    EXPECT_NEAR(p.a, a, 1e-12);
}

const char* kSample = "G00 X0 Y0 Z1\r\nG01 X10 Y0 Z-1 F100\r\nG02 X20 Y0 I5 J0\r\nM30\r\n";

}  // namespace

TEST(BackPlotReader, SampleProgramGivesItsLinesMovesArcAndExtents) {
    const BackPlotProgram p = ReadBackPlot(kSample);
    ASSERT_EQ(p.LineCount(), 4u);
    EXPECT_EQ(p.Line(1), "G01 X10 Y0 Z-1 F100");
    EXPECT_EQ(p.Line(3), "M30");
    EXPECT_EQ(p.FirstMotionLine(), 0);
    EXPECT_FALSE(p.HasA());
    EXPECT_EQ(p.SkippedCount(), 0u);
    ASSERT_EQ(p.Moves().size(), 3u);
    EXPECT_EQ(p.Moves()[0].kind, mkRapid);
    ExpectPos(p.Moves()[0].end, 0, 0, 1);
    EXPECT_EQ(p.Moves()[1].kind, mkFeed);
    ExpectPos(p.Moves()[1].end, 10, 0, -1);
    const PlotMove& arc = p.Moves()[2];
    EXPECT_EQ(arc.kind, mkArcCW);
    EXPECT_EQ(arc.line, 2u);
    EXPECT_DOUBLE_EQ(p.ArcOf(arc).cx, 15);
    EXPECT_DOUBLE_EQ(p.ArcOf(arc).cy, 0);
    EXPECT_DOUBLE_EQ(p.ArcOf(arc).sweep, 180);
    // Start, the start again, one vertex a degree (a radius of 5 needs
    // less than a degree for its chords to keep within the chord error),
    // the end.
    const std::vector<DrawnPoint> v = Vertices(p, 2);
    ASSERT_EQ(v.size(), 182u);
    EXPECT_EQ(PlotArcVertexCount(5, 180, p.ChordError()), 182);
    EXPECT_NEAR(v[91].x, 15, 1e-9);  // 90 degrees clockwise from (10, 0): the top
    EXPECT_NEAR(v[91].y, 5, 1e-9);
    EXPECT_NEAR(v.back().x, 20, 1e-12);
    const PlotExtents& e = p.Extents();
    EXPECT_DOUBLE_EQ(e.minX, 0);
    EXPECT_DOUBLE_EQ(e.maxX, 20);
    EXPECT_DOUBLE_EQ(e.minY, 0);
    EXPECT_NEAR(e.maxY, 5, 1e-12);
    EXPECT_EQ(p.MovesOfLine(2), std::make_pair(std::size_t{2}, std::size_t{3}));
    EXPECT_EQ(p.MovesOfLine(3), std::make_pair(std::size_t{3}, std::size_t{3}));
}

// The same arc written with absolute centres, relative ones, or the reader's
// default, draws identically.
TEST(BackPlotReader, ArcCentresFollowTheProgramsArcMode) {
    struct Case {
        const char* program;
        bool absoluteDefault;
    } cases[] = {
        {"G90.1\nG01 X10 Y0\nG02 X20 Y0 I15 J0\n", false},
        {"G91.1\nG01 X10 Y0\nG02 X20 Y0 I5 J0\n", true},
        {"G90.1 (IJ absolute arcs)\nG91.1\nG01 X10 Y0\nG02 X20 Y0 I5 J0\n", false},
        {"G01 X10 Y0\nG02 X20 Y0 I5 J0\n", false},
        {"G01 X10 Y0\nG02 X20 Y0 I15 J0\n", true},
        {"G01 X10 Y0\nG02 X20 Y0 R5\n", false},
    };
    for (const Case& c : cases) {
        const BackPlotProgram p = ReadBackPlot(c.program, {c.absoluteDefault});
        ASSERT_EQ(p.Moves().size(), 2u) << c.program;
        const PlotArc& a = p.ArcOf(p.Moves()[1]);
        EXPECT_NEAR(a.cx, 15, 1e-12) << c.program;
        EXPECT_NEAR(a.cy, 0, 1e-12) << c.program;
        EXPECT_NEAR(a.sweep, 180, 1e-9) << c.program;
    }
}

TEST(BackPlotReader, ArcSweepsKeepTheirDirectionAndFullCirclesAreWhole) {
    struct Case {
        const char* program;
        double sweep;
    } cases[] = {
        {"G01 X10 Y0 Z0\nG02 X10 Y0 I5 J0\n", 360},           // end on the start
        {"G01 X10 Y0 Z0\nG03 X10 Y0 I5 J0 Z-2\n", -360},      // helical full circle
        {"G01 X0 Y10\nG02 X-10 Y0 I0 J-10\n", 270},           // clockwise the long way
        {"G01 X0 Y10\nG03 X-10 Y0 I0 J-10\n", -90},
        {"G01 X0 Y10\nG02 X10 Y0 R10\n", 90},
        {"G01 X0 Y10\nG02 X10 Y0 R-10\n", 270},
        {"G01 X0 Y10\nG02 X10 Y0 I0 J-10\nG02 X0 Y10 I-10\n", 270},  // J does not carry over
    };
    for (const Case& c : cases) {
        const BackPlotProgram p = ReadBackPlot(c.program);
        const PlotMove& m = p.Moves().back();
        EXPECT_NEAR(p.ArcOf(m).sweep, c.sweep, 1e-9) << c.program;
        for (const DrawnPoint& d : Vertices(p, p.Moves().size() - 1)) {
            ASSERT_TRUE(std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z)) << c.program;
        }
    }
}

TEST(BackPlotReader, AnArcOfHugeRadiusIsDrawnWhereItsEndsAre) {
    // The centre is so far off that rounding about it alone would draw the
    // start tens of millions of units from where the tool is.
    for (const char* program : {"G01 X25.4 Y0\nG02 X25.4 Y-2 I0 J1200000000000000000000000000\n",
                                "G01 X0 Y3\nG03 X0.5 Y3 I-900000000000000000000 J0\n"}) {
        const BackPlotProgram p = ReadBackPlot(program);
        const PlotExtents& e = p.Extents();
        const std::vector<DrawnPoint> v = Vertices(p, p.Moves().size() - 1);
        ASSERT_GE(v.size(), 3u) << program;
        EXPECT_EQ(v[1].x, v[0].x) << program;
        EXPECT_EQ(v[1].y, v[0].y) << program;
        for (const DrawnPoint& d : v) {
            EXPECT_TRUE(d.x >= e.minX - 1e-6 && d.x <= e.maxX + 1e-6 && d.y >= e.minY - 1e-6 && d.y <= e.maxY + 1e-6)
                << program << " (" << d.x << ", " << d.y << ")";
        }
    }
}

TEST(BackPlotReader, HelixRunsFromTheStartHeightToTheEndHeight) {
    for (const char* program : {"G01 X10 Y0 Z0\nG02 X20 Y0 I5 J0 Z-1\n", "G01 X10 Y0 Z0\nG03 X20 Y0 I5 J0 Z-1\n",
                                "G01 X10 Y0 Z0\nG03 X10 Y0 I5 J0 Z-1\n"}) {
        const BackPlotProgram p = ReadBackPlot(program);
        const std::vector<DrawnPoint> v = Vertices(p, 1);
        EXPECT_DOUBLE_EQ(v[1].z, 0) << program;
        EXPECT_DOUBLE_EQ(v.back().z, -1) << program;
        for (std::size_t k = 1; k < v.size(); ++k) ASSERT_LE(v[k].z, v[k - 1].z) << program << " vertex " << k;
        EXPECT_GE(v[v.size() - 2].z, -1) << program;
    }
}

TEST(BackPlotReader, FeedFirstLinesAndPackedWordsStillMove) {
    const BackPlotProgram p = ReadBackPlot(
        "G00 Z1.0000\r\nF10.0 G01 Z-.1000\r\nF20.0 G01 X2.0000\r\nG1X3Y4\r\nX5\r\nf30 g0 x6\r\n");
    ASSERT_EQ(p.Moves().size(), 6u);
    EXPECT_EQ(p.Moves()[1].kind, mkFeed);
    ExpectPos(p.Moves()[1].end, 0, 0, -.1);
    ExpectPos(p.Moves()[2].end, 2, 0, -.1);
    ExpectPos(p.Moves()[3].end, 3, 4, -.1);
    EXPECT_EQ(p.Moves()[4].kind, mkFeed);  // the motion mode holds
    ExpectPos(p.Moves()[4].end, 5, 4, -.1);
    EXPECT_EQ(p.Moves()[5].kind, mkRapid);
    EXPECT_EQ(p.SkippedCount(), 0u);
}

TEST(BackPlotReader, NumbersWithPointOrCommaAreReadAndOtherWordsSkipped) {
    const BackPlotProgram p = ReadBackPlot(
        "G01 X1,5 Y.25 Z-,5 F100\r\nG01 X1.2.3 Yabc Z-2 #5 (X9 is a comment) ; Y9 too\r\nG01 X+2. Y-\r\n");
    ASSERT_EQ(p.Moves().size(), 3u);
    ExpectPos(p.Moves()[0].end, 1.5, .25, -.5);
    ExpectPos(p.Moves()[1].end, 1.5, .25, -2);
    ExpectPos(p.Moves()[2].end, 2, .25, -2);
    ASSERT_EQ(p.SkippedCount(), 4u);
    EXPECT_EQ(p.Skipped()[0].line, 1u);
    EXPECT_EQ(p.Skipped()[0].word, "X1.2.3");
    EXPECT_EQ(p.Skipped()[1].word, "Yabc");
    EXPECT_EQ(p.Skipped()[2].word, "#5");
    EXPECT_EQ(p.Skipped()[3].word, "Y-");
}

// A number with an exponent is no number of a word to the interpreter: the
// word is skipped whole and listed, never read as its digits before the "e".
TEST(BackPlotReader, WordsWithAnExponentAreSkippedWhole) {
    const BackPlotProgram p = ReadBackPlot(
        "G01 X2 Y3\r\nG01 X1e3 Y4\r\nG02 X2 Y4 R1e300\r\nG03X2Y4I1J0P1E9\r\nG01 Z-.5E+2 F10\r\nG01 X5,0e-1\r\n");
    const struct {
        std::size_t line;
        const char* word;
    } skipped[] = {{1, "X1e3"}, {2, "R1e300"}, {3, "P1E9"}, {4, "Z-.5E+2"}, {5, "X5,0e-1"}};  // lines from 0
    ASSERT_EQ(p.SkippedCount(), std::size(skipped));
    for (std::size_t i = 0; i < std::size(skipped); ++i) {
        EXPECT_EQ(p.Skipped()[i].line, skipped[i].line) << i;
        EXPECT_EQ(p.Skipped()[i].word, skipped[i].word) << i;
    }
    for (const PlotMove& m : p.Moves()) {
        EXPECT_NE(m.end.x, 1) << "X1e3 read as X1";
        EXPECT_NE(m.end.z, -.5) << "Z-.5E+2 read as Z-.5";
    }
}

TEST(BackPlotReader, LineBreaksOfEveryKindAndALastLineWithoutOne) {
    struct Case {
        const char* text;
        std::size_t lines;
        std::size_t moves;
    } cases[] = {
        {"G00 X1\nG01 X2\nG01 X3", 3, 3},
        {"G00 X1\rG01 X2\r", 2, 2},
        {"G00 X1\r\n\r\nG01 X2\r\n", 3, 2},
        {"", 0, 0},
        {"M30", 1, 0},
    };
    for (const Case& c : cases) {
        const BackPlotProgram p = ReadBackPlot(c.text);
        EXPECT_EQ(p.LineCount(), c.lines) << c.text;
        EXPECT_EQ(p.Moves().size(), c.moves) << c.text;
    }
    EXPECT_EQ(ReadBackPlot("M3\nM30").FirstMotionLine(), -1);
}

TEST(BackPlotReader, DrillingCycleDrawsEveryHoleUntilItEnds) {
    const BackPlotProgram p = ReadBackPlot(
        "G00 Z1\nG00 X0 Y0\nG81 G98 X1 Y1 Z-.5 R.04 F8\nX2.5 Y-.75\nG80\nG00 X0 Y0\n"
        "F8.0 G81 G99 X3 Y3 Z-.5 R.04\nX4\nG00 Z1\nX5\n");
    // Each hole: over at the height the tool is at, down to R, feed to Z, back up.
    for (uint32_t line : {2u, 3u, 6u, 7u}) {
        const auto [first, last] = p.MovesOfLine(line);
        ASSERT_GE(last - first, 3u) << line;
        int feeds = 0;
        for (std::size_t i = first; i < last; ++i) {
            const PlotMove& m = p.Moves()[i];
            if (m.kind == mkFeed) {
                ++feeds;
                EXPECT_DOUBLE_EQ(m.end.z, -.5);
                EXPECT_DOUBLE_EQ(p.Start(i).z, .04);
            }
        }
        EXPECT_EQ(feeds, 1) << line;
    }
    // G98 retracts to where the tool came from, G99 to R.
    EXPECT_DOUBLE_EQ(p.Moves()[p.MovesOfLine(3).second - 1].end.z, 1);
    EXPECT_DOUBLE_EQ(p.Moves()[p.MovesOfLine(7).second - 1].end.z, .04);
    // After G80, and after a motion word, a line is one move again.
    for (uint32_t line : {5u, 8u, 9u}) {
        const auto [first, last] = p.MovesOfLine(line);
        ASSERT_EQ(last - first, 1u) << line;
        EXPECT_EQ(p.Moves()[first].kind, mkRapid) << line;
    }
    ExpectPos(p.Moves().back().end, 5, 3, 1);
}

TEST(BackPlotReader, RotaryMovesTurnAboutXAndStartFromAngleZero) {
    const BackPlotProgram p = ReadBackPlot(
        "G00 Z1\nG00 A0 X0\nG01 A-90 X0 F20\nG01 A-86 X1\nG01 A-81 X1\n");
    ASSERT_TRUE(p.HasA());
    EXPECT_EQ(p.RotaryRadius(), 1.0);
    const std::vector<DrawnPoint> quarter = Vertices(p, 2);
    ASSERT_EQ(quarter.size(), 2u + 89u);  // one vertex a degree between
    // (0, 0, 1) lifted by 1 and turned by -90 about X: y = -(z + 1).
    EXPECT_NEAR(quarter.back().y, -2, 1e-12);
    EXPECT_NEAR(quarter.back().z, 0, 1e-12);
    EXPECT_EQ(Vertices(p, 3).size(), 2u);      // 4 degrees: one segment
    EXPECT_EQ(Vertices(p, 4).size(), 2u + 4u); // 5 degrees: four between
    EXPECT_NEAR(p.Extents().minY, -2, 1e-9);
    // A turn of millions of degrees is drawn with the vertices of ten rounds.
    const BackPlotProgram spin = ReadBackPlot("G01 A10000000 X1 F10\n");
    const std::vector<DrawnPoint> v = Vertices(spin, 0);
    EXPECT_EQ(v.size(), 3601u);
    EXPECT_NEAR(v[1].x, 1.0 / 3600, 1e-12);
    // A program read after one that ended turned starts at angle 0.
    const BackPlotProgram next = ReadBackPlot("G01 X1 F10\n");
    EXPECT_EQ(next.Start(0).a, 0);
    EXPECT_EQ(Vertices(next, 0).size(), 2u);
    EXPECT_FALSE(next.HasA());
}

// Words the interpreter reads whatever blanks stand inside them, the turns of
// an arc's P word, and a switch of units: each as the interpreter reads it,
// or the line skipped and counted.
TEST(BackPlotReader, BlanksInsideWordsTurnsAndUnitSwitchesAsTheInterpreterReadsThem) {
    const BackPlotProgram blanks = ReadBackPlot("G 1 X 1 0.5 Y - 2 Z. 5\nX1 Y2\tZ3\n");
    ASSERT_EQ(blanks.Moves().size(), 2u);
    EXPECT_EQ(blanks.Moves()[0].kind, mkFeed);
    ExpectPos(blanks.Moves()[0].end, 10.5, -2, .5);
    ExpectPos(blanks.Moves()[1].end, 1, 2, 3);
    EXPECT_EQ(blanks.SkippedCount(), 0u);

    const BackPlotProgram turns =
        ReadBackPlot("G0 X50 Y0\nG2 X60 Y0 I5 J0 P2\nG3 X60 Y0 I-5 P3\nG2 X50 I-5 P1.5\nG2 X50 I-5 P0\nG1 X0\n");
    ASSERT_EQ(turns.Moves().size(), 4u);
    EXPECT_DOUBLE_EQ(turns.ArcOf(turns.Moves()[1]).sweep, 540);
    EXPECT_DOUBLE_EQ(turns.ArcOf(turns.Moves()[2]).sweep, -1080);  // a full circle, three times
    ASSERT_EQ(turns.SkippedCount(), 2u) << "a P that is not a whole number from 1";
    EXPECT_EQ(turns.Skipped()[0].word, "P1.5");
    EXPECT_EQ(turns.Skipped()[1].line, 4u);
    ExpectPos(turns.Moves()[3].end, 0, 0, 0);
    ExpectPos(turns.Start(3), 60, 0, 0);  // the skipped lines moved nothing

    // Millimetres first: a later inch line's words are converted and Z,
    // which it leaves alone, stays at its 5 mm.
    const BackPlotProgram units = ReadBackPlot("G21\nG0 X0 Y0 Z5\nG20\nG1 X1\nG2 X1 Y1 I0 J.5\nG21 G1 X50\n");
    ASSERT_EQ(units.Moves().size(), 4u);
    ExpectPos(units.Moves()[1].end, 25.4, 0, 5);
    ExpectPos(units.Moves()[2].end, 25.4, 25.4, 5);
    EXPECT_NEAR(units.ArcOf(units.Moves()[2]).cy, 12.7, 1e-12);
    ExpectPos(units.Moves()[3].end, 50, 25.4, 5);
    const BackPlotProgram inch = ReadBackPlot("G20 G0 Z1\nG21 G1 X25.4\n");
    ExpectPos(inch.Moves()[1].end, 1, 0, 1);

    // An arc whose end lies off its circle is refused by the interpreter:
    // skipped; one off by what rounding leaves is drawn.
    const BackPlotProgram off = ReadBackPlot("G20\nG0 X1 Y1\nG3 X20 Y0 I15 J0\nG2 X3 Y1 I1.00004 J0\n");
    ASSERT_EQ(off.Moves().size(), 2u);
    ASSERT_EQ(off.SkippedCount(), 1u);
    EXPECT_EQ(off.Skipped()[0].line, 2u);
    EXPECT_EQ(off.Moves()[1].kind, mkArcCW);
}


// The window's display list holds every drawn vertex: the count it is
// bounded by is the count ForEachVertex gives, and a program beyond the
// bound gets a message instead of a window.
TEST(BackPlotReader, DrawnVerticesAreCountedAsDrawnAndBounded) {
    const BackPlotProgram mixed = ReadBackPlot(
        "G00 Z1\nG01 A-90 X0 F20\nG01 A-86 X1\nG01 A10000000 X1\nG02 X1 Y0 I-1 J0\nG03 X2 Y1 R1\n"
        "G02 X2 Y1 I0 J1 P20\nG81 X5 Y5 Z-1 R1\nX6\nG80\n");
    std::size_t drawn = 0;
    for (std::size_t i = 0; i < mixed.Moves().size(); ++i) drawn += Vertices(mixed, i).size();
    EXPECT_EQ(DrawnVertexCount(mixed), drawn);
    EXPECT_EQ(BackPlotDrawProblem(mixed), "");

    // Full circles of ten rounds and more: 3602 vertices each.
    std::string program = "G0 X1 Y0\n";
    for (int i = 0; i < 11104; ++i) program += "G2 X1 Y0 I-1 J0 P11\n";
    const BackPlotProgram within = ReadBackPlot(program);
    EXPECT_EQ(DrawnVertexCount(within), 39996610u);
    EXPECT_EQ(BackPlotDrawProblem(within), "");
    EXPECT_EQ(BackPlotDrawProblem(ReadBackPlot(program + "G2 X1 Y0 I-1 J0 P11\n")),
              "The program's moves make 40000212 points to draw: the back plot draws up to 40000000.");
}

// Arcs are divided by their size: every chord keeps within the chord error
// of its arc (a thousandth of a millimetre), in steps of at least a degree,
// so a small arc takes a few vertices where a large one takes one a degree.
TEST(BackPlotReader, ArcsAreDividedByTheirSizeWithinTheChordError) {
    struct Case {
        const char* units;
        double radius;  // in the program's unit
        double sweep;   // degrees, clockwise
        int chords;
    } cases[] = {
        {"G21", 0.2, 270, 24},       // a 0.4 mm arc: 280 vertices a degree apart before
        {"G21", 0.2, 90, 8},
        {"G20", 0.2 / 25.4, 270, 24},  // the same arc in inches
        {"G21", 0.0004, 180, 2},     // smaller than the error: steps of 90 degrees
        {"G21", 50, 270, 270},       // a degree a step
        {"G20", 2, 360, 360},
        {"", 0.2, 270, 119},         // no unit: taken as inches, the finer
    };
    for (const Case& c : cases) {
        // From (r, 0) clockwise about the origin through the sweep.
        const double t = -c.sweep * kDegToRad;
        char program[256];
        std::snprintf(program, sizeof program, "%s\nG0 X%.12f Y0\nG2 X%.12f Y%.12f I%.12f J0\n", c.units,
                      c.radius, c.radius * std::cos(t), c.radius * std::sin(t), -c.radius);
        const BackPlotProgram p = ReadBackPlot(program);
        ASSERT_EQ(p.Moves().size(), 2u) << program;
        const double error = std::string(c.units) == "G21" ? 0.001 : 0.001 / 25.4;
        EXPECT_DOUBLE_EQ(p.ChordError(), error) << program;
        const std::vector<DrawnPoint> v = Vertices(p, 1);
        EXPECT_EQ(static_cast<int>(v.size()), c.chords + 2) << program;
        EXPECT_EQ(DrawnVertexCount(p), 2 + v.size()) << program;
        // Each chord's middle lies within the error of the arc, or the
        // chords are a degree each.
        for (std::size_t k = 2; k < v.size(); ++k) {
            const double mx = (v[k - 1].x + v[k].x) / 2, my = (v[k - 1].y + v[k].y) / 2;
            const double off = c.radius - std::hypot(mx, my);
            const double degree = c.radius * (1 - std::cos(0.5 * kDegToRad));
            EXPECT_LE(off, std::max(error, degree) * (1 + 1e-9)) << program << " chord " << k;
            EXPECT_GE(off, -1e-12) << program << " chord " << k;
            EXPECT_NEAR(std::hypot(v[k].x, v[k].y), c.radius, 1e-9) << program << " vertex " << k;
        }
    }

    // The contour of 200,000 such arcs: 56 million vertices before, beyond
    // what the window draws; now under 5 million.
    std::string program = "G21 G90 G91.1\nG0 X0 Y0\n";
    program.reserve(200000 * 40);
    char line[96];
    for (int i = 0; i < 200000; ++i) {
        std::snprintf(line, sizeof line, "G3 X%.4f Y0 I0.2 J0\nG1 X%.4f\n", 0.4 * (2 * i + 1), 0.4 * (2 * i + 2));
        program += line;
    }
    const BackPlotProgram many = ReadBackPlot(program);
    EXPECT_EQ(BackPlotDrawProblem(many), "");
    EXPECT_LT(DrawnVertexCount(many), 5000000u);
}

// An arc given by its radius: a radius of any size gives a finite centre on
// the right side and the right sweep (its square overflowed above 1.3e154:
// a centre and sweep of NaN); one too short to reach its end is skipped and
// counted, as the interpreter refuses it, unless it is short by no more
// than a part in 1e12 (then it is the half circle).
TEST(BackPlotReader, RadiusArcsOfAnySizeAndTooShortRadiiAsTheInterpreterHasThem) {
    struct Case {
        const char* arc;  // from (1, 0)
        bool drawn;
        double cx, cy, sweep;
    } cases[] = {
        {"G2 X3 Y0 R1", true, 2, 0, 180},
        {"G3 X3 Y0 R-1", true, 2, 0, -180},
        {"G2 X3 Y0 R1.0000000000005", true, 2, 0, 180},   // within a part in 1e12: reaches
        {"G2 X3 Y0 R0.9999999999995", true, 2, 0, 180},
        {"G2 X3 Y0 R0.4", false, 0, 0, 0},
        {"G3 X3 Y0 R-0.999999", false, 0, 0, 0},
        {"G2 X3 Y0 R0", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string program = std::string("G0 X1 Y0\n") + c.arc + "\nG1 X5\n";
        const BackPlotProgram p = ReadBackPlot(program);
        if (!c.drawn) {
            EXPECT_GE(p.SkippedCount(), 1u) << c.arc;
            continue;
        }
        EXPECT_EQ(p.SkippedCount(), 0u) << c.arc;
        ASSERT_EQ(p.Moves().size(), 3u) << c.arc;
        const PlotArc& a = p.ArcOf(p.Moves()[1]);
        // (A radius a part in 1e12 long puts the centre 1e-6 off the chord.)
        EXPECT_NEAR(a.cx, c.cx, 1e-5) << c.arc;
        EXPECT_NEAR(a.cy, c.cy, 1e-5) << c.arc;
        EXPECT_NEAR(a.sweep, c.sweep, 1e-3) << c.arc;
    }
    const BackPlotProgram shortArc = ReadBackPlot("G0 X1 Y0\nG2 X3 Y0 R0.4\nG1 X5\n");
    ASSERT_EQ(shortArc.SkippedCount(), 1u);
    EXPECT_EQ(shortArc.Skipped()[0].line, 1u);
    EXPECT_EQ(shortArc.Skipped()[0].word, "arc radius too short to reach its end");
    ASSERT_EQ(shortArc.Moves().size(), 2u);
    EXPECT_EQ(shortArc.Moves()[1].kind, mkFeed);
    ExpectPos(shortArc.Start(1), 1, 0, 0);  // the skipped line moved nothing

    // Radii of up to 308 digits: a sweep of a hair, the centre far off on
    // the side the direction gives, every vertex finite and on the chord.
    for (const int digits : {100, 155, 200, 308}) {
        for (const char* arc : {"G2", "G3"}) {
            const std::string r = "9" + std::string(static_cast<std::size_t>(digits - 1), '0');
            const BackPlotProgram p = ReadBackPlot(std::string("G0 X1 Y0\n") + arc + " X3 Y0 R" + r + "\n");
            ASSERT_EQ(p.Moves().size(), 2u) << arc << " R of " << digits << " digits";
            const PlotArc& a = p.ArcOf(p.Moves()[1]);
            ASSERT_TRUE(std::isfinite(a.cx) && std::isfinite(a.cy) && std::isfinite(a.sweep)) << digits;
            EXPECT_GT(std::fabs(a.sweep), 0) << digits;
            EXPECT_LT(std::fabs(a.sweep), 1e-90) << digits;
            EXPECT_EQ(a.sweep > 0, arc[1] == '2') << digits;
            // Clockwise from (1, 0) to (3, 0) the short way: the centre below.
            EXPECT_EQ(a.cy < 0, arc[1] == '2') << digits;
            for (const DrawnPoint& d : Vertices(p, 1)) {
                ASSERT_TRUE(std::isfinite(d.x) && std::isfinite(d.y)) << digits;
                EXPECT_NEAR(d.y, 0, 1e-12) << digits;
            }
            const PlotExtents& e = p.Extents();
            EXPECT_DOUBLE_EQ(e.maxX, 3) << digits;
            EXPECT_DOUBLE_EQ(e.minY, 0) << digits;
            EXPECT_DOUBLE_EQ(e.maxY, 0) << digits;
        }
    }
}

// Inches of over 300 digits overflow as the millimetres of a program begun
// in millimetres: a radius so far off is
// still its chord, a centre so far off has no circle and its line is
// skipped (an infinite centre had been drawn, its vertices NaN).
TEST(BackPlotReader, ArcsOfInchesBeyondTheLargestMillimetres) {
    const std::string huge = "1" + std::string(307, '0');
    const BackPlotProgram radius = ReadBackPlot("G21 G0 X25.4 Y0\nG20 G2 X3 Y0 R" + huge + "\n");
    ASSERT_EQ(radius.SkippedCount(), 0u);
    ASSERT_EQ(radius.Moves().size(), 2u);
    const PlotArc& a = radius.ArcOf(radius.Moves()[1]);
    EXPECT_TRUE(std::isfinite(a.cx) && a.cy < 0 && std::isfinite(a.cy) && a.sweep > 0 && a.sweep < 1e-90);
    for (const DrawnPoint& d : Vertices(radius, 1)) {
        ASSERT_TRUE(std::isfinite(d.x) && std::isfinite(d.y));
        EXPECT_NEAR(d.y, 0, 1e-12);
    }
    for (const std::string& centre : {"I" + huge + " J0", "I0 J-" + huge}) {
        const BackPlotProgram p = ReadBackPlot("G21 G0 X25.4 Y0\nG20 G3 X1.5 Y0.5 " + centre + "\nG1 X2\n");
        ASSERT_EQ(p.SkippedCount(), 1u) << centre;
        EXPECT_EQ(p.Skipped()[0].word, "arc centre beyond the largest coordinate");
        ASSERT_EQ(p.Moves().size(), 2u);
        EXPECT_EQ(p.Moves()[1].kind, mkFeed);
        ExpectPos(p.Start(1), 25.4, 0, 0);  // the skipped line moved nothing
    }
}
