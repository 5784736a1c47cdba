// Blocks and the formula pass: the text left for the command loop, the
// codes of the failures, and the bounds on runaway programs.
#include <gtest/gtest.h>

#include "core/globals.h"
#include "sdl/recording_parse_window.h"
#include "sdl/result_codes.h"
#include "sdl/sdl_parser.h"
#include "sdl/sdl_text.h"
#include "sdl_test_util.h"

using namespace morv;
using morv::test::Sep;

namespace {

struct PassResult {
    int code;
    std::string text;
};

// Cleans the program and runs the block and formula passes.
PassResult Passes(const std::string& program, ShapeSlot* slotOut = nullptr, const ParseHooks& hooks = UnwatchedParse(),
                  const ParseLimits& limits = {}) {
    ShapeSlot slot;
    TokenList tokens;
    ShapeParser p(slot, tokens, hooks, limits);
    std::string text = CleanShape(program);
    int r = p.ExpandBlocks(text);
    if (r == 0) r = p.CalcParen(text);
    if (slotOut) *slotOut = slot;
    return {r, text};
}

struct PassCase {
    const char* program;
    int code;
    const char* text;  // checked when the code is 0
};

class FormulaTable : public ::testing::TestWithParam<PassCase> {};

TEST_P(FormulaTable, TextOrCode) {
    const PassCase& c = GetParam();
    PassResult r = Passes(c.program);
    EXPECT_EQ(r.code, c.code) << c.program;
    if (c.code == 0) {
        EXPECT_EQ(r.text, Sep(c.text)) << c.program;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Variables, FormulaTable,
    ::testing::Values(
        PassCase{"<A=5>D(A)", 0, "D5"}, PassCase{"<A=5>D(A*2),(A)", 0, "D10.000000000000¬5"},
        PassCase{"(A=3)D(A)", 0, "3D3"}, PassCase{"<AB=7><A=1>D(AB)", 0, "D7"},
        PassCase{"D(14/4)", 0, "D3.500000000000"}, PassCase{"<A=2.50>D(A)", 0, "D2.5"},
        PassCase{"<A=.5>D(A)", 0, "D0.5"}, PassCase{"<A=14/4>D(A)", 0, "D3.5"},
        PassCase{"<5>D1", 0, "D1"}, PassCase{"I\"A(B\"D1", 0, "I\"A(B\"D1"},
        // A variable is replaced only where no letter stands beside it.
        PassCase{"<S=2>D(SIN(0)+S)", 0, "D2.000000000000"}, PassCase{"<X=2>D(EXP(X)-EXP(2))", 0, "D.000000000000"},
        PassCase{"<A=>", 195, ""}, PassCase{"<A==5>", 195, ""}, PassCase{"(A=)", 195, ""},
        PassCase{"<=5>", 196, ""}, PassCase{"(=5)", 196, ""}, PassCase{"<A=5", 197, ""},
        PassCase{"D(5", 198, ""}, PassCase{"I\"STAR", 200, ""}, PassCase{"D(2,5)", 1003, ""},
        PassCase{"D(LOG(8,2))", 0, "D.333333333333"}, PassCase{"D(1+LOG(8,2))", 1003, ""},
        PassCase{"D(1/0)", 2011, ""}, PassCase{"<A=7%0>", 2011, ""},
        // A definition that is no number fails at once (it used to leave
        // the "<" in the text and fail as code 1).
        PassCase{"<A=*5>D1", 1004, ""}, PassCase{"<A=1)++(1>D1", 1002, ""},
        PassCase{"<MV*ADD2MQ=1E10>", 0, ""}, PassCase{"<MV*ADD2MQ=10^10>", 2006, ""},
        // A name that its own value holds would be replaced without end.
        PassCase{"<1=5+5>D(1)", 192, ""}, PassCase{"<1=2>D(1)", 0, "D2"}));

INSTANTIATE_TEST_SUITE_P(
    Ifs, FormulaTable,
    ::testing::Values(PassCase{"<A=1>:A=1;D5;D10;", 0, "D5"}, PassCase{"<A=2>:A<>1;D5;D10;", 0, "D5"},
                      PassCase{"<A=2>:A!=2;D5;D10;", 0, "D10"}, PassCase{"<A=2>:A<=2;D5;D10;", 0, "D5"},
                      PassCase{"<A=2>:A=<1;D5;D10;", 0, "D10"}, PassCase{"<A=2>:A>=3;D5;D10;", 0, "D10"},
                      PassCase{"<A=2>:A=>2;D5;D10;", 0, "D5"}, PassCase{"<A=2>:A<3;D5;D10;", 0, "D5"},
                      PassCase{"<A=2>:A>3;D5;D10;", 0, "D10"},
                      PassCase{"<A=1><B=2>:A=1;:B=4;D1;D4;;D3;", 0, "D4"},
                      PassCase{"<A=1>:A=1;<B=3>D(B);;J(A)", 0, "D3J1"}, PassCase{":(2*3)=6;D1;;", 0, "D1"},
                      PassCase{":A=1;D5;", 300, ""}, PassCase{":A;D5;D6;", 301, ""}, PassCase{"D5:", 301, ""},
                      PassCase{":1/0=1;D1;D2;", 2011, ""}, PassCase{":(1)++(1)=1;D1;D2;", 1002, ""},
                      PassCase{"(:1=1;2;3;)", 0, "2"}));

INSTANTIATE_TEST_SUITE_P(
    Blocks, FormulaTable,
    ::testing::Values(
        PassCase{"B1{D5A90,5}3", 0, "D5A90¬5D5A90¬5D5A90¬5"}, PassCase{"N1{D5}R1,2", 0, "D5D5"},
        PassCase{"R1,2N1{D5}", 0, "D5D5"}, PassCase{"B1{D5}0", 0, ""}, PassCase{"B1{D5}", 0, "D5"},
        PassCase{"B1{D5},", 0, "D5"}, PassCase{"B1{D5}2N1{D6}", 82, ""}, PassCase{"B1{D5}B1{D6}", 72, ""},
        PassCase{"B12{D5}", 71, ""}, PassCase{"N12{D5}", 81, ""}, PassCase{"BX{D5}", 70, ""},
        PassCase{"B1{D5R1}", 75, ""}, PassCase{"N1{D5R1}", 85, ""}, PassCase{"B1{D5R12}0", 0, ""},
        PassCase{"B1{D5}X", 73, ""}, PassCase{"R{D5}3", 0, "D5D5D5"}, PassCase{"R5{D5}", 0, "D5"},
        PassCase{"R{D5}X", 96, ""}, PassCase{"{D5}3", 199, ""}, PassCase{"D5}", 199, ""},
        PassCase{"B1{B2{D5}2J1}3", 0, "D5D5J1D5D5J1D5D5J1"}, PassCase{"B1{D5", 0, "D5"},
        PassCase{"B1{{D5}", 78, ""}, PassCase{"R7", 93, ""}, PassCase{"R100", 92, ""}, PassCase{"RX", 91, ""},
        PassCase{"R", 90, ""}, PassCase{"N1{D5}R1,2,3", 95, ""}, PassCase{"N1{D5}R1,X", 1004, ""}, PassCase{"N1{D5}R1,+5", 94, ""},
        PassCase{"<N=3>B1{D(N)}(N)", 0, "D2D1D0"}, PassCase{"N1{D5}R1,(Q)", 1004, ""},
        PassCase{"<N=2>N1{D1}R1,(N)J(N)", 0, "D1D1J0"}, PassCase{"R{D1}R10,2", 0, "D1D1D1"},
        PassCase{"<N=2>B1{:N=1;D9;D1;}(N)", 0, "D9D1"},
        // Each kind of block gives its own codes for the same faults.
        PassCase{"NX{D5}", 80, ""}, PassCase{"N1{D5}X", 83, ""}, PassCase{"N1{{D5}", 88, ""},
        PassCase{"R{{D5}", 98, ""}, PassCase{"B1{D5}(1})", 79, ""}, PassCase{"N1{D5}(1})", 89, ""},
        PassCase{"R{D5}(1})", 99, ""}));

TEST(Formulas, ReservedNamesGoToTheSlot) {
    ShapeSlot slot;
    ASSERT_EQ(Passes("<MV_TDIA=6><MV*ADD2MQ=1><MV_ZDEPTH=-2.5><MV*PBUTTON=2.5><MV*DRAWMAN=3.5>", &slot).code, 0);
    EXPECT_EQ(slot.tdia, "6");
    EXPECT_EQ(slot.zdepth, "-2.5");
    EXPECT_EQ(slot.add2mq, 1);
    EXPECT_EQ(slot.pbutton, 2);  // halves to even
    EXPECT_EQ(slot.drawman, 4);
}

TEST(Formulas, VariablesLongestFirstAndTraced) {
    ShapeSlot slot;
    TokenList tokens;
    RecordingParseWindow window;
    ShapeParser p(slot, tokens, {window});
    std::string text = CleanShape("<A=1><BB=2><C=3>");
    SDLTraceOn = true;
    ASSERT_EQ(p.CalcParen(text), 0);
    SDLTraceOn = false;
    EXPECT_EQ(p.Vars(), (SdlVarTable{{"BB", "2"}, {"A", "1"}, {"C", "3"}}));
    EXPECT_EQ(window.shown.size(), 3u);
    EXPECT_EQ(window.shown.back(), p.Vars());
}

// Long generated programs give the results short ones do: many variables,
// many names of one length among them, and deeply nested ifs.
TEST(Formulas, ManyVariablesAndDeeplyNestedIfs) {
    std::string vars;
    for (int i = 0; i < 50000; ++i) vars += "<V" + std::to_string(i) + "=" + std::to_string(i) + ">";
    vars += "<V7=V7+V70+V700+V7000+V49999>";  // names inside names' reach
    EXPECT_EQ(Passes(vars + "D(V7)J(V12345)").text, "D57776J12345");
    EXPECT_EQ(Passes(vars + "D(V7*2)").text, "D115552.000000000000");

    std::string ifs;
    const int n = 100000;
    for (int i = 0; i < n; ++i) ifs += ":" + std::to_string(i % 3) + "<2;D1";
    for (int i = n - 1; i >= 0; --i) ifs += ";J" + std::to_string(i % 3) + ";";
    std::string expected;
    // Going out from the innermost: true levels keep what is inside them
    // behind their own D1, false levels drop it for their J.
    for (int i = n - 1; i >= 0; --i) expected = i % 3 == 2 ? "J2" : "D1" + expected;
    EXPECT_EQ(Passes(ifs).text, expected);
}

TEST(Formulas, EscAbortsAtTheNextGroup) {
    RecordingParseWindow window;
    window.onPump = [&] {
        if (window.pumps == 5) SDLAbort = true;
    };
    EXPECT_EQ(Passes("<N=100000>B1{D(N)}(N)", nullptr, {window}).code, 194);
    EXPECT_EQ(window.pumps, 5);
    EXPECT_FALSE(SDLAbort);
}

// Programs that would expand without end stop at the bounds instead of
// running until memory runs out: recursion with the block codes, repeats
// beyond the bounds with a code that says the shape expands too far.
TEST(Formulas, RunawayExpansionIsBounded) {
    ParseLimits small;
    small.maxExpansions = 5000;
    small.maxTextBytes = 1 << 20;
    // Blocks calling each other.
    EXPECT_EQ(Passes("N1{D1R2}N2{D1R1}R1", nullptr, UnwatchedParse(), small).code, 85);
    EXPECT_EQ(Passes("B1{R2}0B2{R1}0R1", nullptr, UnwatchedParse(), small).code, 75);
    // An inline block calling itself (inline blocks are not checked when
    // they are defined).
    EXPECT_EQ(Passes("R{D1R10}", nullptr, UnwatchedParse(), small).code, 75);
    // A count that never runs down.
    EXPECT_EQ(Passes("<N=3>N1{D1<N=N+1>}R1,(N)", nullptr, UnwatchedParse(), small).code, sdlcode::ExpandsTooFar);
    // Nested counts that multiply beyond the text bound.
    EXPECT_EQ(Passes("N1{D1}N2{R1,1000}N3{R2,1000}R3,1000", nullptr, UnwatchedParse(), small).code, sdlcode::ExpandsTooFar);
    EXPECT_EQ(Passes("N1{D1}R1,1000000000", nullptr, UnwatchedParse(), small).code, sdlcode::ExpandsTooFar);
    // A recursion that ends by itself within the bounds still works.
    EXPECT_EQ(Passes("<N=3>N1{<N=N-1>:N>0;D1R2;D0;}N2{R1}R1").text, "D1D1D0");
}

// Nothing recurses in a block repeated too often: its message says so.
TEST(Formulas, ABlockRepeatedTooOftenSaysTheShapeExpandsTooFar) {
    for (const char* program : {"N1{D1}R1,100000000", "R{D1H1}1000000000", "B1{D1}0R1,100000000"}) {
        const int code = Passes(program).code;
        EXPECT_EQ(code, sdlcode::ExpandsTooFar) << program;
        EXPECT_EQ(ShapeResultMessage(code), "Shape expands too far: its blocks are repeated too many times")
            << program;
    }
}

TEST(Formulas, InlineBlocksBeyondTheCallableRange) {
    std::string program;
    for (int k = 0; k < 90; ++k) program += "R{D1}";
    EXPECT_EQ(Passes(program).code, 0);
    EXPECT_EQ(Passes(program + "R{D1}").code, 92);  // number 100 could never be called
}

}  // namespace
