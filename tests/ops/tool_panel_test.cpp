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
    EXPECT_EQ(refreshes, 3);
    t.ClearValues();
    EXPECT_FALSE(t.CalcShown(tvPlunge));
    EXPECT_EQ(t.st.diameter, "");
}

}  // namespace
}  // namespace morv
