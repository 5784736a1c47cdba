/*
 * Checks the texts of the add and edit tool windows and their conversion to a tool record.
 * NewToolInput supplies the defaults, SwitchToolUnit converts the chip loads between inch and
 * millimetre, and CheckToolInput returns either a message or, with an empty message, the finished
 * record. Its last argument is the id of the row being edited, or 0 for a new tool, and decides
 * whether a number already in the table counts as a duplicate. ToolInputOf goes the other way,
 * from a record to texts.
 */
#include "ops/tool_input.h"

#include <gtest/gtest.h>

#include "ops/ops_fixture.h"

using namespace morv;
using morv::test::OpsFixture;

namespace {

class ToolInputTest : public OpsFixture {
protected:
    // An input that passes every check, in inches as the defaults are, so a test that spoils one
    // box knows which rule answered.
    ToolInput Good(const std::string& nr = "12") {
        ToolInput in = NewToolInput();
        in.number = nr;
        in.description = "6mm 2 flute";
        in.diameter = "6";
        return in;
    }
};

}  // namespace

TEST_F(ToolInputTest, TheAddWindowStartsFromItsDefaults) {
    ToolInput in = NewToolInput();
    EXPECT_EQ(in.teeth, "2");
    EXPECT_EQ(in.loadMin, "0.0005");
    EXPECT_EQ(in.loadMax, "0.01");
    EXPECT_EQ(in.plunge, "50");
    EXPECT_EQ(in.type, ttEndmill);
    EXPECT_FALSE(in.metric);
    EXPECT_EQ(in.number, "");
}

// The "Metric" box converts the chip loads shown: the defaults of a metric
// tool are the same loads in millimetres. The diameter stays as typed.
TEST_F(ToolInputTest, SwitchingTheUnitConvertsTheChipLoads) {
    ToolInput in = NewToolInput();
    in.diameter = "6";
    in.cutLength = "20";
    // Multiplies the loads by 25.4: 0.0005 becomes 0.0127 and 0.01 becomes 0.254. The result is a
    // new input, and in keeps its inch values for the later steps.
    ToolInput mm = SwitchToolUnit(in, true);
    EXPECT_TRUE(mm.metric);
    EXPECT_EQ(mm.loadMin, "0.0127");
    EXPECT_EQ(mm.loadMax, "0.254");
    EXPECT_EQ(mm.diameter, "6");
    EXPECT_EQ(mm.cutLength, "20");
    EXPECT_EQ(mm.teeth, "2");
    EXPECT_EQ(mm.plunge, "50");
    ToolInput back = SwitchToolUnit(mm, false);
    EXPECT_EQ(back.loadMin, "0.0005");
    EXPECT_EQ(back.loadMax, "0.01");
    // The same unit again, and boxes without a number, change nothing.
    EXPECT_EQ(SwitchToolUnit(mm, true).loadMax, "0.254");
    in.loadMin = "";
    in.loadMax = "abc";
    mm = SwitchToolUnit(in, true);
    EXPECT_EQ(mm.loadMin, "");
    EXPECT_EQ(mm.loadMax, "abc");
    // A 6 mm tool added with Metric ticked keeps its chip loads per tooth.
    ToolCheck c = CheckToolInput(SwitchToolUnit(Good(), true), lib, 0);
    ASSERT_EQ(c.message, "");
    EXPECT_DOUBLE_EQ(c.record.Diameter, 6);
    EXPECT_DOUBLE_EQ(c.record.ToothLoadMin, 0.0127);
    EXPECT_DOUBLE_EQ(c.record.ToothLoadMax, 0.254);
}

TEST_F(ToolInputTest, ToolNumberMustBeAWholeNumberOneTo255) {
    for (const char* bad : {"0", "256", "-1", "", "  ", "2.5", "abc", "5abc", "1e9"})
        EXPECT_EQ(CheckToolInput(Good(bad), lib, 0).message, "Tool number must be 1 to 255") << bad;
    // The value counts, not the spelling: spaces around the number and a zero fraction are
    // accepted, while 2.5 is refused rather than rounded.
    for (const char* ok : {"1", "255", " 42 ", "7.0"}) EXPECT_EQ(CheckToolInput(Good(ok), lib, 0).message, "") << ok;
}

TEST_F(ToolInputTest, DuplicateTestUsesTheNumberNotTheText) {
    lib.Add(Tool(5));
    lib.Add(Tool(12));
    for (const char* typed : {"12", " 12", "12.0", "12,0"})
        EXPECT_EQ(CheckToolInput(Good(typed), lib, 0).message, "Tool number 12 already exits in the table")
            << typed;
    EXPECT_EQ(CheckToolInput(Good("2.5"), lib, 0).message, "Tool number must be 1 to 255")
        << "a fraction never points at another tool";
    // This is not a number, so it gets the range message and is not reported as a duplicate of
    // tool 12.
    EXPECT_EQ(CheckToolInput(Good("' OR 1=1 --"), lib, 0).message, "Tool number must be 1 to 255");
}

TEST_F(ToolInputTest, TheEditWindowChecksTooButMayKeepItsOwnNumber) {
    auto id5 = lib.Add(Tool(5));
    lib.Add(Tool(12));
    // Passing id5 exempts that one row from the duplicate test. Number 12 belongs to another row
    // and is still refused.
    EXPECT_EQ(CheckToolInput(Good("5"), lib, id5).message, "");
    EXPECT_EQ(CheckToolInput(Good("12"), lib, id5).message, "Tool number 12 already exits in the table");
    EXPECT_EQ(CheckToolInput(Good("0"), lib, id5).message, "Tool number must be 1 to 255");
    EXPECT_EQ(CheckToolInput(Good("300"), lib, id5).message, "Tool number must be 1 to 255");
    auto ok = CheckToolInput(Good("6"), lib, id5);
    // The record keeps the row's id while its number changes from 5 to 6, so saving it can replace
    // the row instead of adding one.
    EXPECT_EQ(ok.record.id, id5);
    EXPECT_EQ(ok.record.toolnr, 6);
}

TEST_F(ToolInputTest, EachFieldHasItsMessageAndOnlyTheFirstIsShown) {
    struct Case {
        // A pointer to member lets each row of the table name the box it spoils. The load of 0.02
        // is positive and fails only against the default maximum of 0.01.
        std::string ToolInput::*field;
        const char* text;
        const char* message;
    } cases[] = {
        {&ToolInput::diameter, "0", "Tool diameter must be greater than zero"},
        {&ToolInput::diameter, "-3", "Tool diameter must be greater than zero"},
        {&ToolInput::diameter, "", "Tool diameter must be greater than zero"},
        {&ToolInput::cutLength, "-1", "Cut length must not be negative"},
        {&ToolInput::cutLength, "x", "Cut length must not be negative"},
        {&ToolInput::teeth, "0", "Teeth must be a whole number of at least 1"},
        {&ToolInput::teeth, "2.5", "Teeth must be a whole number of at least 1"},
        {&ToolInput::teeth, "", "Teeth must be a whole number of at least 1"},
        {&ToolInput::teeth, "40000", "Teeth must be a whole number of at least 1"},
        {&ToolInput::loadMin, "0", "Min cut per tooth must be greater than zero"},
        {&ToolInput::loadMax, "-0.1", "Max cut per tooth must be greater than zero"},
        {&ToolInput::loadMin, "0.02", "Min cut per tooth must not be greater than Max cut per tooth"},
        {&ToolInput::plunge, "101", "Plunge % must be 0 to 100"},
        {&ToolInput::plunge, "-1", "Plunge % must be 0 to 100"},
        {&ToolInput::plunge, "", "Plunge % must be 0 to 100"},
    };
    for (const auto& c : cases) {
        ToolInput in = Good();
        in.*c.field = c.text;
        EXPECT_EQ(CheckToolInput(in, lib, 0).message, c.message) << c.text;
    }
    // With two faults at once the number is reported, because it is checked before the diameter.
    ToolInput both = Good("0");
    both.diameter = "0";
    EXPECT_EQ(CheckToolInput(both, lib, 0).message, "Tool number must be 1 to 255");
}

TEST_F(ToolInputTest, ASoundInputBecomesTheRecordWithCommasReadAsPoints) {
    ToolInput in = Good("12");
    in.diameter = "6,35";
    // An empty cut length is allowed and becomes 0, unlike the text "x" or an empty diameter,
    // which are refused.
    in.cutLength = "";
    // Set directly and not through SwitchToolUnit, so the chip loads are not converted and the
    // record holds 0.0005 as it stands.
    in.metric = true;
    in.type = ttVBit;
    in.material = 1;
    in.coating = 1;
    in.plunge = "0";
    auto c = CheckToolInput(in, lib, 0);
    ASSERT_EQ(c.message, "");
    EXPECT_EQ(c.record.toolnr, 12);
    EXPECT_EQ(c.record.Diameter, 6.35);
    EXPECT_EQ(c.record.cutlen, 0);
    EXPECT_EQ(c.record.ismetric, 1);
    EXPECT_EQ(c.record.Type, ttVBit);
    EXPECT_EQ(c.record.ToolMat, 1);
    EXPECT_EQ(c.record.Toolcoat, 1);
    EXPECT_EQ(c.record.ToothLoadMin, 0.0005);
    EXPECT_EQ(c.record.PlungePct, 0);

    // Shown again in the edit window and confirmed unchanged, the record
    // keeps its values.
    auto again = CheckToolInput(ToolInputOf(c.record), lib, 0);
    ASSERT_EQ(again.message, "");
    EXPECT_EQ(again.record.Diameter, 6.35);
    EXPECT_EQ(again.record.ToothLoadMax, 0.01);
    EXPECT_EQ(again.record.Type, ttVBit);
}
