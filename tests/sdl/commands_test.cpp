// The command loop: cleaning, argument checks and tokens of plain programs.
#include <gtest/gtest.h>

#include <map>

#include "core/globals.h"
#include "sdl/recording_parse_window.h"
#include "sdl/result_codes.h"
#include "sdl/sdl_parser.h"
#include "sdl/sdl_text.h"
#include "sdl_test_util.h"

using namespace morv;
using morv::test::Sep;

namespace {

struct Parsed {
    int result;
    TokenList tokens;
    ShapeSlot slot;
};

Parsed Parse(const std::string& program, ShapeSlot slot = {}) {
    Parsed p{0, {}, slot};
    p.result = ParseShape(program, p.slot, p.tokens);
    return p;
}

struct TokenCase {
    const char* program;
    int result;
    std::vector<std::string> tokens;
};

class CommandTable : public ::testing::TestWithParam<TokenCase> {};

TEST_P(CommandTable, GivesResultAndTokens) {
    const TokenCase& c = GetParam();
    Parsed p = Parse(c.program);
    EXPECT_EQ(p.result, c.result) << c.program;
    std::vector<std::string> want;
    for (const auto& t : c.tokens) want.push_back(Sep(t));
    EXPECT_EQ(p.tokens, want) << c.program;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, CommandTable,
    ::testing::Values(
        TokenCase{"", 0, {}}, TokenCase{"/only a comment\r\n'another", 0, {}},
        TokenCase{"m0,0 e10,0", 0, {"MOV0¬0", "LIN10¬0"}}, TokenCase{"M5", 0, {}}, TokenCase{"M", 10, {}},
        TokenCase{"M1,2,3", 11, {}}, TokenCase{"Mx,2", 12, {}}, TokenCase{"M1,y", 13, {}},
        TokenCase{"E", 15, {}}, TokenCase{"E1,2,3", 16, {}}, TokenCase{"E1,Q", 18, {}},
        TokenCase{"D-5", 0, {"TRA-5"}}, TokenCase{"D5,45", 0, {"TRA5¬45"}}, TokenCase{"D5,400", 23, {}},
        TokenCase{"D", 20, {}}, TokenCase{"D5,", 22, {}}, TokenCase{"D1,2,3", 24, {}},
        TokenCase{"J5!", 0, {"JHS5¬2"}}, TokenCase{"J!5", 0, {"JHS5¬2"}}, TokenCase{"J5@", 0, {"JHS5¬1"}},
        TokenCase{"J5!@", 31, {}}, TokenCase{"J5,-360", 0, {"JHS5¬-360¬0"}}, TokenCase{"J", 30, {}},
        TokenCase{"T10,-5,0,30!", 0, {"TLN10¬-5¬0¬30¬1"}}, TokenCase{"T10,-5,0,30@", 0, {"TLN10¬-5¬0¬30¬2"}},
        TokenCase{"C5,2!", 0, {"CRV1¬-1¬5¬2"}}, TokenCase{"V5,2,90", 0, {"CRV0¬1¬5¬2¬90"}},
        TokenCase{"C5,2@", 113, {}}, TokenCase{"C", 110, {}}, TokenCase{"V5", 111, {}},
        TokenCase{"H=360", 63, {}}, TokenCase{"H360", 0, {"HED360"}}, TokenCase{"H361", 62, {}},
        TokenCase{"H", 60, {}}, TokenCase{"H=90", 0, {"ABS90"}}, TokenCase{"H1,2", 64, {}},
        TokenCase{"A0,5", 48, {}}, TokenCase{"A90", 41, {}}, TokenCase{"A400,5", 47, {}},
        TokenCase{"A90,5,10", 0, {"ARC90¬5¬10"}}, TokenCase{"W90,5!", 0, {"WHS90¬5¬2"}}, TokenCase{"W0,5", 58, {}},
        TokenCase{"T10,-5,0,15", 0, {"TLN10¬-5¬0¬15¬0"}}, TokenCase{"T10,-5,0,14", 129, {}},
        TokenCase{"T10,5,0,5", 130, {}}, TokenCase{"T10,0,0,20", 132, {}}, TokenCase{"T0,5,0,20", 131, {}},
        TokenCase{"T5", 121, {}}, TokenCase{"T5,2", 122, {}}, TokenCase{"T5,2,45", 123, {}},
        TokenCase{"T5,2,45,", 120, {}}, TokenCase{"T1,2,3,4,5", 128, {}},
        TokenCase{"&5", 0, {"&  "}}, TokenCase{"%7", 0, {"%  0"}}, TokenCase{"^", 0, {"^  0"}},
        TokenCase{"D1E3", 0, {"TRA1"}}, TokenCase{"D1,5", 0, {"TRA1¬5"}}, TokenCase{"D1.5", 0, {"TRA1.5"}},
        TokenCase{"X5", 1, {}}, TokenCase{"5D1", 1, {}}, TokenCase{"B1", 0, {}},
        // Tokens appended before a failing command stay.
        TokenCase{"D5A", 40, {"TRA5"}}));

// Each command letter: the argument counts it takes and refuses, and every
// check of its arguments with the code it gives (the later argument is
// tested first, so a program failing two checks names the later one).
INSTANTIATE_TEST_SUITE_P(
    ArgumentChecks, CommandTable,
    ::testing::Values(
        // M and E: two coordinates; one alone is no token and no fault.
        TokenCase{"M1,2", 0, {"MOV1¬2"}}, TokenCase{"Mx", 12, {}}, TokenCase{"Mx,y", 13, {}},
        TokenCase{"E5", 0, {}}, TokenCase{"E1,2", 0, {"LIN1¬2"}}, TokenCase{"Ex,2", 17, {}},
        TokenCase{"Ex,y", 18, {}},
        // D and J: distance and an optional heading.
        TokenCase{"D5", 0, {"TRA5"}}, TokenCase{"Dx", 21, {}}, TokenCase{"Dx,y", 22, {}},
        TokenCase{"Dx,400", 23, {}}, TokenCase{"D5,-360", 0, {"TRA5¬-360"}}, TokenCase{"D5,-361", 23, {}},
        TokenCase{"J5", 0, {"JHS5¬0"}}, TokenCase{"Jx", 31, {}}, TokenCase{"J5,x", 32, {}},
        TokenCase{"J5,361", 33, {}}, TokenCase{"J1,2,3", 34, {}},
        // A and W: degrees, radius and an optional heading.
        TokenCase{"A", 40, {}}, TokenCase{"A90,5", 0, {"ARC90¬5"}}, TokenCase{"Ax,5", 42, {}},
        TokenCase{"A90,x", 43, {}}, TokenCase{"Ax,x", 43, {}}, TokenCase{"A90,5,x", 44, {}},
        TokenCase{"A90,5,400", 45, {}}, TokenCase{"A1,2,3,4", 46, {}}, TokenCase{"A-360,5", 0, {"ARC-360¬5"}},
        TokenCase{"A361,5", 47, {}}, TokenCase{"A0", 48, {}},
        TokenCase{"W", 50, {}}, TokenCase{"W90", 51, {}}, TokenCase{"Wx,5", 52, {}}, TokenCase{"W90,x", 53, {}},
        TokenCase{"W90,5,x", 54, {}}, TokenCase{"W90,5,400", 55, {}}, TokenCase{"W1,2,3,4", 56, {}},
        TokenCase{"W400,5", 57, {}}, TokenCase{"W90,5", 0, {"WHS90¬5¬0"}},
        TokenCase{"W90,5,10@", 0, {"WHS90¬5¬10¬1"}},
        // C and V: distance, offset and an optional heading.
        TokenCase{"C5,2,90", 0, {"CRV0¬-1¬5¬2¬90"}}, TokenCase{"Cx,2", 112, {}}, TokenCase{"C5,2,x", 114, {}},
        TokenCase{"V5,2,400", 115, {}}, TokenCase{"C1,2,3,4", 116, {}}, TokenCase{"V!5,2", 0, {"CRV1¬1¬5¬2"}},
        // T: two radii, heading and distance; its prompts name the argument
        // being typed, and the second radius is tested from three on.
        TokenCase{"T", 121, {}}, TokenCase{"Tx,2", 124, {}}, TokenCase{"T5,x", 122, {}},
        TokenCase{"T5,x,45", 125, {}}, TokenCase{"T5,0,45", 132, {}}, TokenCase{"T0,2", 131, {}},
        TokenCase{"T5,2,x,20", 126, {}}, TokenCase{"T5,2,45,x", 127, {}}, TokenCase{"T5,2,45,3", 130, {}},
        TokenCase{"T5,2,45,3.5", 0, {"TLN5¬2¬45¬3.5¬0"}},
        // H: a relative heading, or "=" and an absolute one.
        TokenCase{"Hx", 61, {}}, TokenCase{"H=x", 61, {}}, TokenCase{"H=", 61, {}}, TokenCase{"H=-1", 63, {}},
        TokenCase{"H=0", 0, {"ABS0"}}, TokenCase{"H-360", 0, {"HED-360"}}, TokenCase{"H=,5", 64, {}}));

TEST(Commands, CommentRunsToTheEndOfItsLineOnly) {
    // Bare LF line ends (Linux text): each comment goes, the code stays.
    EXPECT_EQ(Parse("/first\nD5\n/second comment\nD6").tokens, (TokenList{"TRA5", "TRA6"}));
    // A later, longer comment starting with the same text as an earlier one
    // goes whole, and is never turned into code.
    EXPECT_EQ(Parse("/A\r\nD1\r\n/A D9\r\nD2").tokens, (TokenList{"TRA1", "TRA2"}));
    // Only a line's first character starts a comment.
    EXPECT_EQ(Parse("/x\r\n   /y").result, 1);
    EXPECT_EQ(CleanShape("  d1, 2 \r\n' note\r\nj3"), Sep("D1¬2J3"));
}

TEST(Commands, SlotFields) {
    Parsed p = Parse("D5");
    EXPECT_TRUE(p.slot.active);
    EXPECT_TRUE(p.slot.hasgeom);
    EXPECT_FALSE(Parse("D-5").slot.hasgeom);
    EXPECT_FALSE(Parse("").slot.active);
    ShapeSlot before;
    before.hasgeom = true;
    EXPECT_TRUE(Parse("J5", before).slot.hasgeom);  // only D, A, C, V and T write it
}

TEST(ResultMessages, TableAndUnknownCodes) {
    EXPECT_EQ(ShapeResultMessage(0), "Shape OK, enter a command...");
    EXPECT_EQ(ShapeResultMessage(63), "Absolute heading must be >= 0 and < 360");
    EXPECT_EQ(ShapeResultMessage(72), "Same bock number used twice");
    EXPECT_EQ(ShapeResultMessage(200), "Unbalanced quotes on insert \"\"...\"\"");
    EXPECT_EQ(ShapeResultMessage(2005), "Error number 2005 returned from formula");
    EXPECT_EQ(ShapeResultMessage(14), "An unexpected condition 14 occured! Please report this error.");
    EXPECT_EQ(ShapeResultMessage(3000), "An unexpected condition 3000 occured! Please report this error.");
}

}  // namespace

namespace {

// A library of named programs; the text is returned as the library would
// give it (the test gives it already cleaned), scaled shapes are marked.
class FakeLibrary : public IShapeLibrary {
public:
    std::map<std::string, std::string> shapes;
    std::vector<double> scales;
    int16_t InsertText(const std::string& name, double scale, std::string& text) override {
        scales.push_back(scale);
        auto it = shapes.find(name);
        if (it == shapes.end()) return 102;
        text = it->second;
        return 0;
    }
};

TEST(LibraryInsert, NameScaleAndCodes) {
    FakeLibrary lib;
    lib.shapes["STAR"] = "D1J2";
    lib.shapes["A"] = "I\"STAR\"D3";
    lib.shapes["SELF"] = "D1I\"SELF\"";
    NoParseWindow none;
    const ParseHooks hooks{none, &lib};
    auto run = [&](const std::string& program, TokenList* tokens = nullptr) {
        ShapeSlot slot;
        TokenList t;
        int r = ParseShape(program, slot, t, hooks);
        if (tokens) *tokens = t;
        return r;
    };
    TokenList t;
    EXPECT_EQ(run("D5 I\"star\" D6", &t), 0);
    EXPECT_EQ(t, (TokenList{"TRA5", "TRA1", Sep("JHS2¬0"), "TRA6"}));
    lib.scales.clear();
    EXPECT_EQ(run("I\"STAR\",2 I\"STAR\"2.5"), 0);
    EXPECT_EQ(lib.scales, (std::vector<double>{2, 2.5}));
    EXPECT_EQ(run("I\"A\"", &t), 0);  // an inserted shape inserting another
    EXPECT_EQ(t, (TokenList{"TRA1", Sep("JHS2¬0"), "TRA3"}));
    EXPECT_EQ(run("I\"STAR\",X"), 104);
    EXPECT_EQ(run("I\"\""), 100);
    EXPECT_EQ(run("I\"STAR"), 200);
    EXPECT_EQ(run("IBOX"), 101);
    EXPECT_EQ(run("ISTAR"), 90);  // the R is read as a block call first
    EXPECT_EQ(run("I\"MOON\""), 102);
    // A quoted name may hold command letters.
    lib.shapes["D-HOLE"] = "D9";
    EXPECT_EQ(run("I\"D-HOLE\"", &t), 0);
    EXPECT_EQ(t, (TokenList{"TRA9"}));
    // A shape that inserts itself stops at the bound.
    EXPECT_EQ(run("I\"SELF\""), 105);
    // So does one whose nested copies together outgrow a program's text,
    // each well within it.
    ParseLimits small;
    small.maxTextBytes = 4000;
    lib.shapes["BIG"] = "";
    for (int k = 0; k < 250; ++k) lib.shapes["BIG"] += "D1";
    lib.shapes["BIG"] += "I\"BIG\"";
    {
        ShapeSlot s;
        TokenList tokens;
        EXPECT_EQ(ParseShape("I\"BIG\"", s, tokens, hooks, small), 190);
        lib.shapes["BIG"] = "D1D1";
        EXPECT_EQ(ParseShape("I\"BIG\"I\"BIG\"I\"BIG\"", s, tokens, hooks, small), 0);
    }
    // Without a library no name is found.
    ShapeSlot slot;
    EXPECT_EQ(ParseShape("I\"STAR\"", slot, t), 102);
}

TEST(Parse, SecondParseFromInsideAHookIsRefused) {
    int nested = -1;
    RecordingParseWindow window;
    window.onPump = [&] {
        ShapeSlot other;
        TokenList t;
        nested = ParseShape("D1", other, t);
    };
    ShapeSlot slot;
    TokenList tokens;
    EXPECT_EQ(ParseShape("<A=1>D(A)", slot, tokens, {window}), 0);
    EXPECT_EQ(nested, 193);
    EXPECT_EQ(tokens, (TokenList{"TRA1"}));
    EXPECT_EQ(ParseShape("D2", slot, tokens), 0);  // the guard is released
}

TEST(Parse, WholeProgramsThroughTheGlobalSlots) {
    ShapeTokens.clear();
    EXPECT_EQ(ParseShape("<N=3>B1{D(N)}(N)", 2), 0);
    EXPECT_EQ(ShapeTokens, (TokenList{"TRA2", "TRA1", "TRA0"}));
    EXPECT_TRUE(ShapeSlots[2].active);
    ShapeTokens.clear();
    EXPECT_EQ(ParseShape("<MV_TDIA=3.175>D(2,5)", 3), 1003);
    EXPECT_EQ(ShapeSlots[3].tdia, "3.175");
    EXPECT_EQ(ParseShape("B1{D5}2N1{D6}", 3), 82);
    EXPECT_EQ(ParseShape("<A=5", 3), 197);
    EXPECT_EQ(ParseShape("R1,2,3", 3), 95);
}

}  // namespace
