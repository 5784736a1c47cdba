// The gear cutting and thread milling writers: golden programs, the pass
// depths, the helix in every combination and the entries they refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gcode/gcode_gear.h"
#include "gcode/gcode_thread.h"
#include "gcode/gcode_writers.h"
#include "gcode_fixture.h"

using namespace morv;
using namespace morv::test;

namespace {

// Every line of the text that starts with `prefix`.
std::vector<std::string> LinesStarting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
        pos = end + 2;
    }
    return out;
}

}  // namespace

class GearThread : public GcodeTest {
protected:
    // The gear of the writer's worked example: 20 teeth, depth .1 in two
    // passes of equal depth, length .5, retract .05, a 1" cutter at feed 10.
    MQEntry& Gear(int index) {
        MQEntry& e = GearEntry(index, 20, 2, gpEqualDepth);
        e.ToolDesc = "1\" gear cutter";
        return e;
    }
    // An internal 1/2-13 UNC thread at (1, 2), half an inch deep, milled with
    // a quarter-inch thread mill.
    MQEntry& InchThread(int index) {
        MQEntry& e = Entry(index, opThreadMill, 0);
        e.ToolDesc = "1/4 thread mill";
        e.ThreadType = tuInch;
        e.time = 13;
        e.ThreadMajDia = 0.5;
        e.ThreadMinDia = 0.4167;
        e.depth = 0.5;
        e.step = 1;
        e.retract = 0.1;
        e.scaleratio1 = 1;
        e.scaleratio2 = 2;
        e.feed = 8;
        return e;
    }
    // An internal M10x1.5 thread 12 mm deep with a 6 mm thread mill, in a
    // metric program.
    MQEntry& MetricThread(int index) {
        settings.SaveSetting("Options", "Metric", "True");
        settings.SaveSetting("Constraint", "SafeZ", "20");
        settings.SaveSetting("Constraint", "TPlane", "2");
        MQEntry& e = InchThread(index);
        e.ToolDesc = "6 mm thread mill";
        e.tooldia = 6;
        e.tmetric = true;
        e.ThreadType = tuMetric;
        e.time = 1.5;
        e.ThreadMajDia = 10;
        e.ThreadMinDia = 8.376;
        e.depth = 12;
        e.scaleratio1 = 25;
        e.scaleratio2 = 30;
        e.feed = 200;
        return e;
    }
    // Slot 4: a point at (1, 1), an open line, and a full circle about (3, 1).
    void TwoLocations(MQEntry& e, double scale) {
        ShapeSlots[4].grp = {Chain({Line(1 * scale, 1 * scale, 1 * scale, 1 * scale)}, false),
                             Chain({Line(0, 0, scale, 0)}, false),
                             Chain({Arc(3.5 * scale, 1 * scale, 3.5 * scale, 1 * scale, 3 * scale, 1 * scale, 360)}, true)};
        ShapeSlots[4].active = true;
        e.multistrat = 1;
        e.pshape = 4;
    }
};

TEST_F(GearThread, PassDepthTablesForDepthOneInFourPasses) {
    struct Case {
        int type;
        std::vector<double> want;
    };
    for (const Case& c : {Case{gpEqualDepth, {0.25, 0.5, 0.75, 1}}, Case{gpConstVolume, {0.5, 0.7071, 0.8660, 1}},
                          Case{gpConstVolumeModified, {0.375, 0.7071, 0.8660, 1}}}) {
        const std::vector<double> got = GearPassDepths(c.type, 1, 4);
        ASSERT_EQ(got.size(), c.want.size()) << c.type;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.want[i], 5e-5) << c.type << " pass " << i;
    }
    // One pass is the full depth for every type; 2.5 passes round to two
    // that stop short of it; no depth or no passes, no table.
    for (int type : {0, 1, 2}) EXPECT_EQ(GearPassDepths(type, 0.3, 1), std::vector<double>{0.3});
    const std::vector<double> fractional = GearPassDepths(gpEqualDepth, 1, 2.5);
    ASSERT_EQ(fractional.size(), 2u);
    EXPECT_NEAR(fractional[1], 0.8, 1e-12);
    EXPECT_TRUE(GearPassDepths(gpEqualDepth, 0, 4).empty());
    EXPECT_TRUE(GearPassDepths(gpEqualDepth, 1, 0).empty());
}

TEST_F(GearThread, GearProgramOfTheWorkedExample) {
    Gear(0);
    const std::string text = Generate();
    ExpectGolden("gear_a_plus_conv.tap", text);
    EXPECT_NE(text.find("G00 Y.0500 X.2679\r\n"), std::string::npos);
    EXPECT_NE(text.find("G00 A.0000\r\nG01 Y-.0500 F10\r\nG01 X-.5000 F10\r\nG00 Y.0500\r\nG00 X.2679\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("G01 Y-.1000 F10\r\nG01 X-.5000 F10\r\nG00 Y.0500\r\nG00 X.3500\r\n"), std::string::npos);
    // Every pass visits every tooth once (beside the home lines of the
    // entry's start and end); the last pass is the full depth.
    EXPECT_EQ(LinesStarting(text, "G00 A").size(), 2u + 40u);
    EXPECT_EQ(LinesStarting(text, "G00 A0.0").size(), 2u);
    EXPECT_EQ(LinesStarting(text, "G01 Y-.1000").size(), 20u);
    // No safe-height retract in the gear's own tool block and foot.
    EXPECT_EQ(text.find("G00 Z"), std::string::npos);
}

TEST_F(GearThread, GearSetupsChooseAxesAndSigns) {
    struct Case {
        const char* setup;
        int milltype;
        const char* firstCut;  // the first pass's plunge and cut along the blank
    };
    for (const Case& c : {Case{"1", 0, "G01 Y.0500 F10\r\nG01 X.5000 F10"}, Case{"0", 1, "G01 Y.0500 F10\r\nG01 X-.5000 F10"},
                          Case{"2", 0, "G01 X.0500 F10\r\nG01 Y-.5000 F10"}, Case{"3", 0, "G01 X-.0500 F10\r\nG01 Y.5000 F10"}}) {
        settings.SaveSetting("Options", "4thsetup", c.setup);
        Gear(0).milltype = static_cast<int16_t>(c.milltype);
        EXPECT_NE(Generate().find(c.firstCut), std::string::npos) << c.setup << " " << c.milltype;
    }
}

TEST_F(GearThread, GearOnTheCPositionWarnsAfterWritingTheAPlusProgram) {
    Gear(0);
    const std::string aPlus = Generate();
    settings.SaveSetting("Options", "4thsetup", "5");
    GcodeResult r = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.program, aPlus);
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_NE(r.warnings[0].find(GearCPositionWarning()), std::string::npos);
    // A setup without axis letters is refused, not written without them.
    for (const char* setup : {"4", "9"}) {
        settings.SaveSetting("Options", "4thsetup", setup);
        r = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
        EXPECT_FALSE(r.ok) << setup;
        EXPECT_NE(r.message.find("has no axes for gear cutting"), std::string::npos) << r.message;
        EXPECT_EQ(r.program, "");
    }
}

TEST_F(GearThread, GearEntriesThatCannotBeCutAreRefused) {
    struct Case {
        const char* what;
        void (*change)(MQEntry&);
        const char* message;
    };
    const Case cases[] = {
        {"2 teeth", [](MQEntry& e) { e.ztop = 2; }, "number of teeth"},
        {"20.5 teeth", [](MQEntry& e) { e.ztop = 20.5; }, "number of teeth"},
        {"no passes", [](MQEntry& e) { e.step = 0; }, "number of passes"},
        {"2.5 passes", [](MQEntry& e) { e.step = 2.5; }, "number of passes"},
        {"deeper than the cutter", [](MQEntry& e) { e.depth = 1.2; }, "deeper than the cutter"},
        {"no depth", [](MQEntry& e) { e.depth = 0; }, "depth of cut > 0"},
        {"no cutter", [](MQEntry& e) { e.tooldia = 0; }, "Tool diameter"},
        {"no length", [](MQEntry& e) { e.scaleratio1 = 0; }, "length of cut"},
        {"negative retract", [](MQEntry& e) { e.scaleratio2 = -0.1; }, "retract"},
        {"no feed", [](MQEntry& e) { e.feed = 0; }, "Feed rate"},
    };
    for (const Case& c : cases) {
        c.change(Gear(0));
        const GcodeResult r = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_NE(r.message.find(c.message), std::string::npos) << c.what << ": " << r.message;
        EXPECT_EQ(r.program, "") << c.what;
    }
}

TEST_F(GearThread, ThreadGoldenProgramsAtOneAndTwoLocations) {
    InchThread(0);
    ExpectGolden("thread_inch_single.tap", Generate());
    TwoLocations(InchThread(0), 1);
    ExpectGolden("thread_inch_two.tap", Generate());
    MetricThread(0);
    ExpectGolden("thread_mm_single.tap", Generate());
    TwoLocations(MetricThread(0), 25.4);
    const std::string two = Generate();
    ExpectGolden("thread_mm_two.tap", two);
    // Each location starts afresh from the top, at its own centre: the
    // point's, then the circle's centre (not a point on the circle).
    EXPECT_EQ(LinesStarting(two, "G01 Z.0000").size(), 2u) << two;
    EXPECT_NE(two.find("G00 X25.4000 Y25.4000\r\n"), std::string::npos);
    EXPECT_NE(two.find("G00 X76.2000 Y25.4000\r\n"), std::string::npos);
}

TEST_F(GearThread, ThreadHelixEndsAtTheDepthWithThePitch) {
    // 13 TPI over .5": 6.5 turns, 13 half turns, the last ending at the depth.
    InchThread(0);
    const std::string text = Generate();
    const auto arcs = LinesStarting(text, "G02");
    ASSERT_EQ(arcs.size(), 13u) << text;
    EXPECT_NE(arcs.front().find("Z-.0385"), std::string::npos) << arcs.front();
    EXPECT_NE(arcs.back().find("Z-.5000"), std::string::npos) << arcs.back();
    for (const std::string& a : arcs) EXPECT_NE(a.find(" F8.0"), std::string::npos) << a;
    // A depth that is not whole half turns ends with a shorter arc.
    InchThread(0).depth = 0.52;
    const auto more = LinesStarting(Generate(), "G02");
    ASSERT_EQ(more.size(), 14u);
    EXPECT_NE(more.back().find("Z-.5200"), std::string::npos) << more.back();
}

TEST_F(GearThread, ThreadDirectionForEveryCombination) {
    struct Case {
        int side, hand, milltype;
        const char* arc;
        bool down;
    };
    const Case cases[] = {
        {tsInternal, thRight, 0, "G02", true},  {tsInternal, thRight, 1, "G03", false},
        {tsInternal, thLeft, 0, "G02", false},  {tsInternal, thLeft, 1, "G03", true},
        {tsExternal, thRight, 0, "G03", false}, {tsExternal, thRight, 1, "G02", true},
        {tsExternal, thLeft, 0, "G03", true},   {tsExternal, thLeft, 1, "G02", false},
    };
    for (const Case& c : cases) {
        MQEntry& e = InchThread(0);
        e.CLoffside = static_cast<int16_t>(c.side);
        e.CLpocketdir = static_cast<int16_t>(c.hand);
        e.milltype = static_cast<int16_t>(c.milltype);
        const std::string text = Generate();
        const std::string what = std::to_string(c.side) + std::to_string(c.hand) + std::to_string(c.milltype);
        const auto arcs = LinesStarting(text, c.arc);
        ASSERT_EQ(arcs.size(), 13u) << what << text;
        EXPECT_NE(arcs.back().find(c.down ? "Z-.5000" : "Z.0000"), std::string::npos) << what;
        EXPECT_EQ(LinesStarting(text, c.down ? "G01 Z.0000" : "G01 Z-.5000").size(), 1u) << what;
    }
}

TEST_F(GearThread, ThreadEntriesThatCannotBeCutAreRefused) {
    struct Case {
        const char* what;
        void (*change)(MQEntry&);
        const char* message;
    };
    const Case cases[] = {
        {"no pitch", [](MQEntry& e) { e.time = 0; }, "TPI must be greater than 0"},
        {"no depth", [](MQEntry& e) { e.depth = 0; }, "depth of the thread"},
        {"no feed", [](MQEntry& e) { e.feed = 0; }, "Feed rate"},
        {"no cutter", [](MQEntry& e) { e.tooldia = 0; }, "Tool diameter"},
        {"minor above major", [](MQEntry& e) { e.ThreadMinDia = 0.6; }, "minor diameter"},
        {"cutter too big", [](MQEntry& e) { e.tooldia = 0.45; }, "does not fit into the hole"},
        {"slot 10", [](MQEntry& e) { e.multistrat = 1; e.pshape = 10; }, "must be 0 to 9"},
        {"no location", [](MQEntry& e) { e.multistrat = 1; e.pshape = 0; }, "holds no point or full circle"},
        {"endless", [](MQEntry& e) { e.time = 1e9; }, "more than"},
    };
    for (const Case& c : cases) {
        c.change(InchThread(0));
        const GcodeResult r = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_NE(r.message.find(c.message), std::string::npos) << c.what << ": " << r.message;
        EXPECT_EQ(r.program, "") << c.what;
    }
}
