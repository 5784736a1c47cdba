/*
 * Checks the conversion of the lengths inside shape texts: ItoM multiplies them by 25.4, MtoI
 * divides by it and ScaleShape multiplies by a given factor, while angles, repeat counts, flags
 * and marks stay as they are. Inputs are written with commas and go through S, which puts in the
 * program's ArgSep, so the expectations hold for whatever separator is set. Texts without an
 * argument separator are passed as plain literals.
 */
#include "sdl/shape_units.h"

#include <gtest/gtest.h>

#include "core/globals.h"
#include "core/tracer.h"

namespace morv {
namespace {

// Tests write "," for the argument separator.
std::string S(const std::string& t) {
    std::string s;
    for (char c : t) {
        if (c == ',') s += ArgSep;
        else s += c;
    }
    return s;
}

TEST(ShapeUnits, ConvertsLengthsOnly) {
    struct Case {
        const char* name;
        std::string result, expected;
    };
    const Case cases[] = {
        {"inch lengths", ItoM(S("D1,90H90A90,0.5")), S("D25.4,90H90A90,12.7")},
        {"mm to inch", MtoI(S("D254")), S("D10")},
        {"curve", ScaleShape(S("C10,2,45"), 2), S("C20,4,45")},
        {"negative offset", ScaleShape(S("V10,-3"), 2), S("V20,-6")},
        {"tangent", ItoM(S("T1,-0.5,30,4")), S("T25.4,-12.7,30,101.6")},
        {"tangent query", ItoM(S("T1,1,0,3?")), S("T25.4,25.4,0,76.2?")},
        {"move stays", ItoM(S("M1,1H90")), S("M1,1H90")},
        {"flag on a heading", ItoM(S("J2,45!")), S("J50.8,45!")},
        {"blocks", ItoM(S("B1{D1}3R1")), S("B1{D25.4}3R1")},
        {"empty", ItoM(""), ""},
        {"small values", MtoI(S("D0.5")), S("D.0196850393700787")},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
}

TEST(ShapeUnits, MarksOnALengthAreKept) {
    EXPECT_EQ(ItoM(S("J2!")), S("J50.8!"));
    EXPECT_EQ(ItoM(S("J2@")), S("J50.8@"));
    EXPECT_EQ(ItoM(S("J!2")), S("J!50.8"));
    EXPECT_EQ(ScaleShape(S("W90,5!"), 2), S("W90,10!"));
    EXPECT_EQ(ScaleShape(S("C10,3!"), 2), S("C20,6!"));
    EXPECT_EQ(ScaleShape(S("T1,1,0,3!"), 2), S("T2,2,0,6!"));
}

TEST(ShapeUnits, LineAndInsertCommandsStandApart) {
    // E and I no longer spoil the argument of the command before them.
    EXPECT_EQ(ItoM(S("D1E5,5D2")), S("D25.4E5,5D50.8"));
    EXPECT_EQ(ScaleShape(S("A90,1I\"BOX\"D1"), 2), S("A90,2I\"BOX\"D2"));
}

TEST(ShapeUnits, NumbersNeverTakeAnExponent) {
    std::string big = ScaleShape(S("D1"), 1e20);
    EXPECT_EQ(big, "D100000000000000000000");
    // Too small for the digits that are written, so a plain 0 comes out.
    EXPECT_EQ(ScaleShape(S("D1"), 1e-305), "D0");
    EXPECT_EQ(ScaleShape(S("D1"), 1e-10), "D.0000000001");
}

TEST(ShapeUnits, NonNumericLengthsFail) {
    // One mark after a number is kept, as in J2!, but a second one makes the length unreadable.
    for (const char* t : {"D(A*2)", "A90", "C5", "T1,2,3", "DX", "D", "J2!!"}) {
        EXPECT_THROW(ItoM(S(t)), MorvError) << t;
    }
    // A piece with more arguments than its command takes is left alone.
    EXPECT_EQ(ItoM(S("D1,2,3")), S("D1,2,3"));
}

TEST(ShapeUnits, CommentLinesAndBreaksGo) {
    EXPECT_EQ(ItoM("  D1\r\n/note\r\nD2  "), "D25.4D50.8");
    EXPECT_EQ(ItoM("/only a comment"), "");
}

}  // namespace
}  // namespace morv
