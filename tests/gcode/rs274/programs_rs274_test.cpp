// The programs of the golden-file tests, written for LinuxCNC (controller 1)
// and the standard interpreter (controller 2), run through rs274 without an
// error; and the interpreter catches the faults these controllers would.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "gcode_fixture.h"
#include "support/rs274.h"

using namespace morv;
using namespace morv::test;

namespace {

// Every tool the program changes to, with one diameter.
std::vector<Rs274Tool> ToolsOf(const std::string& program, double diameter, bool metric) {
    std::vector<Rs274Tool> tools;
    const std::regex change("M06 T([0-9]+)");
    for (auto it = std::sregex_iterator(program.begin(), program.end(), change); it != std::sregex_iterator(); ++it) {
        const int n = std::stoi((*it)[1]);
        if (n > 0) tools.push_back({n, diameter, metric});
    }
    return tools;
}

std::string ReadData(const std::string& name) {
    std::ifstream f(std::string(MORV_TEST_DATA) + "/gcode/" + name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace

class Rs274Programs : public GcodeTest {
protected:
    void ExpectRuns(const std::string& program, const std::string& what, double diameter = 0.25) {
        const Rs274Run run = RunRs274(program, ToolsOf(program, diameter, false));
        EXPECT_TRUE(run.Ok()) << what << ":\n" << run.errors << program;
        EXPECT_FALSE(run.moves.empty() && program.find("G01") != std::string::npos) << what;
    }
};

TEST_F(Rs274Programs, GoldenFilesForLinuxCncAndTheStandardRun) {
    MORV_NEED_RS274();
    ExpectRuns(ReadData("empty_c1.tap"), "empty_c1.tap");
    ExpectRuns(ReadData("empty_c2.tap"), "empty_c2.tap");
    ExpectRuns(ReadData("probe_project.tap"), "probe_project.tap", 6 / 25.4);
}

// The golden scenarios of the profile and drilling tests, written for
// controllers 1 and 2 in both arc-centre modes.
TEST_F(Rs274Programs, GoldenScenariosRunForLinuxCncAndTheStandard) {
    MORV_NEED_RS274();
    for (const char* controller : {"1", "2"}) {
        for (const char* absIJ : {"False", "True"}) {
            settings.SaveSetting("Options", "Controller", controller);
            settings.SaveSetting("Options", "AbsIJ", absIJ);
            const std::string what = std::string("controller ") + controller + " AbsIJ " + absIJ;
            for (int op : {opOffsetOut, opOffsetIn}) {
                for (int strategy = 0; strategy < 3; ++strategy) {
                    for (int milltype : {0, 1}) {
                        MQEntry& e = Entry(0, op, 0);
                        e.depth = 0.75;
                        e.step = 0.25;
                        e.lilocompstrat = static_cast<int16_t>(strategy);
                        e.milltype = static_cast<int16_t>(milltype);
                        ExpectRuns(Generate(), what + " profile");
                    }
                }
            }
            // A full circle (arc-centre mode) and the four drilling cycles,
            // with and without the precision approach.
            ResetQueue(MQ);
            ShapeSlots[2].grp = {Chain({Arc(1, 2, 1, 2, 2, 2, 360)}, true)};
            ShapeSlots[2].hand = 1;
            MQEntry& circle = Entry(0, opOffsetOut, 2);
            circle.depth = 0.1;
            circle.step = 0.1;
            AllDrillCycles(1);
            ExpectRuns(Generate(), what + " circle and drilling");
            ResetQueue(MQ);
        }
    }
}

// A tool without a description is named by its diameter as the entry keeps
// it, in the tool's own unit, which the comment names: a metric tool in an
// inch program, an inch tool in a metric one.
TEST_F(Rs274Programs, ToolCommentNamesTheUnitOfTheDiameter) {
    MORV_NEED_RS274();
    settings.SaveSetting("Options", "Controller", "1");
    struct Row {
        bool metricProgram;
        double diameter;
        bool metricTool;
        const char* comment;
    };
    const Row rows[] = {{false, 6, true, "Tool diameter: 6 mm "}, {true, 0.25, false, "Tool diameter: 0.25 in "}};
    for (const Row& r : rows) {
        settings.SaveSetting("Options", "Metric", r.metricProgram ? "True" : "False");
        MQEntry& e = Entry(0, opDrillStd, 1);
        e.depth = -0.5;
        e.retract = 0.04;
        e.ToolDesc.clear();
        e.tooldia = r.diameter;
        e.tmetric = r.metricTool;
        const std::string program = Generate();
        const double inProgramUnit = r.diameter * (r.metricProgram == r.metricTool ? 1 : r.metricProgram ? 25.4 : 1 / 25.4);
        const Rs274Run run = RunRs274(program, ToolsOf(program, inProgramUnit, r.metricProgram));
        ASSERT_TRUE(run.Ok()) << run.errors << program;
        // The interpreter reads the comment back, quoted.
        std::string comments;
        for (const Rs274Call& c : run.calls)
            if (c.name == "COMMENT" && !c.args.empty()) comments += c.args[0] + "\n";
        EXPECT_NE(comments.find(std::string("\"") + r.comment + "\""), std::string::npos) << comments;
    }
}

// Mach and GBRL programs are checked as LinuxCNC takes them: the radius in P
// becomes the diameter in D of the dynamic form, just before the entry move.
TEST(Rs274, MachAndGbrlCompensationReadAsLinuxCnc) {
    EXPECT_EQ(AsLinuxCnc("G50  (reset scale 1:1)\r\nG00 X1.0000 Y-2.0000\r\nG42 P.1250\r\nG00 Z.1000\r\n"
                         "F10.0 G01 Z-.2500\r\nF20.0 G01 X1.0000 Y-1.0000\r\nG40  (cancel cutter radius comp)\r\n"),
              "G00 X1.0000 Y-2.0000\r\nG00 Z.1000\r\nF10.0 G01 Z-.2500\r\nG42.1 D0.2500\r\n"
              "F20.0 G01 X1.0000 Y-1.0000\r\nG40  (cancel cutter radius comp)\r\n");
    const std::string linuxcnc = "G00 X0 Y0\r\nG41.1 D.2500\r\nG01 X1 Y0 F5\r\n";
    EXPECT_EQ(AsLinuxCnc(linuxcnc), linuxcnc);
}

// The outside check sees the faults of programs these controllers refuse.
TEST(Rs274, InterpreterReportsWhatItRefuses) {
    MORV_NEED_RS274();
    struct Row {
        const char* program;
        const char* error;
    };
    const Row rows[] = {
        {"G20\nG00 X0 Y1\nG41 P.1250\nG01 X0 Y0 F10\nM30\n", "P word"},
        {"G20\nG00 X1 Y2\nG01 Z-.1 F10\nG02 X3 Y2 I2 J2\nM30\n", "Radius to end of arc differs"},
        {"G20\nG83 G99 X1 Y1 Z-.5 Q-.05 R.04 F8\nM30\n", "Negative or zero q value used"},
        {"G20\nG00 X0 Y1\nG41.1 D.25\nG01 Z-.1 F10\nG01 X1 Y1\nM30\n", "entry move"},
    };
    for (const Row& r : rows) {
        const Rs274Run run = RunRs274(r.program);
        EXPECT_FALSE(run.Ok()) << r.program;
        EXPECT_NE(run.errors.find(r.error), std::string::npos) << r.program << run.errors;
    }
    // And what it reads back of a good program.
    const Rs274Run run = RunRs274("G21\nM06 T2\nG00 X1 Y1\nG41.1 D2\nG01 X1 Y-5 F100\nG03 X3 Y-3 I2 J0\nG40\nM30\n",
                                  {{2, 2, true}});
    ASSERT_TRUE(run.Ok()) << run.errors;
    EXPECT_EQ(run.units, std::vector<std::string>{"CANON_UNITS_MM"});
    EXPECT_EQ(run.toolChanges, std::vector<int>{2});
    ASSERT_EQ(run.moves.size(), 3u);
    EXPECT_EQ(run.moves[0].kind, Rs274Move::Kind::Traverse);
    EXPECT_EQ(run.moves[1].comp, 'L');
    const Rs274Move& arc = run.moves[2];
    EXPECT_EQ(arc.kind, Rs274Move::Kind::Arc);
    EXPECT_EQ(arc.rotation, 1);
    EXPECT_NEAR(arc.centre.x, 3, 1e-4);
    EXPECT_NEAR(arc.centre.y, -5, 1e-4);
    EXPECT_EQ(arc.tool, 2);
}
