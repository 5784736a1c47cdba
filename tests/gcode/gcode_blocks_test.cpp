/*
 * Checks the exact text of generated G-code, from single numbers up to whole programs. The first
 * tests call the formatting functions directly. The fixture tests fill queue entries, shape slots
 * and a settings store, then either generate a complete program or call Begin() and a single
 * writer method and compare Written() with the expected lines. A program object carries state
 * between its blocks, such as tool, speed and safe height, so a full program is written in order:
 * header, tool change, entry start, cut, foot, entry end, program end. Settings saved in a test
 * stay in force until that test changes them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <utility>

#include "gcode/gcode_format.h"
#include "gcode/gcode_writers.h"
#include "gcode_fixture.h"

using namespace morv;
using namespace morv::test;

// The three formats differ in precision and in the leading zero. Coordinates have four decimals
// and feeds one, both without a zero before the point, so 0.5 gives .5000 and .5. The short form
// keeps the zero and only the decimals it needs, so 250 stays 250. A value that rounds to zero
// must also lose its sign in the fixed formats, while the short form still shows -0.00004.
TEST(GcodeFormat, NumberTexts) {
    struct Row {
        double v;
        const char* coord;
        const char* feed;
        const char* shortText;
    };
    // The halfway rows work because 0.25 and 1.03125 are exact in binary, so they are true ties.
    // The last kept digit stays even: -0.25 gives -.2 and not -.3, and 1.03125 gives 1.0312 and
    // not 1.0313.
    const Row rows[] = {
        {0, ".0000", ".0", "0"},
        {0.5, ".5000", ".5", "0.5"},
        {-0.25, "-.2500", "-.2", "-0.25"},  // feed: half to even
        {1234.5, "1234.5000", "1234.5", "1234.5"},
        {250, "250.0000", "250.0", "250"},
        {12000.5, "12000.5000", "12000.5", "12000.5"},
        {-0.00004, ".0000", ".0", "-0.00004"},  // no "-.0000"
        {1.03125, "1.0312", "1.0", "1.03125"},  // halfway: to even
        {0.04, ".0400", ".0", "0.04"},
        {8.3e-313, ".0000", ".0", "0"},  // never an exponent (the fuzz target's spindle speed)
    };
    for (const Row& r : rows) {
        EXPECT_EQ(CoordText(r.v), r.coord) << r.v;
        EXPECT_EQ(FeedText(r.v), r.feed) << r.v;
        EXPECT_EQ(ShortText(r.v), r.shortText) << r.v;
    }
}

// Round brackets become square ones, since a closing parenthesis would end the G-code comment and
// let the rest run as commands. Control characters, including line breaks, tab and DEL, are
// dropped for the same reason: text after a line break would be a block of its own. Bytes of UTF-8
// letters pass through unchanged.
TEST(GcodeFormat, CommentSafeCannotCloseTheComment) {
    EXPECT_EQ(CommentSafe("1/4 (6.35mm) end mill"), "1/4 [6.35mm] end mill");
    EXPECT_EQ(CommentSafe("bit)\r\nM30\n(x"), "bit]M30[x");
    EXPECT_EQ(CommentSafe("Fr\xc3\xa4ser\t\x7f"), "Fr\xc3\xa4ser");
}

class ProgramBlocks : public GcodeTest {};

TEST_F(ProgramBlocks, NoEntryCheckedGivesHeaderAndEnd) {
    // Every controller is told the unit; only Mach and LinuxCNC the arc mode.
    const int headerLines[] = {10, 9, 8, 8};
    for (int c = 0; c < 4; ++c) {
        settings.SaveSetting("Options", "Controller", std::to_string(c));
        std::string text = Generate();
        ExpectGolden("empty_c" + std::to_string(c) + ".tap", text);
        // Two lines for the program end follow the header, so controller 0 gives 10 + 2 = 12
        // lines. With no entry checked, nothing may stand between the two parts.
        EXPECT_EQ(CountLines(text), headerLines[c] + 2) << "controller " << c;
    }
    // Controller 0 in millimetres with absolute arc centres.
    settings.SaveSetting("Options", "Controller", "0");
    settings.SaveSetting("Options", "Metric", "True");
    settings.SaveSetting("Options", "AbsIJ", "True");
    std::string text = Generate();
    EXPECT_NE(text.find("G90.1 (IJ absolute arcs)\r\nG21  (metric mode)\r\n"), std::string::npos);
    // AbsIJ is still True here, yet controller 2 gets no arc mode line: G21 must follow G80
    // directly.
    settings.SaveSetting("Options", "Controller", "2");
    text = Generate();
    EXPECT_NE(text.find("G80  (cancel canned cycle)\r\nG21  (metric mode)\r\n"), std::string::npos);
}

TEST_F(ProgramBlocks, EveryLineEndsWithCrLf) {
    // The block mixes a bare LF with a CRLF and has no line break at its end. The output must turn
    // both into CRLF without doubling the CR, and must close the last line itself.
    settings.SaveSetting("Options", "GblkPS", "(start a)\nG54\r\n(start b)");
    Entry(0, opOffsetOut, 0);
    std::string text = Generate();
    // This has to stop the test on failure, because size() - 2 is unsigned and would wrap around
    // to a huge position for a shorter text.
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    // Both directions are checked, since a search for bare LF alone would miss a stray CR. The
    // index tests come first in each condition, so neither neighbour is read outside the text.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at " << i;
        }
        if (text[i] == '\r') {
            EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "bare CR at " << i;
        }
    }
    EXPECT_NE(text.find(" \r\n(User block at program start)\r\n(start a)\r\nG54\r\n(start b)\r\n"),
              std::string::npos);
}

// Entries 0 and 1 share tool 3, so the second writes no change. Tool 0 is never taken as already
// loaded: entries 2 and 3 both have it and both write a change, which gives one T3 and two T0. The
// retract height is set because a standard drill entry without one is refused.
TEST_F(ProgramBlocks, ToolChangeOnlyWhenTheToolChanges) {
    for (int i = 0; i < 3; ++i) Entry(i, opDrillStd, 1).retract = 0.1;
    MQ[2].toolnr = 0;
    Entry(3, opDrillStd, 1).retract = 0.1;
    MQ[3].toolnr = 0;
    std::string text = Generate();
    std::size_t t3 = 0, t0 = 0;
    // The increment moves the search one character past the last match; without it find() would
    // return the same place forever.
    for (std::size_t p = 0; (p = text.find("M06 T3 (tool change)", p)) != std::string::npos; ++p) ++t3;
    for (std::size_t p = 0; (p = text.find("M06 T0 (tool change)", p)) != std::string::npos; ++p) ++t0;
    EXPECT_EQ(t3, 1u);
    EXPECT_EQ(t0, 2u);
}

// Two programs written side by side, a block of one and then a block of the
// other, are each the same as when written alone: the writers of one program
// keep nothing in common with another (tool and speed memory, unit, dialect).
TEST_F(ProgramBlocks, ProgramsWrittenSideBySideAreTheSameAsAlone) {
    using Cut = std::function<void(EntryWriter&)>;
    // The second store differs from the fixture's in dialect, unit and safe height, so any of
    // these leaking from one program into the other would change its text.
    MemorySettingsStore gbrlMetric;
    SetupReg(gbrlMetric, "/tmp/Morv.tap");
    gbrlMetric.SaveSetting("Options", "Controller", "3");
    gbrlMetric.SaveSetting("Options", "Metric", "True");
    gbrlMetric.SaveSetting("Constraint", "SafeZ", "5");
    MQEntry& drill = Entry(0, opDrillPeck, 1);
    drill.depth = 0.5;
    drill.step = 0.1;
    drill.retract = 0.04;
    MQEntry& contour = Entry(1, opCenterLineA, 0);
    contour.depth = 2;
    contour.step = 1;
    contour.speed = 9000;
    ElementList square = ShapeSlots[0].grp[0].elements;
    // Half of the entry's speed of 9000 on a single element forces a speed change within the cut,
    // so the writer has to remember the current speed. That is the S4500 looked for below.
    square[2].speedpct = 50;
    const ElementList points = {Line(1, 1, 1, 1), Line(2.5, -0.75, 2.5, -0.75)};
    const Cut drillCut = [&](EntryWriter& w) { w.WritePeckDrilling(points); };
    const Cut contourCut = [&](EntryWriter& w) { w.WriteDepthPassContour(square); };

    // Holds everything one program needs, so that two jobs can be advanced in turn. A step is one
    // block, and Step() returns false once the program end has been written, which is what stops
    // the loops below.
    struct Job {
        Job(const ISettingsStore& settings, const MQEntry& entry, Cut cut)
            : program(settings, text), writer(program, entry), cut(std::move(cut)) {}
        // The header, the entry's blocks and cut, then the end: one step each.
        bool Step(int i) {
            switch (i) {
            case 0: program.WriteHeader(); break;
            case 1: writer.WriteToolChange("Z"); break;
            case 2: writer.WriteEntryStart(ekPlain); break;
            case 3: cut(writer); break;
            case 4: writer.WriteFoot("Z"); break;
            case 5: writer.WriteEntryEnd(ekPlain); break;
            case 6: program.WriteEnd(); break;
            default: return false;
            }
            return true;
        }
        // The order of these members matters. They are constructed as declared, and the
        // constructor hands text to program and program to writer, so each must exist before the
        // next one.
        StringBuilder text;
        GcodeProgram program;
        EntryWriter writer;
        Cut cut;
    };
    // The loop body is empty because the condition does the work: it writes steps 0 to 6 and ends
    // when step 7 returns false.
    auto alone = [](Job& job) {
        for (int i = 0; job.Step(i); ++i) {
        }
        return job.text.StringData();
    };
    Job drillAlone(settings, drill, drillCut), contourAlone(gbrlMetric, contour, contourCut);
    const std::string drillText = alone(drillAlone), contourText = alone(contourAlone);
    // Both jobs use tool 3, and the second is written after the first. A tool memory shared
    // between programs would make the contour leave out its tool change, so finding it in both
    // texts already proves part of the claim. These checks also keep the comparison below from
    // passing on two texts that lack the interesting blocks.
    EXPECT_NE(drillText.find("M06 T3 (tool change)\r\n"), std::string::npos) << drillText;
    EXPECT_NE(contourText.find("M06 T3 (tool change)\r\n"), std::string::npos) << contourText;
    EXPECT_NE(contourText.find("G21  (metric mode)\r\n"), std::string::npos) << contourText;
    EXPECT_NE(contourText.find("\r\nS4500\r\n"), std::string::npos) << contourText;

    Job a(settings, drill, drillCut), b(gbrlMetric, contour, contourCut);
    // Block i of a is followed by block i of b. Both jobs have the same seven steps, so they
    // finish together.
    for (int i = 0; a.Step(i) && b.Step(i); ++i) {
    }
    EXPECT_EQ(a.text.StringData(), drillText);
    EXPECT_EQ(b.text.StringData(), contourText);
}

TEST_F(ProgramBlocks, ToolBlockAndCoolant) {
    MQEntry& e = Entry(0, opDrillStd, 1);
    e.retract = 0.1;
    e.ToolDesc = "";
    e.tooldia = 6.35;
    // The diameter is printed in the tool's own unit and is not converted to the program's: 6.35
    // mm here, and .25 in further down.
    e.tmetric = true;  // a metric tool in an inch program
    e.speed = 12000.5;
    e.Flood = true;
    e.Mist = true;
    Begin();
    Writer().WriteToolChange("Z");
    EXPECT_EQ(Written(),
              " \r\n(Tool diameter: 6.35 mm )\r\nM05  (stop spindle)\r\nM06 T3 (tool change)\r\n"
              "M03 S12000.5 (spindle on)\r\nM08  (flood on)\r\nM07  (mist on)\r\n \r\nG00 Z1.0000\r\n");
    // The tool change also records the speed it started the spindle with, in the program's state.
    EXPECT_EQ(program->State().LastSpeed, 12000.5);
    e.tooldia = 0.25;
    e.tmetric = false;
    Begin();
    Writer().WriteToolChange("Z");
    EXPECT_NE(Written().find("(Tool diameter: 0.25 in )\r\n"), std::string::npos) << Written();
    // A description that tries to close the comment stays inside it.
    e.ToolDesc = "mill)\nM30 (";
    Begin();
    // The argument is the axis letter of the closing retract move, so X gives G00 X1.0000 where Z
    // gave G00 Z1.0000.
    Writer().WriteToolChange("X");
    EXPECT_NE(Written().find("(mill]M30 [ )\r\n"), std::string::npos);
    EXPECT_NE(Written().find("G00 X1.0000\r\n"), std::string::npos);
}

TEST_F(ProgramBlocks, EntryBlocksHomeAndUserBlocks) {
    Entry(0, opPosPause, 1).toolnr = 12;
    // In the start block the placeholder becomes the tool number, at both places where it stands.
    // It is case-sensitive, so the lower-case one stays as typed, and the end block is written
    // without any replacement.
    settings.SaveSetting("Options", "GblkMQS", "T<CTOOL> M6 (<CTOOL>) <ctool>");
    settings.SaveSetting("Options", "GblkMQE", "(end <CTOOL>)");
    Begin();
    Writer().WriteEntryStart(ekPlain);
    Writer().WriteEntryEnd(ekPlain);
    EXPECT_EQ(Written(),
              "G00 X0.0 Y0.0\r\n \r\n(User block at queue entry start)\r\nT12 M6 (12) <ctool>\r\n \r\n"
              " \r\n(User block at queue entry end)\r\n(end <CTOOL>)\r\n \r\nG00 X0.0 Y0.0\r\n");

    settings.SaveSetting("Options", "GblkMQS", "");
    settings.SaveSetting("Options", "GblkMQE", "");
    struct Row {
        const char* setup;
        int kind;
        const char* start;
        const char* end;
    };
    // For a rotary wrap the setup selects the linear axis that goes home together with A: 0 and 1
    // take X, 2 and 3 take Y, 5 takes Z, and 4 writes no move. An indexed rotary entry starts with
    // a single move but ends with two, A first and then X and Y. An unknown kind such as 7 writes
    // nothing.
    const Row rows[] = {
        {"3", ekRotaryWrap, "G00 A0.0 Y0.0\r\n", "G00 A0.0 Y0.0\r\n"},
        {"1", ekRotaryWrap, "G00 A0.0 X0.0\r\n", "G00 A0.0 X0.0\r\n"},
        {"5", ekRotaryWrap, "G00 A0.0 Z0.0\r\n", "G00 A0.0 Z0.0\r\n"},
        {"0", ekRotaryWrap, "G00 A0.0 X0.0\r\n", "G00 A0.0 X0.0\r\n"},
        {"2", ekRotaryWrap, "G00 A0.0 Y0.0\r\n", "G00 A0.0 Y0.0\r\n"},
        {"4", ekRotaryWrap, "", ""},
        {"0", ekIndexedRotary, "G00 A0.0 X0.0 Y0.0\r\n", "G00 A0.0\r\nG00 X0.0 Y0.0\r\n"},
        {"0", 7, "", ""},
    };
    for (const Row& r : rows) {
        settings.SaveSetting("Options", "4thsetup", r.setup);
        Begin();
        Writer().WriteEntryStart(r.kind);
        EXPECT_EQ(Written(), r.start) << r.setup << " " << r.kind;
        Begin();
        Writer().WriteEntryEnd(r.kind);
        EXPECT_EQ(Written(), r.end) << r.setup << " " << r.kind;
    }

    // HomeStart 0 writes no home line, the user block still comes.
    settings.SaveSetting("Options", "HomeStart", "0");
    settings.SaveSetting("Options", "GblkMQS", "M7");
    Begin();
    Writer().WriteEntryStart(ekPlain);
    EXPECT_EQ(Written(), " \r\n(User block at queue entry start)\r\nM7\r\n \r\n");
    // The contour writer relies on this flag: if it were true without a home move, a cut starting
    // at X0 Y0 would leave out its positioning move.
    EXPECT_FALSE(program->State().StartsAtHome);
}

TEST_F(ProgramBlocks, TransitPlaneRapid) {
    struct Row {
        const char* tplane;
        const char* tpprog;
        double z;
        const char* line;
    };
    // z: where the material still stands (the top, or the pass before).
    const Row rows[] = {
        {"0.1", "0", -0.3, "G00 Z.1000\r\n"},
        {"0.1", "1", -0.2, "G00 Z-.1000\r\n"},  // -0.2 + 0.1
        {"0,1", "1", -0.2, "G00 Z-.1000\r\n"},  // a comma reads the same
        {"0.1", "1", 5, ""},                    // at or above SafeZ: no transit line
        {"0.1", "1", 0.95, ""},
        {"0.1", "0", 0.5, ""},                  // never a rapid into the material
        {"1", "1", -0.3, ""},                   // at SafeZ: no transit line
        {"0", "1", -0.3, ""},
        {"-0.2", "0", -0.3, ""},
    };
    for (const Row& r : rows) {
        settings.SaveSetting("Constraint", "TPlane", r.tplane);
        settings.SaveSetting("Constraint", "TPprog", r.tpprog);
        Begin();
        Writer().RapidToTransitPlane(r.z);
        EXPECT_EQ(Written(), r.line) << r.tplane << " " << r.tpprog << " " << r.z;
    }
    // An empty TPlane means the unit's own value (inch: TPlanein 0.1).
    settings.SaveSetting("Constraint", "TPlane", "");
    settings.SaveSetting("Constraint", "TPprog", "");
    Begin();
    Writer().RapidToTransitPlane(-0.2);
    // The result is -0.2 + 0.1, so the plane is measured from the material here and is not the
    // absolute Z.1000.
    EXPECT_EQ(Written(), "G00 Z-.1000\r\n");
}

TEST_F(ProgramBlocks, SettingsNumbersReadTheSameEverywhere) {
    settings.SaveSetting("Constraint", "SafeZ", "1,5");
    EXPECT_EQ(Begin().State().SafeZ, 1.5);
    settings.SaveSetting("Constraint", "SafeZ", "");
    settings.SaveSetting("Constraint", "SafeZin", "0.75");
    EXPECT_EQ(Begin().State().SafeZ, 0.75);
    // Switching the unit selects a different setting and does not convert the inch one: 0.75 in
    // would be 19.05 mm, not 20.
    settings.SaveSetting("Options", "Metric", "True");
    EXPECT_EQ(Begin().State().SafeZ, 20);  // SafeZmm default
    settings.SaveSetting("Options", "Controller", "");
    EXPECT_EQ(Begin().State().Controller, ctMach);
}

// Each row breaks one thing and names the queue entry that must be blamed, or -1 when the fault
// lies in the settings and not in an entry.
TEST_F(ProgramBlocks, FailuresWriteNoProgram) {
    struct Row {
        const char* what;
        // The setup is stored as a function because it must run inside the loop, after the queue
        // has been reset; changes made while the table is built would be wiped.
        std::function<void()> setup;
        int entry;
        const char* message;
    };
    const Row rows[] = {
        {"controller", [&] { settings.SaveSetting("Options", "Controller", "7"); }, -1,
         "The controller setting (7) is not one of 0 to 3"},
        {"zero step",
         [&] {
             MQEntry& e = Entry(4, opOffsetIn, 0);
             e.depth = 0.5;
             e.step = 0;
         },
         4,
         "Queue entry 4 (Offset In): Step must not be zero"},
        {"too many passes",
         [&] {
             MQEntry& e = Entry(2, opOffsetOut, 0);
             e.depth = 100;
             // A depth of 100 in steps of 0.001 would take 100000 passes, ten times the limit.
             e.step = 0.001;
         },
         2, "Queue entry 2 (Offset Out): The cut would take more than 10000 depth passes"},
        {"zero peck",
         [&] {
             MQEntry& e = Entry(0, opDrillPeck, 1);
             e.retract = 0.1;
             e.step = 0;
         },
         0,
         "Queue entry 0 (Drill Peck): Peck must not be zero"},
        {"negative peck",
         [&] {
             MQEntry& e = Entry(0, opDrillRapidPk, 1);
             e.retract = 0.1;
             e.step = -0.05;
         },
         0, "Queue entry 0 (Drill RapidPk): Peck must be greater than zero"},
        {"zero retract", [&] { Entry(0, opDrillStd, 1); }, 0,
         "Queue entry 0 (Drill Std): Retract height must be greater than 0"},
        {"peck checked before the approach",
         [&] {
             MQEntry& e = Entry(0, opDrillPeck, 1);
             e.retract = 0.1;
             e.step = 0.05;
             e.PAenable = true;
             e.PAdist = 1;
         },
         0, "Queue entry 0 (Drill Peck): Enter the precision approach feed > 0"},
        {"approach feed",
         [&] {
             MQEntry& e = Entry(0, opPosPause, 1);
             e.PAenable = true;
             e.PAdist = 1;
         },
         0, "Queue entry 0 (Pos/Pause): Enter the precision approach feed > 0"},
        // What cuts nothing, or to no end.
        {"depth above the top",
         [&] {
             MQEntry& e = Entry(0, opOffsetOut, 0);
             // The full depth counts from Z0 and not from ztop, so a depth of 0.5 means -.5, which
             // is above a top of -1. The contour type differs and measures its depth from the top.
             e.ztop = -1;
             e.depth = 0.5;
         },
         0, "Queue entry 0 (Offset Out): The full depth (-.5) lies above the top of the work (-1): the entry "
            "would cut nothing"},
        {"hole of no depth",
         [&] {
             MQEntry& e = Entry(0, opDrillStd, 1);
             e.retract = 0.1;
             // A depth equal to the top is refused too, since the hole would have no length. A
             // contour entry, by contrast, accepts a depth of 0 as one pass at the top.
             e.depth = 0;
         },
         0, "Queue entry 0 (Drill Std): The full depth (0) is not below the top of the work (0): the entry would "
            "cut nothing"},
        {"retract in the material",
         [&] {
             MQEntry& e = Entry(0, opDrillStd, 1);
             e.retract = 0.1;
             e.ztop = 0.5;
         },
         0, "Queue entry 0 (Drill Std): The retract height (.1) must be above the top of the work (.5)"},
        // Every value the operation panel refuses, refused with its words.
        {"negative dwell",
         [&] {
             MQEntry& e = Entry(0, opDrillDwell, 1);
             e.retract = 0.1;
             e.time = -1;
         },
         0, "Queue entry 0 (Drill Dwell): Dwell time must be greater than or equal to 0"},
        {"approach angle beyond a turn",
         [&] {
             MQEntry& e = Entry(0, opPosPause, 1);
             e.PAenable = true;
             // One degree past the largest angle accepted. Distance and feed are given valid
             // values so that the angle is the only thing left to refuse.
             e.PAangle = 360;
             e.PAdist = 1;
             e.PAfeed = 1;
         },
         0, "Queue entry 0 (Pos/Pause): Enter the precision approach angle <= 359 degrees"},
        {"no spindle speed", [&] { Entry(0, opOffsetOut, 0).speed = 0; }, 0,
         "Queue entry 0 (Offset Out): Spindle speed must be greater than zero"},
        {"drill without a diameter",
         [&] {
             MQEntry& e = Entry(0, opDrillStd, 1);
             e.retract = 0.1;
             e.tooldia = 0;
         },
         0, "Queue entry 0 (Drill Std): Tool diameter must be greater then 0"},
        {"flat wrap",
         [&] {
             MQEntry& e = Wrap(0, 0);
             e.scaleratio2 = 0;
         },
         0, "Queue entry 0 (4th Axis): Aspect ratio must be greater than zero"},
        {"negative tool", [&] { Entry(0, opOffsetOut, 0).toolnr = -5; }, 0,
         "Queue entry 0 (Offset Out): Tool number -5 is not a tool: tool numbers are 0 to 255"},
        {"tool above 255", [&] { Entry(2, opDrillStd, 1).toolnr = 256; }, 2,
         "Queue entry 2 (Drill Std): Tool number 256 is not a tool: tool numbers are 0 to 255"},
        {"slot", [&] { Entry(0, opDrillStd, 1).pshape = 11; }, 0,
         "Queue entry 0 (Drill Std): Shape slot 11 does not exist"},
        {"empty slot",
         [&] {
             MQEntry& e = Entry(1, opOffsetOut, 5);
             e.step = 0.1;
         },
         1, "Queue entry 1 (Offset Out): Shape slot 5 holds no chain to cut"},
        {"approach angle",
         [&] {
             MQEntry& e = Entry(6, opPosPause, 1);
             e.PAenable = true;
             // Infinity is also beyond 359 degrees, but the message must be the one about finite
             // numbers, so that check has to come before the range check.
             e.PAangle = std::numeric_limits<double>::infinity();
             e.PAdist = 1;
             e.PAfeed = 1;
         },
         6, "Queue entry 6 (Pos/Pause): The entry holds a value that is not a finite number"},
        {"huge coordinate",
         [&] {
             // This value is finite and passes the check for finite numbers; only the limit on
             // coordinates in the written program catches it. No other row uses slot 7, which
             // matters because the shape slots are not reset between rows.
             ShapeSlots[7].grp = {Chain({Line(1e308, 0, 1e308, 0)}, false)};
             MQEntry& e = Entry(0, opPosPause, 7);
             e.PAenable = true;
             e.PAangle = 0;
             e.PAdist = 1;
             e.PAfeed = 1;
         },
         0,
         "Queue entry 0 (Pos/Pause): The program would hold a coordinate of 1E+308, beyond the 1000000 a machine "
         "can carry out"},
        {"thread without its pitch", [&] { Entry(3, opThreadMill, 0); }, 3,
         "Queue entry 3 (Thread Mill): The TPI must be greater than 0"},
    };
    for (const Row& r : rows) {
        ResetQueue(MQ);
        // The first row leaves controller 7 in the store, and the later rows would fail on it
        // before reaching their own fault.
        settings.SaveSetting("Options", "Controller", "0");
        r.setup();
        GcodeResult res = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
        EXPECT_FALSE(res.ok) << r.what;
        EXPECT_EQ(res.entry, r.entry) << r.what;
        EXPECT_EQ(res.message, r.message) << r.what;
        EXPECT_TRUE(res.error.has_value()) << r.what;
        // An entry's failure is the entry's, the user's to mend.
        EXPECT_EQ(res.refused, r.entry >= 0) << r.what;
        // Whatever was written before the failure must not be handed out, so a caller cannot
        // mistake part of a program for a whole one.
        EXPECT_EQ(res.program, "") << r.what;
    }
}

TEST_F(ProgramBlocks, TypesWithoutGcodeWriteNothing) {
    Entry(0, opPosPause, 1);
    Entry(1, opOffset, 0);
    Entry(2, opTapHead, 0);
    Entry(3, opSpline, 0);
    Entry(4, 40, 0);
    std::string text = Generate();
    // Generates again with only the first entry selected. Equal texts show that the other types,
    // including the unknown type 40, add nothing at all, neither a tool change nor home moves.
    Entry(0, opPosPause, 1);
    for (int i = 1; i <= 4; ++i) MQ[static_cast<std::size_t>(i)].selected = false;
    EXPECT_EQ(text, Generate());
}

TEST_F(ProgramBlocks, NumbersIgnoreTheLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied because setlocale() may overwrite the string it returned on the next
    // call.
    std::string saved = old ? old : "C";
    MQEntry& e = Entry(0, opDrillDwell, 1);
    e.retract = 0.1;
    e.time = 0.5;
    e.depth = 0.25;
    std::string plain = Generate();
    // Both locales write a decimal comma. If neither is installed the comparison is skipped, and
    // only the check of the plain text below remains.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
        EXPECT_EQ(Generate(), plain);
    }
    // The locale belongs to the whole process, so it is put back before the test ends and cannot
    // affect later tests.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_NE(plain.find("G82 G99 X1.0000 Y1.0000 Z-.2500 P.5000 R.1000 F20.0\r\n"), std::string::npos);
}
