// A project as it comes from a file: the probe's fixture read through the
// project reader gives the same program as the probe prints.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/project_file.h"
#include "gcode_fixture.h"

using namespace morv;
using namespace morv::test;

namespace {

// Drives the G-code generator from project data that has passed through the project file format.
// The tests share the fixture's global-style state: ShapeSlots and MQ hold the project, settings
// holds the machine options, and Generate turns them into program text. One test reads a stored
// project and compares its program with a golden file; the other writes a project to text, reads
// it back and compares the programs before and after. In both, the state is reset before the
// parsed slots and entries are copied in, and Generate runs last.
class GcodeProject : public GcodeTest {
protected:
    // The fixture's settings (tests/data/gcode/probe_settings.ini).
    void ProbeSettings() {
        settings.SaveSetting("Options", "Controller", "1");
        settings.SaveSetting("Options", "Metric", "True");
        settings.SaveSetting("Constraint", "SafeZ", "5");
        settings.SaveSetting("Constraint", "TPlane", "1");
    }
    // Two slots and five entries, three of them checked.
    void BuildProject() {
        // A closed outline: the arc runs from (40,0) to (40,20) about (40,10), so its radius is
        // 10, and the negative sweep bulges it out to x = 50.
        ShapeSlots[0].grp = {Chain({Line(0, 0, 40, 0), Arc(40, 0, 40, 20, 40, 10, -180), Line(40, 20, 0, 20),
                                    Line(0, 20, 0, 0)},
                                   true)};
        ShapeSlots[0].source = ssCAD;
        MQEntry& out = Entry(0, opOffsetOut, 0);
        out.ToolDesc = "6mm end mill (2 flute)";
        out.tooldia = 6;
        out.tmetric = true;
        out.depth = 3;
        out.step = 1.5;
        out.feed = 600;
        out.Plunge = 200;
        out.lilocompstrat = 1;
        out.liloseg = 3;
        out.lilopos = 50;
        MQEntry& drill = Entry(1, opDrillPeck, 1);
        drill.selected = false;
        drill.retract = 2;
        drill.step = 1;
        MQEntry& peck = Entry(2, opDrillPeck, 1);
        peck.toolnr = 5;
        peck.ToolDesc = "";
        peck.tooldia = 3.3;
        peck.tmetric = true;
        peck.depth = 10;
        peck.retract = 2;
        peck.step = 2.5;
        peck.feed = 100;
        MQEntry& pp = Entry(3, opPosPause, 1);
        pp.PAenable = true;
        pp.PAangle = 180;
        pp.PAdist = 5;
        pp.PAfeed = 50;
        Entry(4, opOffsetIn, 0).selected = false;
    }
    std::string Fixture(const std::string& name) { return std::string(MORV_TEST_DATA) + "/gcode/" + name; }
};

}  // namespace

TEST_F(GcodeProject, FixtureProjectGivesTheProbesProgram) {
    // With this variable set, the project file is rewritten first and the test then reads its own
    // output. Settings are not passed to the writer, so ProbeSettings must supply them either way.
    if (std::getenv("MORV_UPDATE_GOLDEN")) {
        BuildProject();
        std::span<const ShapeSlot> slots(ShapeSlots.data(), kUserSlotCount);
        std::span<const MQEntry> entries(MQ.data(), 5);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // it is opened for reading below.
        std::ofstream(Fixture("probe_project.mvj"), std::ios::binary) << ProjectFileText(slots, entries);
    }
    std::ifstream f(Fixture("probe_project.mvj"), std::ios::binary);
    ASSERT_TRUE(f);
    std::stringstream bytes;
    bytes << f.rdbuf();
    ResetProjectState();
    ProjectReadResult read = ParseProjectFile(bytes.str(), nullptr);
    ASSERT_EQ(read.status, ProjectReadResult::Loaded);
    for (int s = 0; s < kUserSlotCount; ++s) ShapeSlots[static_cast<std::size_t>(s)] = read.data.shapeSlots[s];
    for (std::size_t i = 0; i < read.data.entries.size(); ++i) MQ[i] = read.data.entries[i];
    ProbeSettings();
    ExpectGolden("probe_project.tap", Generate());
}

// A contour entry with its own shape, tabs and ramp is cut the same after a
// trip through the project file.
TEST_F(GcodeProject, ContourEntrySurvivesTheFile) {
    MQEntry& e = Contour(0, 0, 3);
    RampAndTabs(e, 1.5);
    e.CLfinalstep = 0.25;
    e.depth = 3.25;
    e.GeomSrc = true;
    e.grp = {Rectangle()};
    // The slot holds a different, open chain, so a trip that lost the entry's own rectangle and
    // fell back to the slot would change the program.
    ShapeSlots[0].grp = {Chain({Line(0, 0, 1, 0)}, false)};
    ShapeSlots[0].source = ssCAD;
    const std::string before = Generate();
    // Guards against comparing two programs that both lack the feature: 3.25 depth less the 1.5
    // given to RampAndTabs is the 1.75 expected here.
    ASSERT_NE(before.find("G01 X42.0000 Z-1.7500 "), std::string::npos) << before;
    std::span<const ShapeSlot> slots(ShapeSlots.data(), kUserSlotCount);
    std::span<const MQEntry> entries(MQ.data(), 1);
    // The spans view the live arrays, so the text must be made before the reset.
    const std::string file = ProjectFileText(slots, entries);
    ResetProjectState();
    ProjectReadResult read = ParseProjectFile(file, nullptr);
    ASSERT_EQ(read.status, ProjectReadResult::Loaded);
    for (int s = 0; s < kUserSlotCount; ++s) ShapeSlots[static_cast<std::size_t>(s)] = read.data.shapeSlots[s];
    MQ[0] = read.data.entries[0];
    EXPECT_EQ(Generate(), before);
}
