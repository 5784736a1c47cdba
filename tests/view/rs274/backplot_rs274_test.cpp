// The back plot reads the programs the writers write as the RS274/NGC
// interpreter does: every feed and arc ends where the interpreter's
// canonical moves end (within the 1e-4 it prints), arcs turn the same way
// about the same centres, for every golden program and for programs written
// with absolute and relative arc centres, feed words first and rotary moves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "gcode_fixture.h"
#include "support/rs274.h"
#include "view/backplot_program.h"

using namespace morv;
using namespace morv::test;

namespace {

struct End {
    double x = 0, y = 0, z = 0, a = 0;
    bool arc = false;
    double cx = 0, cy = 0;
    int turn = 0;  // arcs: -1 clockwise, +1 counter-clockwise
};

// The interpreter is given the programmed path: cutter compensation and the
// scale reset it does not know are taken out (the lines stay, empty).
std::string ForInterpreter(const std::string& program) {
    std::istringstream in(program);
    std::string out, line;
    const std::regex drop("(^|\\s)(G41|G42|G50)(\\.1)?(\\s|$)");
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out += std::regex_search(line, drop) ? std::string() : line;
        out += "\n";
    }
    return out;
}

std::vector<Rs274Tool> ToolsOf(const std::string& program) {
    std::vector<Rs274Tool> tools;
    const std::regex change("M06 T([0-9]+)");
    for (auto it = std::sregex_iterator(program.begin(), program.end(), change); it != std::sregex_iterator(); ++it) {
        const int n = std::stoi((*it)[1]);
        if (n > 0) tools.push_back({n, 0.25, false});
    }
    return tools;
}

// The interpreter prints lengths in the unit in force; the back plot draws
// them in the unit the program's first G20 or G21 chose: converted here.
std::vector<End> InterpreterEnds(const Rs274Run& run) {
    std::vector<End> ends;
    const std::string model = run.units.empty() ? std::string() : run.units.front();
    double f = 1;
    for (const Rs274Call& c : run.calls) {
        if (c.name == "USE_LENGTH_UNITS" && !c.args.empty() && !model.empty()) {
            f = c.args[0] == model ? 1 : (model == "CANON_UNITS_MM" ? 25.4 : 1 / 25.4);
        } else if (c.name == "STRAIGHT_FEED") {
            ends.push_back({c.Arg(0) * f, c.Arg(1) * f, c.Arg(2) * f, c.Arg(3)});
        } else if (c.name == "ARC_FEED") {
            End e{c.Arg(0) * f, c.Arg(1) * f, c.Arg(5) * f, c.Arg(6), true, c.Arg(2) * f, c.Arg(3) * f};
            e.turn = c.Arg(4) < 0 ? -1 : 1;
            ends.push_back(e);
        }
    }
    return ends;
}

std::vector<End> OurEnds(const BackPlotProgram& p) {
    std::vector<End> ends;
    for (const PlotMove& m : p.Moves()) {
        if (m.kind == mkRapid) continue;
        End e{m.end.x, m.end.y, m.end.z, m.end.a};
        if (m.kind != mkFeed) {
            e.arc = true;
            e.cx = p.ArcOf(m).cx;
            e.cy = p.ArcOf(m).cy;
            e.turn = m.kind == mkArcCW ? -1 : 1;
        }
        ends.push_back(e);
    }
    return ends;
}

bool Same(const End& a, const End& b) {
    constexpr double tol = 1e-4;
    auto near = [](double u, double v) { return std::fabs(u - v) <= tol; };
    if (!near(a.x, b.x) || !near(a.y, b.y) || !near(a.z, b.z) || !near(a.a, b.a) || a.arc != b.arc) return false;
    return !a.arc || (near(a.cx, b.cx) && near(a.cy, b.cy) && a.turn == b.turn);
}

// Every feed and arc of ours, in order, among the interpreter's; pecking
// cycles (G73, G83) feed in more steps than the one move drawn per hole, so
// only there may the interpreter have feeds of its own between ours.
void ExpectSameEnds(const std::string& program, const std::string& what) {
    const BackPlotProgram p = ReadBackPlot(program);
    EXPECT_EQ(p.SkippedCount(), 0u) << what << ": " << (p.Skipped().empty() ? "" : p.Skipped()[0].word);
    const Rs274Run run = RunRs274(ForInterpreter(program), ToolsOf(program));
    ASSERT_TRUE(run.Ok()) << what << ":\n" << run.errors;
    const std::vector<End> ours = OurEnds(p), theirs = InterpreterEnds(run);
    const bool pecks = std::regex_search(program, std::regex("G(73|83)\\b"));
    if (!pecks) {
        ASSERT_EQ(ours.size(), theirs.size()) << what;
    }
    std::size_t j = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        while (pecks && j < theirs.size() && !Same(ours[i], theirs[j])) ++j;
        ASSERT_LT(j, theirs.size()) << what << ": move " << i << " not found";
        ASSERT_TRUE(Same(ours[i], theirs[j]))
            << what << ": move " << i << " (" << ours[i].x << ", " << ours[i].y << ", " << ours[i].z << ") vs ("
            << theirs[j].x << ", " << theirs[j].y << ", " << theirs[j].z << ")";
        ++j;
    }
    EXPECT_FALSE(ours.empty()) << what;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace

TEST(BackPlotRs274, GoldenProgramsEndEveryFeedAndArcWhereTheInterpreterDoes) {
    MORV_NEED_RS274();
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(MORV_TEST_DATA) + "/gcode")) {
        if (entry.path().extension() != ".tap") continue;
        const std::string text = ReadFile(entry.path());
        if (text.find("G01") == std::string::npos) continue;  // the empty programs
        ExpectSameEnds(text, entry.path().filename().string());
        ++files;
    }
    EXPECT_GE(files, 15);
}

class BackPlotWriters : public GcodeTest {};

// The writers' programs for each controller, with absolute and relative arc
// centres: profiles with arcs, a full circle, drilling cycles and a wrap.
TEST_F(BackPlotWriters, ProgramsOfEveryControllerAndArcModeMatchTheInterpreter) {
    MORV_NEED_RS274();
    ShapeSlots[2].grp = {Chain({Arc(1, 2, 1, 2, 2, 2, 360)}, true)};
    ShapeSlots[2].hand = 1;
    ShapeSlots[2].active = true;
    for (const char* controller : {"1", "2", "3"}) {
        for (const char* absIJ : {"False", "True"}) {
            settings.SaveSetting("Options", "Controller", controller);
            settings.SaveSetting("Options", "AbsIJ", absIJ);
            ResetQueue(MQ);
            MQEntry& profile = Entry(0, opOffsetOut, 0);
            profile.depth = 0.2;
            profile.step = 0.1;
            profile.lilocompstrat = 2;
            MQEntry& circle = Entry(1, opOffsetIn, 2);
            circle.depth = 0.1;
            circle.step = 0.1;
            AllDrillCycles(2);
            Wrap(10, 0);
            ExpectSameEnds(Generate(), std::string("controller ") + controller + " AbsIJ " + absIJ);
        }
    }
}

// Words with blanks inside, arcs of several turns and a switch of units in
// mid-program, as a hand-written program may have them.
TEST(BackPlotRs274, BlanksInWordsTurnsAndUnitSwitchesEndWhereTheInterpreterDoes) {
    MORV_NEED_RS274();
    ExpectSameEnds("G20 G17 G90 G91.1\nG0 X0 Y0 Z.2\nG 1 X . 4 1 Y - 2 F10\nG21\nG1 X25.4 Y0\n"
                   "G2 X25.4 Y25.4 I0 J12.7 P2\nG20\nG3 X1 Y0 I0 J-.5 P3\nG1 Z-.05\nG21 X50\nM2\n",
                   "hand-written");
}

// Arcs given by their radius, of both signs and of a radius of a million,
// end and turn about the centres the interpreter has (the centre of a far
// larger radius keeps fewer decimals than the 1e-4 compared here); one
// whose radius cannot reach its end is refused by the interpreter and
// skipped by the reader.
TEST(BackPlotRs274, RadiusArcsOfEverySizeAndOneTooShortAsTheInterpreterHasThem) {
    MORV_NEED_RS274();
    ExpectSameEnds("G21 G17 G90\nG0 X1 Y0 Z1\nG1 Z0 F100\nG2 X3 Y0 R1\nG3 X5 Y0 R-1.5\nG2 X7 Y1 R3\n"
                   "G3 X9 Y0 R1000000\nG1 X10\nM2\n",
                   "radius arcs");
    const std::string tooShort = "G21 G17 G90\nG0 X1 Y0 Z1\nG1 Z0 F100\nG2 X3 Y0 R0.4\nG1 X10\nM2\n";
    EXPECT_FALSE(RunRs274(tooShort, {}).Ok());
    const BackPlotProgram p = ReadBackPlot(tooShort);
    ASSERT_EQ(p.SkippedCount(), 1u);
    EXPECT_EQ(p.Skipped()[0].line, 3u);
}
