// The formula evaluator: values, precedence, functions and error markers.
#include <gtest/gtest.h>

#include "sdl/evaluator.h"
#include "sdl_test_util.h"

using namespace morv;
using morv::test::Sep;

namespace {

// Pins down SolveMathString2 by exact result text. Formula and result pairs feed one parameterized
// test; the plain tests below it cover run-time faults, function arguments, deep nesting and the
// small helpers. Because strings are compared, the form of a number counts: "-2.50" alone comes
// back as typed, while a calculated value has twelve decimals and no zero before the point, as in
// ".500000000000".
struct EvalCase {
    const char* formula;
    const char* value;
};

class EvaluatorTable : public ::testing::TestWithParam<EvalCase> {};

TEST_P(EvaluatorTable, Value) {
    // Sep turns the typed "¬" into ArgSep first; the formula is streamed so that a failing row
    // names itself.
    EXPECT_EQ(SolveMathString2(Sep(GetParam().formula)), GetParam().value) << GetParam().formula;
}

// Rows that look odd but are meant: powers group from the left, so 2^3^2 is 8^2 = 64. For % the
// 6.5 counts as 6, and 6%4 is 2. INT rounds down, so -3.5 gives -4. PI() hands on its
// twelve-decimal text, 3.141592653590, which is slightly above pi, hence 180.000000000012 from
// RTD. LOG takes the base first: LOG(1¬5) divides by the zero logarithm of 1.
INSTANTIATE_TEST_SUITE_P(
    Formulas, EvaluatorTable,
    ::testing::Values(
        EvalCase{"5", "5"}, EvalCase{"-2.50", "-2.50"}, EvalCase{"(5)", "5"}, EvalCase{"(2+3)*4", "20.000000000000"},
        EvalCase{"2*3^2", "36.000000000000"}, EvalCase{"2^3^2", "64.000000000000"},
        EvalCase{"1-2-3", "-4.000000000000"}, EvalCase{"5*-3", "-15.000000000000"},
        EvalCase{"5--3", "8.000000000000"}, EvalCase{"2(3)", "6.000000000000"}, EvalCase{"(2)3", "6.000000000000"},
        EvalCase{"(2)(3)", "6.000000000000"}, EvalCase{"14/4", "3.500000000000"},
        EvalCase{"6.5%4", "2.000000000000"}, EvalCase{"-7%3", "-1.000000000000"},
        EvalCase{"0.25-0.5", "-.250000000000"}, EvalCase{"PI()", "3.141592653590"},
        EvalCase{"SIN(DTR(30))", ".500000000000"}, EvalCase{"COS(0)", "1.000000000000"},
        EvalCase{"ATANXY(1¬-1)", "2.356194490192"}, EvalCase{"ATANXY(0¬-1)", ".000000000000"},
        EvalCase{"ATANXY(0¬0)", "0"}, EvalCase{"ATANXY(-2¬0)", "-1.570796326795"},
        EvalCase{"LOG(10¬1000)", "3.000000000000"}, EvalCase{"INT(-3.5)", "-4"}, EvalCase{"INT(2.5)", "2"},
        EvalCase{"INT(10^20)", "100000000000000000000"}, EvalCase{"SQR(16)+ABS(-1)", "5.000000000000"},
        EvalCase{"SGN(-4)", "-1.000000000000"}, EvalCase{"RTD(PI())", "180.000000000012"},
        EvalCase{"FOO(5)", "5"}, EvalCase{"2SIN(0)", "2.000000000000"},
        // Errors: markers for the parser, "Syntax error" as a text.
        EvalCase{"+5", "Syntax error"}, EvalCase{"5+", "+++1004+++"}, EvalCase{"", "+++1004+++"},
        EvalCase{"(1+2", "+++1000+++"}, EvalCase{"1.2.3", "+++1001+++"}, EvalCase{"CSC(0)", "+++2011+++"},
        EvalCase{"COT(0)", "+++2011+++"}, EvalCase{"ASIN(1)", "+++2011+++"}, EvalCase{"ACOS(2)", "+++2005+++"},
        EvalCase{"SQR(-4)", "+++2005+++"}, EvalCase{"LN(0)", "+++2005+++"}, EvalCase{"LOG(1¬5)", "+++2011+++"},
        EvalCase{"LOG(1¬1)", "+++2006+++"}, EvalCase{"EXP(1000)", "+++2006+++"},
        EvalCase{"ATANXY(5)", "+++1004+++"}, EvalCase{"pi()", "+++1004+++"},
        EvalCase{"SIN(+5)", "+++2013+++"}, EvalCase{"(1+2)+(CSC(0))", "+++2011+++"}));

// Run-time faults of the evaluator itself come back as markers for the
// parser; no number is made up in their place.
TEST(Evaluator, RunTimeFaultsAreMarkersNotNumbers) {
    EXPECT_EQ(SolveMathString2("7/0"), "+++2011+++");   // was 7
    EXPECT_EQ(SolveMathString2("0/0"), "+++2006+++");
    EXPECT_EQ(SolveMathString2("7%0"), "+++2011+++");   // was a box, then ""
    EXPECT_EQ(SolveMathString2("--5"), "+++2013+++");   // the lone "-" is no number
    EXPECT_EQ(SolveMathString2("10^400"), "+++2006+++");
    // Each factor fits a double; the product, 1E+400, does not.
    EXPECT_EQ(SolveMathString2("10^200*10^200"), "+++2006+++");
    EXPECT_EQ(SolveMathString2("(-8)^(1/3)"), "+++2005+++");
    // The operand is above 2147483647, the largest signed 32-bit value, so a marker is expected
    // although the true remainder is 0.
    EXPECT_EQ(SolveMathString2("3000000000%2"), "+++2006+++");
}

// Each argument of a two-argument function is a formula of its own.
TEST(Evaluator, FunctionArgumentsAreWholeFormulas) {
    EXPECT_EQ(SolveMathString2(Sep("LOG(2¬4*2)")), "3.000000000000");    // the 4 was dropped
    EXPECT_EQ(SolveMathString2(Sep("LOG(1+1¬8)")), "3.000000000000");    // was a type mismatch
    EXPECT_EQ(SolveMathString2(Sep("ATANXY(0-1¬-1)")), "-2.356194490192");
    EXPECT_EQ(SolveMathString2(Sep("LOG(2¬4¬8)")), "+++1004+++");        // was LOG(2,8), the 4 dropped
    // Alone, "+8" would give the text "Syntax error"; as an argument it must end in a marker.
    EXPECT_EQ(SolveMathString2(Sep("LOG(2¬+8)")), "+++1004+++");
    // The argument's own division fault is passed on unchanged.
    EXPECT_EQ(SolveMathString2(Sep("LOG(2¬1/0)")), "+++2011+++");
}

TEST(Evaluator, DeepNestingAndHelpers) {
    // The result stays "2", without decimals, because brackets alone calculate nothing.
    std::string deep = std::string(5000, '(') + "2" + std::string(5000, ')');
    EXPECT_EQ(SolveMathString2(deep), "2");
    // "[" lies between "Z" and "a" in ASCII and is accepted too.
    EXPECT_TRUE(IsAlpha("AB[z"));
    EXPECT_FALSE(IsAlpha("A1"));
    EXPECT_TRUE(IsAlpha(""));
    EXPECT_EQ(NegativeFilter(-3), 0);
    EXPECT_EQ(NegativeFilter(4), 4);
    EXPECT_EQ(MarkerCode("+++1003+++"), 1003);
    EXPECT_FALSE(MarkerCode("+++x+++"));
    // Called directly, a function takes a comma between arguments and a lower-case name, while
    // "pi()" inside a formula fails.
    EXPECT_EQ(SolveFxnByName("log", "2,8"), "3.000000000000");
    EXPECT_EQ(SolveFxnByName("LOG", "8"), "Invalid parameter count");
}

}  // namespace
