/*
 * Pins the answers of CheckOperation and of some single checks behind it: an empty string when the
 * panel passes, otherwise the message of the first check that fails. The table cases start from
 * the passing panel that Good builds, change one field and compare the text. Further cases take
 * values on the edge of a rule, panels with two bad fields and types that have no checks. Each
 * panel is local to its test, so the tests can run in any order. PanelNumber, which reads a number
 * out of panel text, is tested by itself at the end.
 */
#include "toolpath/op_checks.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/records.h"

using namespace morv;

namespace {

// A panel on which every check passes.
OpPanel Good() {
    OpPanel p;
    // What a box means depends on the operation type. Box 0 is the depth, box 1 the step or the
    // retract height, box 2 the dwell, peck or count, box 3 the start angle and box 4 the total
    // degrees.
    p.opinput = {"0.5", "0.1", "0.5", "0", "360"};
    p.pa = {"90", "0.2", "5"};
    p.paEnabled = true;
    p.tdia = "0.25";
    p.tspeed = "12000";
    p.tfeed = "20";
    p.tplunge = "10";
    // Blank stock to leave passes, unlike a blank depth or feed; a negative one is refused.
    p.leave = "";
    p.scale1Enabled = false;
    p.scale4 = "1";
    // Box 2 has to suit three readings at once: a dwell of at least 0, a peck above 0 and a whole
    // count from 2 to 3600. 3 fits them all, 0.5 would fail as a count.
    p.opinput[2] = "3";
    return p;
}

}  // namespace

// Messages are compared character by character, so a wording changed in the checks has to change
// in this table too.
TEST(OpChecks, EveryMessage) {
    struct Row {
        int op;
        // Takes the panel by reference and edits it in place, so it must be given a fresh copy.
        std::function<void(OpPanel&)> change;
        const char* message;
    };
    // The type picks which check reads a box: "0" in box 1 gives the step message for opOffsetOut
    // but the retract message for opDrillStd.
    const Row rows[] = {
        {opOffsetOut, [](OpPanel& p) { p.opinput[0] = ""; }, "Enter a depth to cut the shape"},
        {opOffsetIn, [](OpPanel& p) { p.opinput[1] = ""; }, "Enter a step value for the max depth of each pass"},
        {opOffsetOut, [](OpPanel& p) { p.opinput[1] = "0"; }, "Step must not be zero"},
        {opDrillStd, [](OpPanel& p) { p.opinput[1] = ""; }, "Enter a retract height for the tool after each hole"},
        {opDrillStd, [](OpPanel& p) { p.opinput[1] = "0"; }, "Retract height must be greater than 0"},
        {opDrillDwell, [](OpPanel& p) { p.opinput[2] = ""; },
         "Enter a dwell time in seconds for the tool to pause before retracting"},
        {opDrillDwell, [](OpPanel& p) { p.opinput[2] = "-1"; }, "Dwell time must be greater than or equal to 0"},
        {opDrillPeck, [](OpPanel& p) { p.opinput[2] = ""; }, "Enter a peck value for depth before clearing"},
        {opDrillRapidPk, [](OpPanel& p) { p.opinput[2] = "0"; }, "Peck must not be zero"},
        {opDrillPeck, [](OpPanel& p) { p.opinput[2] = "-0.5"; }, "Peck must be greater than zero"},
        {opCenterLineA, [](OpPanel& p) { p.opinput[2] = ""; }, "Enter the nimber of occurences in entered angle"},
        {opCenterLineA, [](OpPanel& p) { p.opinput[2] = "1.5"; }, "Number of occurences must be greater than 1"},
        // The writer's rule, which the panel shares: whole positions only.
        {opCenterLineA, [](OpPanel& p) { p.opinput[2] = "2.5"; },
         "The number of index positions (2.5) must be a whole number from 2 to 3600"},
        {opCenterLineA, [](OpPanel& p) { p.opinput[3] = ""; },
         "Enter the 4th axis start angle for the first occurence"},
        {opCenterLineA, [](OpPanel& p) { p.opinput[4] = ""; }, "Enter the total degrees for all occurences"},
        {opPosPause, [](OpPanel& p) { p.pa[0] = ""; }, "Enter precision approach angle from 0 to 359 degrees"},
        {opDrillStd, [](OpPanel& p) { p.pa[0] = "-1"; }, "Enter the precision approach angle >= 0 degrees"},
        {opDrillDwell, [](OpPanel& p) { p.pa[0] = "359.5"; }, "Enter the precision approach angle <= 359 degrees"},
        {opDrillPeck, [](OpPanel& p) { p.pa[1] = ""; }, "Enter the precision approach distance > 0"},
        {opPosPause, [](OpPanel& p) { p.pa[2] = "0"; }, "Enter the precision approach feed > 0"},
        {opOffsetOut, [](OpPanel& p) { p.tdia = ""; }, "Select a tool or enter a diameter for tool 0"},
        {opDrillStd, [](OpPanel& p) { p.tdia = "abc"; }, "Tool diameter must be greater then 0"},
        {op4thAxis, [](OpPanel& p) { p.tspeed = ""; }, "Enter a spindle speed"},
        {opCenterLineA, [](OpPanel& p) { p.tspeed = "0"; }, "Spindle speed must be greater than zero"},
        {opDrillRapidPk, [](OpPanel& p) { p.tfeed = ""; },
         "Enter a feed rate for the tool to pass through the material"},
        {opOffsetIn, [](OpPanel& p) { p.tfeed = "-5"; }, "Feed rate must be greater than zero"},
        {op4thAxis, [](OpPanel& p) { p.tplunge = ""; },
         "Enter a plunge rate for the tool to plunge into the material"},
        {opOffsetOut, [](OpPanel& p) { p.tplunge = "0"; }, "Plunge rate must be greater than zero"},
        {opOffsetIn, [](OpPanel& p) { p.leave = "-0.1"; }, "Stock to leave must be equal to or greater than zero"},
        {op4thAxis, [](OpPanel& p) { p.scale1Enabled = true; },
         "Enter two scale values of the three and calculate the other"},
        {op4thAxis, [](OpPanel& p) { p.scale4 = ""; }, "Aspect ratio must be greater than zero"},
    };
    for (const Row& r : rows) {
        OpPanel p = Good();
        // The untouched panel must pass for this type first, or the message below might not come
        // from the change. ASSERT ends the test here, while the EXPECT after the change lets the
        // remaining rows run.
        ASSERT_EQ(CheckOperation(r.op, p), "") << r.message;
        r.change(p);
        EXPECT_EQ(CheckOperation(r.op, p), r.message) << "type " << r.op;
    }
}

TEST(OpChecks, BoundsAndOrder) {
    OpPanel p = Good();
    // A step of 0 passes while the depth is 0 too.
    p.opinput[0] = "0";
    // With the depth of 0.5 from Good, this same step gives "Step must not be zero".
    p.opinput[1] = "0";
    EXPECT_EQ(CheckOperation(opOffsetOut, p), "");
    // The first failing check wins: depth before diameter.
    p = Good();
    p.opinput[0] = "";
    p.tdia = "";
    EXPECT_EQ(CheckOperation(opOffsetOut, p), "Enter a depth to cut the shape");
    // Stock to leave comes third, after depth and step.
    p = Good();
    p.leave = "-0.1";
    p.opinput[1] = "";
    EXPECT_EQ(CheckOperation(opOffsetOut, p), "Enter a step value for the max depth of each pass");

    struct Row {
        int op;
        // Index into opinput.
        int box;
        const char* text;
    };
    // Values just inside the limits. Their refused neighbours are in EveryMessage: a dwell of -1,
    // a peck of 0, a count of 1.5.
    const Row passing[] = {
        {opDrillDwell, 2, "0"},     // a dwell of 0
        {opDrillPeck, 2, "0.001"},  // any positive peck
        {opCenterLineA, 2, "2"},
    };
    for (const Row& r : passing) {
        p = Good();
        p.opinput[static_cast<std::size_t>(r.box)] = r.text;
        EXPECT_EQ(CheckOperation(r.op, p), "") << r.op << " " << r.text;
    }
    // Both ends of the range are allowed, where -1 and 359.5 are refused. Minus zero is not below
    // zero, so "-0" passes as well.
    for (const char* angle : {"359", "-0", "0"}) {
        p = Good();
        p.pa[0] = angle;
        EXPECT_EQ(checkPA(p), "") << angle;
    }
    p = Good();
    // Blank texts would each give a message if the switch were on, so a pass shows that it
    // overrules the fields.
    p.paEnabled = false;
    p.pa = {"", "", ""};
    EXPECT_EQ(checkPA(p), "");
    // A text of blanks is not empty: it reads as 0.
    p = Good();
    p.tdia = " ";
    // This is the message of the number check; an empty text gets "Select a tool or enter a
    // diameter for tool 0" instead.
    EXPECT_EQ(checkDia(p), "Tool diameter must be greater then 0");
    // Types without checks, and unknown modes, pass whatever the panel holds.
    OpPanel empty;
    empty.tdia = "";
    for (int op : {opContour, opOffset, opThreadMill, opGearCut, opTapHead, opSpline})
        EXPECT_EQ(CheckOperation(op, empty), "") << op;
    EXPECT_EQ(checkDepth(empty, 1), "");
    EXPECT_EQ(checkDwellPeckCount(empty, 3), "");
}

// The number at the front is read and the rest ignored; text without one gives 0. That 0 is why a
// diameter of "abc" is answered with "must be greater then 0".
TEST(OpChecks, PanelNumbers) {
    EXPECT_EQ(PanelNumber("0.25"), 0.25);
    // A comma is the decimal sign as long as the text holds no point.
    EXPECT_EQ(PanelNumber("0,25"), 0.25);
    EXPECT_EQ(PanelNumber("1.5mm"), 1.5);
    // Empty text and "0" give the same number, so a check that answers them differently has to
    // look at the text first.
    EXPECT_EQ(PanelNumber(""), 0);
    EXPECT_EQ(PanelNumber("abc"), 0);
    EXPECT_EQ(PanelNumber("1,000.5"), 1);  // with a point, the comma ends the number
}
