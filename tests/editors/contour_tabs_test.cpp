// Holding tabs: placement, the tab group's split points and colours, the
// move controls, the tab checks, and the reload of an entry with tabs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "contour_fixture.h"
#include "editors/contour_groups.h"
#include "editors/contour_tabs.h"
#include "core/tracer.h"
#include "gcode/gcode_blocks.h"
#include "gcode/gcode_driver.h"
#include "groups/chain_measures.h"

namespace morv::test {
namespace {

GroupChain MeasuredLine(double length) {
    GroupChain c = Chain({Line(0, 0, length, 0)}, false);
    c.elements[0].elelen = length;
    c.chainlen = length;
    return c;
}

TEST(ContourTabs, EvenPlacement) {
    Group g{MeasuredLine(100), MeasuredLine(40)};
    PlaceTabs(g, 4);
    EXPECT_EQ(g[0].tabs, (std::vector<double>{12.5, 37.5, 62.5, 87.5}));
    EXPECT_EQ(g[1].tabs, (std::vector<double>{5, 15, 25, 35}));
    PlaceTabs(g, 1);
    EXPECT_EQ(g[0].tabs, std::vector<double>{50});
    PlaceTabs(g, 0);
    PlaceTabs(g, -2);
    PlaceTabs(g, 1e12);  // a count no entry can hold, and no memory
    PlaceTabs(g, 1e300);
    EXPECT_EQ(g[0].tabs, std::vector<double>{50});
}

TEST(ContourTabs, TabGroupSplitsAndColoursTheStretches) {
    Group g{MeasuredLine(20)};
    g[0].tabs = {10};
    const Group rows = BuildTabGroup(g, {2, 1, 3}, 0, 0);
    ASSERT_EQ(rows.size(), 1u);
    const ElementList& e = rows[0].elements;
    ASSERT_EQ(e.size(), 5u);
    const double starts[5] = {6.5, 8, 9, 11, 12};
    const double lengths[5] = {1.5, 1, 2, 1, 1.5};
    const int32_t selected[5] = {kTabRadiusColour, kTabSelFlankColour, kTabSelTopColour, kTabSelFlankColour,
                                 kTabRadiusColour};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(e[i].p1.x, starts[i]) << i;
        EXPECT_DOUBLE_EQ(e[i].elelen, lengths[i]) << i;
        EXPECT_EQ(e[i].color, selected[i]) << i;
    }
    EXPECT_DOUBLE_EQ(e[4].p2.x, 13.5);
    // Another tab is drawn in magenta and green.
    const Group other = BuildTabGroup(g, {2, 1, 3}, 0, 1);
    EXPECT_EQ(other[0].elements[1].color, kTabFlankColour);
    EXPECT_EQ(other[0].elements[2].color, kTabTopColour);
}

TEST(ContourTabs, SplitPointOnAJointSplitsNothing) {
    // Elements 0-8, 8-9, 9-20: p1 (8) and p2 (9) fall on the joints.
    GroupChain c = Chain({Line(0, 0, 8, 0), Line(8, 0, 9, 0), Line(9, 0, 20, 0)}, false);
    for (ChainElement& e : c.elements) e.elelen = ElementLength(e);
    c.chainlen = 20;
    c.tabs = {10};
    const Group rows = BuildTabGroup({c}, {2, 1, 3}, 0, 0);
    ASSERT_EQ(rows.size(), 1u);
    const ElementList& e = rows[0].elements;
    ASSERT_EQ(e.size(), 5u);
    EXPECT_DOUBLE_EQ(e[1].p1.x, 8);
    EXPECT_DOUBLE_EQ(e[1].p2.x, 9);
    EXPECT_EQ(e[1].color, kTabSelFlankColour);
    EXPECT_EQ(e[2].color, kTabSelTopColour);
    // Marks live beside the pieces: the source chain keeps its colours.
    EXPECT_EQ(c.elements[0].color, 0);
}

TEST(ContourTabs, TheTabsOfAVerticalLineStayOnIt) {
    // The preview's stretches of a tab on a vertical line are vertical.
    for (int k = 0; k < 200; ++k) {
        const double x = 0.1 * k - 7.3;
        GroupChain c = Chain({Line(x, 0, x, 20)}, false);
        c.elements[0].elelen = 20;
        c.chainlen = 20;
        c.tabs = {7 + 0.013 * k};
        const Group rows = BuildTabGroup({c}, {2, 1, 3}, 0, 0);
        ASSERT_EQ(rows.size(), 1u);
        for (const ChainElement& e : rows[0].elements) {
            ASSERT_EQ(e.p1.x, x) << k;
            ASSERT_EQ(e.p2.x, x) << k;
        }
    }
}

TEST(ContourTabs, TouchingTabsGiveTwoRowsAndTabsOffTheChainFail) {
    Group g{MeasuredLine(20)};
    g[0].tabs = {3.5, 10.5};  // W = 7: footprints 0-7 and 7-14
    EXPECT_EQ(BuildTabGroup(g, {2, 1, 3}, -1, -1).size(), 2u);
    g[0].tabs = {18};
    EXPECT_THROW(BuildTabGroup(g, {2, 1, 3}, -1, -1), MorvError);
}

TEST(ContourTabs, MovesKeepEveryTabInside) {
    Group g{MeasuredLine(100), MeasuredLine(30)};
    PlaceTabs(g, 2);  // 25, 75 and 7.5, 22.5
    MoveAllTabs(g, 5, 7, false);
    EXPECT_EQ(g[0].tabs, (std::vector<double>{20, 70}));
    EXPECT_EQ(g[1].tabs, (std::vector<double>{7.5, 22.5}));  // 2.5 would be inside W/2 of the start
    MoveAllTabs(g, 4, 7, true);
    EXPECT_EQ(g[0].tabs, (std::vector<double>{24, 74}));
    EXPECT_EQ(g[1].tabs, (std::vector<double>{11.5, 26.5}));  // exactly W/2 from the end
    MoveAllTabs(g, 4, 7, true);
    EXPECT_EQ(g[0].tabs, (std::vector<double>{28, 78}));
    EXPECT_EQ(g[1].tabs, (std::vector<double>{11.5, 26.5}));
    const TabRange first = LocalTabRange(g[0], 0, 7);
    EXPECT_DOUBLE_EQ(first.low, 3.501);
    EXPECT_DOUBLE_EQ(first.high, 71);
    const TabRange last = LocalTabRange(g[0], 1, 7);
    EXPECT_DOUBLE_EQ(last.low, 35);
    EXPECT_DOUBLE_EQ(last.high, 100 - 3.505);
}

// ---- in the dialog ----

class ContourTabsDialog : public ContourFixture {
protected:
    // A 10 x 10 square as the local shape, tool 3, depth 3 in steps of 1:
    // the tab switch proposes a top length 1.5 and a height 1.
    void TabsOn() {
        Open();
        model.SetToolDiameter("3");
        model.SetOperationValue(0, "3");
        model.SetOperationValue(1, "1");
        LocalShapeOfAll();
        model.EnableTabs(true);
    }
};

TEST_F(ContourTabsDialog, SwitchProposesLengthAndHeightAndChecksTheInputs) {
    Open();
    LocalShapeOfAll();
    model.SetToolDiameter("");
    model.EnableTabs(true);
    EXPECT_EQ(model.st.msgPath, "Select or enter a tool diameter before enabling tabs");
    EXPECT_FALSE(model.st.tabsOn);
    model.SetToolDiameter("6");
    model.SetOperationValue(1, "1.5");
    model.EnableTabs(true);
    ASSERT_TRUE(model.st.tabsOn);
    EXPECT_EQ(model.st.tabLen, "3");
    EXPECT_EQ(model.st.tabHeight, "1.5");
    EXPECT_FALSE(model.st.featEnabled[cfPocket]);
    EXPECT_EQ(model.st.msgPath, "Enter the number of tabs to leave");
    struct Case {
        const char* count;
        const char* height;
        const char* message;
    };
    // W = 6 + 3 + 3 = 12 on a chain 40 long.
    const Case cases[] = {
        {"0", "1.5", "Number of tab must be greater than zero"},
        {"-2", "1.5", "Number of tab must be greater than zero"},
        {"2.5", "1.5", "Number of tabs must be a whole number"},
        {"32768", "1.5", "Number of tabs must be 32767 or less"},
        {"1e300", "1.5", "Number of tabs must be 32767 or less"},
        {"2", "", "Enter the height of the tab to leave"},
        {"2", "0", "Tab height must be greater than zero"},
        {"2", "1.01", "Tab height must less than or equal to Full Depth"},
        {"4", "1", "(tooldia + tabheight*2 + tabtoplen) * nrtabs cannot exceed shortest chain length"},
        {"3", "1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.count) + " / " + c.height);
        model.SetTabCount(c.count);
        model.SetTabHeight(c.height);
        EXPECT_EQ(model.st.msgPath, c.message);
    }
    EXPECT_EQ(model.tabGroup.size(), 3u);
    EXPECT_TRUE(model.st.tabsPositionShown);
    // Off: positions and tab group gone, the boxes emptied.
    model.EnableTabs(false);
    EXPECT_TRUE(model.tabGroup.empty());
    EXPECT_TRUE(Cgrp[0].tabs.empty());
    EXPECT_EQ(model.st.nrTabs, "");
    EXPECT_TRUE(model.st.featEnabled[cfPocket]);
}

TEST_F(ContourTabsDialog, WidthTimesCountAgainstTheShortestChain) {
    TabsOn();
    model.SetTabLength("2");  // W = 3 + 2 + 2 = 7
    model.SetTabCount("4");
    model.shortChainLen = 28;
    model.ProcessCAMCL();
    EXPECT_EQ(model.st.msgPath, "");
    model.shortChainLen = 27.9;
    model.ProcessCAMCL();
    EXPECT_EQ(model.st.msgPath, "(tooldia + tabheight*2 + tabtoplen) * nrtabs cannot exceed shortest chain length");
    EXPECT_TRUE(model.tabGroup.empty());
}

TEST_F(ContourTabsDialog, GlobalMoveByDivisorAndModifier) {
    TabsOn();
    model.SetTabCount("2");  // 10 and 30 on the 40-long square, W = 6.5
    struct Case {
        int button, shift;
        double step;
    };
    const Case cases[] = {{1, 0, 0.4}, {1, 2, 0.08}, {1, 1, 0.04}, {2, 0, 0.4}};
    double at = 10;
    for (const Case& c : cases) {
        model.SetAllTabsStep(c.button, c.shift);
        model.ShiftAllTabs(true);
        at += c.step;
        EXPECT_NEAR(Cgrp[0].tabs[0], at, 1e-12) << c.shift;
        EXPECT_NEAR(Cgrp[0].tabs[1], at + 20, 1e-12);
    }
    model.ShiftAllTabs(false);
    EXPECT_NEAR(Cgrp[0].tabs[0], at - 0.4, 1e-12);
    // The local shape keeps the moved positions.
    EXPECT_EQ(model.savedLocal[0].tabs, Cgrp[0].tabs);
}

TEST_F(ContourTabsDialog, LocalMoveStopsAtItsLimits) {
    TabsOn();
    model.SetTabCount("2");  // W = 6.5
    model.SelectTabChain(1);
    model.SelectTab(2);
    EXPECT_EQ(model.st.tabSelect[1], "2");
    EXPECT_EQ(model.st.tabPos, 30000);
    EXPECT_EQ(model.st.tabPosMin, 16500);  // 10 + W
    EXPECT_EQ(model.st.tabPosMax, 36745);  // 40 - (W/2 + 0.005)
    model.SetTabStep(1, 2);     // Ctrl: chain length x 5 thousandths
    EXPECT_EQ(model.st.tabPosStep, 200);
    model.ShiftTab(true);
    EXPECT_DOUBLE_EQ(Cgrp[0].tabs[1], 30.2);
    model.SetTabStep(1, 0);
    for (int i = 0; i < 20; ++i) model.ShiftTab(true);
    EXPECT_DOUBLE_EQ(Cgrp[0].tabs[1], 36.745);
    EXPECT_EQ(model.st.msgPath, "");
    // The selected tab is the second one: its top is blue.
    ASSERT_EQ(model.tabGroup.size(), 2u);
    auto has = [](const GroupChain& row, int32_t colour) {
        return std::any_of(row.elements.begin(), row.elements.end(),
                           [&](const ChainElement& e) { return e.color == colour; });
    };
    EXPECT_TRUE(has(model.tabGroup[1], kTabSelTopColour));
    EXPECT_FALSE(has(model.tabGroup[1], kTabTopColour));
    EXPECT_TRUE(has(model.tabGroup[0], kTabTopColour));
    EXPECT_FALSE(has(model.tabGroup[0], kTabSelTopColour));
}

TEST_F(ContourTabsDialog, NewDiameterPlacesTheTabsAgain) {
    TabsOn();
    model.SetTabCount("2");
    model.SelectTab(1);
    model.SetTabStep(1, 0);
    model.ShiftTab(true);
    ASSERT_NE(Cgrp[0].tabs[0], 10);
    model.SetToolDiameter("2");
    EXPECT_EQ(Cgrp[0].tabs, (std::vector<double>{10, 30}));
    // The same from the tool frame, which knows only the panel.
    model.ShiftTab(true);
    ASSERT_NE(Cgrp[0].tabs[0], 10);
    ToolPanelLogic& frame = model.tool;
    frame.SetToolDiameter("2.5");
    EXPECT_EQ(Cgrp[0].tabs, (std::vector<double>{10, 30}));
}

// Typed, the tab values and a new diameter place no tabs and run no
// preview: the commit places them once and refreshes once; a handler's
// refresh, or an add, takes what was typed with it.
TEST_F(ContourTabsDialog, TypedValuesPlaceTheTabsAtTheirCommit) {
    TabsOn();
    model.SetTabCount("2");
    const std::vector<double> placed = Cgrp[0].tabs;
    const int rebuilds = model.Rebuilds();
    model.Typing([&] {
        model.SetTabCount("3");
        model.SetTabLength("1");
        model.SetToolDiameter("2");
    });
    EXPECT_EQ(model.st.nrTabs, "3");
    EXPECT_EQ(model.tool.st.diameter, "2");
    EXPECT_EQ(Cgrp[0].tabs, placed);
    EXPECT_EQ(model.Rebuilds(), rebuilds);
    EXPECT_TRUE(model.RefreshPending());
    model.Commit();
    EXPECT_FALSE(model.RefreshPending());
    EXPECT_EQ(Cgrp[0].tabs.size(), 3u);
    EXPECT_EQ(model.Rebuilds(), rebuilds + 1);
    model.Commit();
    EXPECT_EQ(model.Rebuilds(), rebuilds + 1);
    // A handler that refreshes takes the typed count with it.
    model.Typing([&] { model.SetTabCount("2"); });
    EXPECT_EQ(Cgrp[0].tabs.size(), 3u);
    model.SetOffsetSide(0);
    EXPECT_EQ(Cgrp[0].tabs.size(), 2u);
    EXPECT_EQ(model.Rebuilds(), rebuilds + 2);
    // An add with a value typed and not committed checks that value.
    model.Typing([&] { model.SetOperationValue(0, ""); });
    EXPECT_FALSE(model.AddToQueue(0));
    EXPECT_EQ(model.st.msgPath, "Enter a depth to cut the shape");
}

// A tool given in millimetres in an inch drawing: the tabs, the ramp and the
// offset measure it in inches (25.4 mm is one inch), as the program cuts it.
TEST_F(ContourTabsDialog, ToolOfTheOtherUnitIsMeasuredInTheDrawingsUnit) {
    TabsOn();  // inch drawing, the 10 x 10 square
    settings.SaveSetting("Tool", "T0unit", "1");
    model.ReloadToolUnit();
    ASSERT_EQ(model.tool.st.unit, "mm");
    model.SetToolDiameter("25.4");
    model.SetTabLength("1.5");
    model.SetTabCount("2");
    EXPECT_EQ(model.st.msgPath, "");
    // Each tab of the preview takes W of its chain: the five stretches of
    // its row add up to it.
    ASSERT_EQ(model.tabGroup.size(), 2u);
    double covered = 0;
    for (const ChainElement& e : model.tabGroup[0].elements) covered += std::hypot(e.p2.x - e.p1.x, e.p2.y - e.p1.y);
    EXPECT_NEAR(covered, 4.5, 1e-7);  // 25.4 mm is 1.0000000066 in by the factor 0.039370079
    // The switch proposes a top of half the diameter, the ramp 8 diameters.
    model.EnableTabs(false);
    model.EnableTabs(true);
    EXPECT_EQ(model.st.tabLen, "0.5");
    model.EnableRamp(true);
    EXPECT_EQ(model.st.rampDist, "8");
    // The outside offset lies half an inch from the square.
    model.EnableTabs(false);
    model.SetOffsetSide(0);
    model.EnableOffset(true);
    ASSERT_EQ(model.st.msgPath, "");
    double widest = 0;
    for (const GroupChain& c : Cgrp) widest = std::max(widest, c.maxx - c.minx);
    EXPECT_NEAR(widest, 11, 1e-7);
}

TEST_F(ContourTabsDialog, ReeditingChangingNothingGivesTheSameEntry) {
    TabsOn();
    model.SetTabCount("2");
    model.SetTabFeedPercent("40");
    model.SelectTab(2);
    model.SetTabStep(1, 0);
    model.ShiftTab(false);  // a moved tab: 29.6
    model.EnableRamp(true);
    model.SetSequence(1);
    model.SetBidirection(true);
    model.SetToolValue(tvFeed, "77.7");
    ASSERT_TRUE(model.AddToQueue(0));
    const MQEntry stored = MQ[0];
    ASSERT_DOUBLE_EQ(stored.grp.at(0).tabs.at(1), 29.6);
    const GcodeResult first = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
    ASSERT_TRUE(first.ok) << first.message;
    const std::string program = first.program;
    ASSERT_NE(program, "");

    RecordingContourHost host2;
    ContourModel again{settings, lib, queue, host2, choices};
    MQList.index = 0;
    again.Load(mainView);
    again.LoadEntry(MQ[0]);
    EXPECT_EQ(again.st.addCaption, kUpdateAndClose);
    EXPECT_FALSE(again.st.addOnlyShown);
    EXPECT_EQ(again.st.msgPath, "");
    EXPECT_EQ(Cgrp.at(0).tabs, stored.grp.at(0).tabs);
    ASSERT_TRUE(again.AddToQueue(1));
    EXPECT_EQ(MQList.lines.size(), 1u);
    EXPECT_EQ(MQ[0], stored);
    EXPECT_EQ(host2.closes, 1);
    const GcodeResult second = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
    ASSERT_TRUE(second.ok) << second.message;
    EXPECT_EQ(second.program, program);
}

}  // namespace
}  // namespace morv::test
