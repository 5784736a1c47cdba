/*
 * Checks what a tool panel does with typed values: the messages for missing or unusable numbers,
 * and when a value counts as the user's own instead of a calculated one. The panel tests follow
 * the order of use: fill the list for an operation, choose a tool, set its diameter, then type
 * over a value. Settings and library come from the fixture and may serve several panels, while
 * each ToolPanelLogic keeps its own values in st.
 */
#include "ops/tool_panel.h"

#include <gtest/gtest.h>

#include "ops_fixture.h"

namespace morv {
namespace {

TEST(GearToolChecks, EmptyZeroAndNegativeValues) {
    ToolPanelState s;
    EXPECT_EQ(GearCheckDia(s), "Select a tool or enter a diameter for tool 0");
    s.diameter = "0";
    EXPECT_EQ(GearCheckDia(s), "Tool diameter must be greater then 0");
    s.diameter = " ";  // a blank is text, and reads as 0
    EXPECT_EQ(GearCheckDia(s), "Tool diameter must be greater then 0");
    // The check also rewrites the field, turning the decimal comma into a point.
    s.diameter = "6,35";
    EXPECT_EQ(GearCheckDia(s), "");
    EXPECT_EQ(s.diameter, "6.35");
    EXPECT_EQ(GearCheckSpeed(s), "Enter a spindle speed");
    s.speed = "-5";
    EXPECT_EQ(GearCheckSpeed(s), "Spindle speed must be greater than zero");
    EXPECT_EQ(GearCheckFeed(s), "Enter a feed rate for the tool to pass through the material");
    s.feed = "0";
    EXPECT_EQ(GearCheckFeed(s), "Feed rate must be greater than zero");
    s.feed = "12";
    EXPECT_EQ(GearCheckFeed(s), "");
}

class ToolPanelTest : public test::OpsFixture {};

TEST_F(ToolPanelTest, AnAssistantsPanelMarksPlungeAndRefreshesItsOwnWindow) {
    settings.SaveSetting("Constraint", "MaxFeed", "250");
    int refreshes = 0;
    ToolPanelLogic t(settings, lib, [&] { ++refreshes; });
    t.FillToolList(opGearCut);
    t.ChooseTool(t.items.front());
    t.SetToolDiameter("6");
    ASSERT_FALSE(t.st.plunge.empty());
    t.SetToolValue(tvPlunge, "1");
    EXPECT_TRUE(t.CalcShown(tvPlunge));  // no operation-type condition here
    // The count is exact, so a change that refreshes once more or once less fails here.
    EXPECT_EQ(refreshes, 3);
    t.ClearValues();
    EXPECT_FALSE(t.CalcShown(tvPlunge));
    EXPECT_EQ(t.st.diameter, "");
}

// Each panel compares what is typed with its own calculation: a number that
// another panel calculated is a user value here, and this panel's own
// number is still its calculated one after another panel calculated.
TEST_F(ToolPanelTest, EachPanelKeepsItsOwnCalculatedValues) {
    settings.SaveSetting("Options", "Metric", "True");
    settings.SaveSetting("Tool", "T0unit", "1");
    // High limits keep both panels from being capped at one speed or feed, which would hide the
    // difference the test relies on.
    settings.SaveSetting("Constraint", "MaxRPM", "100000");
    settings.SaveSetting("Constraint", "MaxFeed", "100000");
    ToolPanelLogic six(settings, lib, [] {});
    ToolPanelLogic three(settings, lib, [] {});
    for (auto [panel, dia] : {std::pair{&six, "6"}, std::pair{&three, "3"}}) {
        panel->FillToolList(opOffsetOut);
        panel->ChooseTool("0");
        panel->SetToolDiameter(dia);
    }
    // Copies taken before anything is typed over. The asserts that follow matter because equal
    // numbers could not show whose calculation is compared.
    const ToolPanelState sixCalc = six.st, threeCalc = three.st;
    ASSERT_NE(sixCalc.speed, threeCalc.speed);
    ASSERT_NE(sixCalc.feed, threeCalc.feed);

    six.SetToolValue(tvSpeed, threeCalc.speed);
    EXPECT_TRUE(six.CalcShown(tvSpeed)) << "the other panel's speed is the user's here";
    EXPECT_EQ(six.st.speed, threeCalc.speed);
    six.SetToolValue(tvSpeed, sixCalc.speed);
    EXPECT_FALSE(six.CalcShown(tvSpeed)) << "its own calculated speed";
    EXPECT_EQ(six.st.feed, sixCalc.feed);

    three.SetToolValue(tvFeed, sixCalc.feed);
    EXPECT_TRUE(three.CalcShown(tvFeed));
    EXPECT_EQ(three.st.feed, sixCalc.feed);
    // Typing a feed marks the feed alone, and in this panel alone.
    EXPECT_FALSE(three.CalcShown(tvSpeed));
    EXPECT_FALSE(six.CalcShown(tvFeed));
}

}  // namespace
}  // namespace morv
