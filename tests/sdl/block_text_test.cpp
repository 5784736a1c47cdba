// Reading block definitions and block calls: the one reading that both the
// program's blocks and a library program's blocks go through.
#include <gtest/gtest.h>

#include "core/globals.h"
#include "sdl/result_codes.h"
#include "sdl/sdl_text.h"
#include "sdl_test_util.h"

using namespace morv;
using morv::test::Sep;

// Each row gives a block text, whether a formula may stand as its count, and the expected code;
// rows with code 0 also give the parts read. Without a count, countValue is 1 for B and R but 0
// for N, and an R block has no number and gives -1.
TEST(BlockText, DefinitionsReadTheirPartsOrTheFirstFault) {
    struct Case {
        const char* block;
        bool formulaCount;
        int16_t code;
        char letter;
        const char* body;
        const char* count;
        double countValue;
        int number;
    } cases[] = {
        {"B1{D5A90¬5}3", true, 0, 'B', "D5A90¬5", "3", 3, 1},
        {"B1{D5}", true, 0, 'B', "D5", "", 1, 1},
        {"B1{D5}¬", true, 0, 'B', "D5", "", 1, 1},
        {"N2{D5}", true, 0, 'N', "D5", "", 0, 2},
        {"N2.5{D5}2.5", false, 0, 'N', "D5", "2.5", 2.5, 2},  // the whole number nearest, halves to even
        {"R{D1}¬(N)", true, 0, 'R', "D1", "(N)", 1, -1},
        {"R7{D1}", true, 0, 'R', "D1", "", 1, -1},  // what stands before the "{" is ignored
        {"D5", true, 0, 0, "", "", 0, -1},
        // the faults, in the order they are met
        {"B1{D5}(1})", true, sdlcode::BTwoCloses, 'B', "", "", 0, 0},
        {"B1{D5}X", true, sdlcode::BCountNotNumeric, 'B', "", "", 0, 0},
        {"B1{D5}(N)", false, sdlcode::BCountNotNumeric, 'B', "", "", 0, 0},  // no formulas in a library
        {"BX{{D5}X", true, sdlcode::BCountNotNumeric, 'B', "", "", 0, 0},
        {"B1{{D5}", true, sdlcode::BTwoOpens, 'B', "", "", 0, 0},
        {"BX{D5}", true, sdlcode::BNumberNotNumeric, 'B', "", "", 0, 0},
        {"B12{D5}", true, sdlcode::BNumberRange, 'B', "", "", 0, 0},
        {"N-1{D5}", true, sdlcode::NNumberRange, 'N', "", "", 0, 0},
        {"R{D5}X", false, sdlcode::InlineCountNotNumeric, 'R', "", "", 0, 0},
        {"R{{D5}", true, sdlcode::InlineTwoOpens, 'R', "", "", 0, 0},
    };
    for (const Case& c : cases) {
        const std::string block = Sep(c.block);
        BlockDefinition d;
        ASSERT_EQ(ReadBlockDefinition(block, c.formulaCount, d), c.code) << c.block;
        // After a fault the parts are not compared, so the zeros in those rows mean nothing.
        if (c.code != 0) continue;
        EXPECT_EQ(d.letter, c.letter) << c.block;
        // Letter 0 says that the text holds no block, as with plain D5.
        if (c.letter == 0) continue;
        EXPECT_EQ(d.body, Sep(c.body)) << c.block;
        EXPECT_EQ(d.count, c.count) << c.block;
        EXPECT_EQ(d.formula, c.count[0] == '(') << c.block;
        // A formula such as (N) is kept as text, so the 1 in its row is not compared.
        if (!d.formula) {
            EXPECT_EQ(d.countValue, c.countValue) << c.block;
        }
        EXPECT_EQ(d.number, c.number) << c.block;
    }
}

// In X¬Y both arguments are bad and the result is 5, the count's code, so the count is read before
// the number; X¬2 has a good count and gives 3. Count and number are rounded to whole numbers,
// halves to even: a count of 2.5 gives 2 and 3.5 gives 4.
TEST(BlockText, CallsReadTheCountFirstThenTheNumber) {
    // The rows tell these codes apart: 1 for too many arguments, 2 for an empty call, 3 for a
    // number that does not read, 4 for a number out of range. No row expects the 9.
    constexpr BlockCallCodes kCodes{1, 2, 3, 4, 9};
    // A count reads as a number here, else fails with 5.
    const auto countOf = [](std::string_view count, double& value) -> int16_t {
        if (!IsNumericArg(count)) return 5;
        value = ArgValue(count);
        return 0;
    };
    struct Case {
        const char* call;
        int16_t code;
        int number;
        double count;
    } cases[] = {
        {"3", 0, 3, 1},       {"3¬2", 0, 3, 2},     {"3¬2.5", 0, 3, 2},  {"3¬3.5", 0, 3, 4},
        {"2.5", 0, 2, 1},     {"9¬0", 0, 9, 0},     {"1¬2¬3", 1, 0, 0},  {"", 2, 0, 0},
        {"X", 3, 0, 0},       {"10", 4, 0, 0},      {"-1", 4, 0, 0},     {"X¬Y", 5, 0, 0},
        {"X¬2", 3, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string call = Sep(c.call);
        BlockCall out;
        ASSERT_EQ(ReadBlockCall(call, kCodes, countOf, out), c.code) << c.call;
        if (c.code != 0) continue;
        EXPECT_EQ(out.number, c.number) << c.call;
        EXPECT_EQ(out.countValue, c.count) << c.call;
    }
}

TEST(BlockText, BlocksAreReplacedInnermostFirstAndBodiesRepeatWithinTheirRoom) {
    // The inner B2{D5}2 is handed to the callback first. Its replacement <1> then stands in the
    // outer body, which arrives as B1{<1>J1}3 and becomes <2>, while the D9 behind it stays.
    std::string text = Sep("B1{B2{D5}2J1}3D9");
    std::vector<std::string> seen;
    ASSERT_EQ(ReplaceBlocks(text, true, [&](std::string& block) -> int16_t {
        seen.push_back(block);
        block = "<" + std::to_string(seen.size()) + ">";
        return 0;
    }), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"B2{D5}2", "B1{<1>J1}3"}));
    EXPECT_EQ(text, "<2>D9");
    std::string stray = "D5}";
    EXPECT_EQ(ReplaceBlocks(stray, true, [](std::string&) -> int16_t { return 0; }), sdlcode::BlockCloseUnopened);
    std::string failing = "B1{D5}";
    EXPECT_EQ(ReplaceBlocks(failing, true, [](std::string&) -> int16_t { return 42; }), 42);

    std::string out;
    // The third argument is the room for the result: three copies of D1 fill 6 exactly and pass,
    // while a fourth would need 8 and fails.
    EXPECT_EQ(RepeatBody("D1", 3, 6, out), 0);
    EXPECT_EQ(out, "D1D1D1");
    EXPECT_EQ(RepeatBody("D1", 4, 6, out), sdlcode::ExpandsTooFar);
    EXPECT_EQ(RepeatBody("D1", 0, 6, out), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(RepeatBody("", 1e18, 6, out), 0);  // nothing at once, however often
    EXPECT_EQ(out, "");
}
