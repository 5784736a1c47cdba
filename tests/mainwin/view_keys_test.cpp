/*
 * Drives the arrow, Delete and grid keys of the drawing view and checks the selection, redraw
 * count, undo stack and stored grid step. A press goes through Plotkey to the counting
 * GroupActions, which hands selection on to the real group functions over the global Cgrp. The
 * cursor is the pair last and first, updated in place, so a test can set it before a press and
 * read it after. Picks must be numbered before a press, since the highest one bounds the cursor.
 */
#include "mainwin/view_keys.h"

#include <gtest/gtest.h>

#include "core/globals.h"
#include "core/settings.h"
#include "groups/groups.h"
#include "groups/recording_group_host.h"
#include "platform/memory_settings_store.h"
#include "platform/scripted_input_prompt.h"
#include "test_chains.h"
#include "view/navigation.h"
#include "view/view_state.h"

using namespace morv;
using morv::test::Chain;
using morv::test::Line;

namespace {

// The group operations, as the main window forwards them.
struct GroupActions : IViewActions {
    void ToggleSelect(int32_t n, int32_t& last, int32_t& first) override {
        GroupToggleSelect(n, wholeChains, last, first);
    }
    void SetOrder(int32_t) override {}
    void SetClosedChainFirstElement(int32_t) override {}
    void MarqueeSelect(const Point3&, const Point3&) override {}
    void UpdateGroupShape(int) override { ++updates; }
    // Numbers the picks again on each redraw, so that after a deletion the next press is bounded
    // by the new highest pick: 4 once one of the five elements is gone.
    void PlotGroup(int) override {
        ++plots;
        maxId = GroupNumberPicks();
    }
    void ShowScaleButton(bool) override {}
    int plots = 0, updates = 0;
    int32_t maxId = 0;  // the highest pick number of the view's lists
    bool wholeChains = false;  // the drawing editor's pick granularity
};

class ViewKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Two chains: picks 1-2 and 3-5.
        Cgrp = {Chain({Line(0, 0, 1, 0), Line(1, 0, 1, 1)}, false),
                Chain({Line(5, 0, 6, 0), Line(6, 0, 6, 1), Line(6, 1, 5, 0)}, true)};
        // Must follow the filling of Cgrp: the numbers run on across chains, giving 5 here.
        actions.maxId = GroupNumberPicks();
    }
    std::vector<int32_t> Selected() const {
        std::vector<int32_t> ids;
        for (const GroupChain& c : Cgrp)
            for (const ChainElement& e : c.elements)
                if (e.selected) ids.push_back(e.pickid);
        return ids;
    }
    // A failed ASSERT ends this helper alone, not the test that called it.
    void Key(int code) { ASSERT_TRUE(Plotkey(code, {last, first}, actions.maxId, actions)); }

    GroupActions actions;
    RecordingGroupEditorHost host;
    // Declared after host, so it is built later and destroyed earlier than the object it points
    // to.
    ScopedGroupEditorHost scoped{&host};
    int32_t last = 0, first = 0;
};

// Steps run round a ring from 0 to the highest pick, where 0 means no element: with 5 picks, up
// from 5 gives 0 and down from 0 gives 5.
TEST(CursorStepTest, WrapsThroughZero) {
    EXPECT_EQ(CursorStep(4, true, 5), 5);
    EXPECT_EQ(CursorStep(5, true, 5), 0);
    EXPECT_EQ(CursorStep(0, false, 5), 5);
    EXPECT_EQ(CursorStep(1, false, 5), 0);
}

TEST_F(ViewKeysTest, RightAndLeftStepWithOneSelection) {
    Key(vkRight);
    EXPECT_EQ(Selected(), std::vector<int32_t>{1});
    Key(vkRight);
    EXPECT_EQ(Selected(), std::vector<int32_t>{2});
    last = first = 5;
    Key(vkRight);  // past the last element: nothing, cursor at 0
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(last, 0);
    EXPECT_EQ(first, 0);
    Key(vkRight);
    EXPECT_EQ(Selected(), std::vector<int32_t>{1});
    last = first = 0;
    Key(vkLeft);  // below the first: the highest pick number
    EXPECT_EQ(Selected(), std::vector<int32_t>{5});
    // Five presses, five redraws: the press that left nothing selected counts too.
    EXPECT_EQ(actions.plots, 5);
    EXPECT_EQ(actions.updates, 5);
}

// Up grows the range past last and Down grows it below first, while Right starts a new one: from
// 3..3, Up gives 3..4 and Down then gives 2..4.
TEST_F(ViewKeysTest, UpAndDownExtendTheSelection) {
    last = first = 2;
    Key(vkRight);  // 3
    Key(vkUp);     // 3, 4
    EXPECT_EQ(Selected(), (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(first, 3);
    Key(vkDown);  // 2, 3, 4
    EXPECT_EQ(Selected(), (std::vector<int32_t>{2, 3, 4}));
    EXPECT_EQ(last, 4);
    EXPECT_EQ(first, 2);
}

TEST_F(ViewKeysTest, ChainModeWalksWholeChains) {
    // With whole chains on, the second press reaches picks 3 to 5 rather than pick 2, which
    // belongs to the chain already selected.
    actions.wholeChains = true;
    Key(vkRight);
    EXPECT_EQ(Selected(), (std::vector<int32_t>{1, 2}));
    Key(vkRight);
    EXPECT_EQ(Selected(), (std::vector<int32_t>{3, 4, 5}));
    last = 2;
    first = 1;
    GroupSelect(smNone);
    GroupSelectChain(0);
    Key(vkUp);
    EXPECT_EQ(Selected(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
}

TEST_F(ViewKeysTest, DeleteRemovesTheSelectionWithUndo) {
    Key(vkDelete);  // nothing selected: still an undo entry
    EXPECT_EQ(UndoStack.Count(), 1);
    EXPECT_EQ(UndoStack.Entry(0).desc, "Delete key remove selection");
    last = first = 1;
    // From 1 the press selects 2, so the deletion takes one of the first chain's two elements and
    // the chain itself stays.
    Key(vkRight);  // 2
    Key(vkDelete);
    EXPECT_EQ(UndoStack.Count(), 2);
    ASSERT_EQ(Cgrp.size(), 2u);
    EXPECT_EQ(Cgrp[0].elements.size(), 1u);
    EXPECT_TRUE(Selected().empty());
}

TEST_F(ViewKeysTest, EmptyGroupAnswersInTheStatusBar) {
    Cgrp.clear();
    // PlotGroup is not called here, so the bound is cleared by hand to match the empty group.
    actions.maxId = 0;
    Key(vkRight);
    Key(vkDelete);
    EXPECT_EQ(host.status, "There are 0 elements in the shape.");
    EXPECT_EQ(UndoStack.Count(), 0);
    EXPECT_EQ(actions.plots, 0);
}

TEST_F(ViewKeysTest, OtherKeysAndCtrlGAreIgnoredByTheCursor) {
    EXPECT_FALSE(Plotkey(vkG, {last, first}, actions.maxId, actions));
    MemorySettingsStore settings;
    SetupReg(settings, "/tmp/Morv.tap");
    ScriptedInputPrompt prompt;
    prompt.answers = {std::nullopt};
    std::string grid;
    ViewKeys keys(settings, prompt, actions, [&](const std::string& t) { grid = t; });
    keys.HandleKey(vkG, 2, true, {last, first}, actions.maxId);
    EXPECT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(actions.plots, 0);
    keys.HandleKey(vkRight, 0, false, {last, first}, actions.maxId);
    EXPECT_EQ(actions.plots, 0) << "the cursor keys need the selection on";
    keys.HandleKey(vkRight, 0, true, {last, first}, actions.maxId);
    EXPECT_EQ(actions.plots, 1);
}

struct GridCase {
    std::optional<std::string> answer;  // nullopt: cancelled
    bool metric;
    const char* stored;
};

class GridStepTest : public ::testing::TestWithParam<GridCase> {};

TEST_P(GridStepTest, Answers) {
    const GridCase& c = GetParam();
    MemorySettingsStore settings;
    SetupReg(settings, "/tmp/Morv.tap");
    settings.SaveSetting("Options", "Metric", c.metric ? "True" : "False");
    const char* key = c.metric ? "Gridmm" : "Gridin";
    // Differs from the fallbacks 10 and 1, so a cancelled prompt, which keeps 2.5, can be told
    // from a rejected answer.
    settings.SaveSetting("Options", key, "2.5");
    GridSpacing = 2.5f;
    ScriptedInputPrompt prompt;
    prompt.answers = {c.answer};
    const std::string text = SetGridStep(-1, settings, prompt);
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].prompt, "Enter grid size in current units:");
    EXPECT_EQ(prompt.asked[0].title, "Grid Size");
    EXPECT_EQ(prompt.asked[0].dflt, "2.5");
    EXPECT_EQ(settings.GetSetting("Options", key), c.stored);
    EXPECT_EQ(text, std::string("Grid:") + c.stored);
    EXPECT_FLOAT_EQ(GridSpacing, static_cast<float>(std::stod(c.stored)));
}

// A leading number is enough (12.5mm gives 12.5) and a tiny positive one is raised to 0.0001.
// Zero, negative, non-numeric, empty or overflowing answers fall back to the unit's default, 10 in
// millimetres or 1 in inches.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridStepTest,
    ::testing::Values(GridCase{"5", true, "5"}, GridCase{"0.1", true, "0.1"}, GridCase{"12.5mm", true, "12.5"},
                      GridCase{"0.00001", true, "0.0001"}, GridCase{"-5", true, "10"}, GridCase{"0", true, "10"},
                      GridCase{"abc", true, "10"}, GridCase{"", true, "10"}, GridCase{"", false, "1"},
                      GridCase{"1e999", false, "1"}, GridCase{std::nullopt, true, "2.5"},
                      GridCase{std::nullopt, false, "2.5"}));

TEST(GridTextTest, AskZeroShowsTheStoredStep) {
    MemorySettingsStore settings;
    SetupReg(settings, "/tmp/Morv.tap");
    settings.SaveSetting("Options", "Metric", "True");
    settings.SaveSetting("Options", "Gridmm", "7");
    // Unlike the stored 7, so the label is shown to come from the settings and not from this
    // global.
    GridSpacing = 3;
    ScriptedInputPrompt prompt;
    EXPECT_EQ(SetGridStep(0, settings, prompt), "Grid:7");
    EXPECT_TRUE(prompt.asked.empty());
}

}  // namespace
