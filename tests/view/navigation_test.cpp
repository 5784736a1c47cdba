/*
 * Drives a MainViewNavigator with made-up pointer events and checks the ViewState it edits in
 * place, the ordered log of calls it makes on the actions interface, and the global
 * ProjectChanged. Picking is scripted: a test fills picker.hits, then presses a button, and the
 * navigator acts on those records. No frame is drawn between steps, so bounds and pan values are
 * read just as the navigator left them.
 */
#include "view/navigation.h"

#include <gtest/gtest.h>

#include <string>

#include "view_fixtures.h"

using namespace morv;
using namespace morv::test;

namespace {
// Records what the navigator asks of the window and the group.
struct FakeActions : IViewActions {
    void ToggleSelect(int32_t n, int32_t& last, int32_t& first) override {
        log += "toggle" + std::to_string(n) + ";";
        last = first = n;
    }
    void SetOrder(int32_t n) override { log += "order" + std::to_string(n) + ";"; }
    void SetClosedChainFirstElement(int32_t n) override { log += "first" + std::to_string(n) + ";"; }
    void MarqueeSelect(const Point3& a, const Point3& b) override {
        log += "marquee;";
        c1 = a;
        c2 = b;
    }
    void UpdateGroupShape(int slot) override { log += "update" + std::to_string(slot) + ";"; }
    void PlotGroup(int slot) override { log += "plot" + std::to_string(slot) + ";"; }
    void ShowScaleButton(bool pressed) override { log += pressed ? "scale+;" : "scale-;"; }
    std::string log;
    Point3 c1, c2;
};

struct FakePicker : IPickSource {
    PickHits PickAt(double, double) override {
        ++picks;
        return hits;
    }
    PickHits hits;
    int picks = 0;
};

constexpr uint32_t kDepthElement = 2147483647u;  // window depth 0.5
constexpr uint32_t kDepthJump = 2362232012u;     // 0.55
constexpr uint32_t kDepthHandle = 3006475442u;   // 0.7

class Navigation : public ::testing::Test {
protected:
    void SetUp() override {
        UseTestGrid();
        view.aspect = 2;
        // 20 by 10 units, so in the 200 x 100 window the tests pass, one unit is 10 pixels and
        // Click's pixel (50, 60) is the drawing point (-5, -1).
        view.left = -10, view.right = 10, view.bottom = -5, view.top = 5;
        nav.PickEnabled = true;
    }
    void Click(int shift = 0) { nav.PressButton(1, shift, 50, 60, picker); }
    FakeActions actions;
    FakePicker picker;
    ViewState view;
    EditingChoices choices;
    // Declared last because it is built from the members above; it keeps referring to them, so a
    // test may change choices afterwards.
    MainViewNavigator nav{view, actions, choices};
};
}  // namespace

TEST_F(Navigation, WheelStepsZoomAboutTheCursorAndReleaseAutoFit) {
    view.autoScale = true;
    view.scale = 10;
    view.centerX = view.centerY = 0;
    // The cursor at drawing point (5, 2.5): pixel (150, 25) of 200 x 100.
    nav.WheelMouse(120, 150, 25, 200, 100);
    EXPECT_DOUBLE_EQ(view.scale, 10.2);
    EXPECT_FALSE(view.autoScale);
    EXPECT_EQ(actions.log, "scale-;");
    // The bounds must follow the zoom at once: the width grows to 20.4 and left becomes 5 - 0.75 *
    // 20.4 = -10.3, which keeps x = 5 under pixel 150.
    EXPECT_NEAR(view.left + 150 * (view.right - view.left) / 200, 5, 1e-12);
    EXPECT_NEAR(view.top - 25 * (view.top - view.bottom) / 100, 2.5, 1e-12);
    nav.WheelMouse(0, 100, 50, 200, 100);  // a distance of 0 zooms in
    EXPECT_DOUBLE_EQ(view.scale, 10.2 * 0.98);
    // 0.98 to the power 2000 is far below 1e-6, so the scale ends exactly at its lower limit,
    // reached after about 800 steps.
    for (int i = 0; i < 2000; ++i) nav.WheelMouse(-120, 100, 50, 200, 100);
    EXPECT_EQ(view.scale, 1e-6);
}

TEST_F(Navigation, DoubleClickSwitchesAutoFitOn) {
    nav.EnableAutoScale();
    EXPECT_TRUE(view.autoScale);
    EXPECT_EQ(actions.log, "scale+;");
}

TEST_F(Navigation, DragsPanAndZoom) {
    nav.PressButton(2, 0, 10, 10, picker);  // right button pans
    nav.MovePointer(2, 0, 13, 8, 200, 100);
    // Pointer movement counts fivefold: (3, -2) pixels become (15, -10), left pending until a
    // frame consumes them.
    EXPECT_EQ(view.panX, 15);
    EXPECT_EQ(view.panY, -10);
    nav.ReleaseButton(2, 0, 13, 8);
    EXPECT_FALSE(nav.PanDrag);
    view.scale = 1;
    nav.PressButton(1, 1, 10, 10, picker);  // Shift+left zooms
    nav.MovePointer(1, 1, 10, 12, 200, 100);
    EXPECT_DOUBLE_EQ(view.scale, 1.02);  // dragging down zooms out
    // Measured from the previous position, not from the press: 11 is still below the start at 10
    // but up from 12, so it zooms in. A move is one 2% step, whether it covers one pixel or two.
    nav.MovePointer(1, 1, 10, 11, 200, 100);
    EXPECT_DOUBLE_EQ(view.scale, 1.02 * 0.98);
    EXPECT_EQ(picker.picks, 0);
}

TEST_F(Navigation, AClickOnAnElementOfTheCurrentSlotTogglesIt) {
    choices.slot = 3;
    // The first record names only a slot, so it is passed over; of the two elements at equal depth
    // the earlier, 7, wins.
    picker.hits.records = {{{3}, kDepthJump, kDepthJump}, {{3, 7}, kDepthElement, kDepthElement},
                           {{3, 9}, kDepthElement, kDepthElement}};
    Click();
    EXPECT_TRUE(nav.PickHit);
    EXPECT_EQ(actions.log, "toggle7;plot3;update3;");
    EXPECT_EQ(nav.CursorIdLast, 7);
    EXPECT_FALSE(ProjectChanged);
}

TEST_F(Navigation, MissesSetTheMarqueeAnchor) {
    choices.slot = 3;
    const std::vector<std::vector<HitRecord>> misses = {
        {},                                                   // nothing
        {{{4, 2}, kDepthElement, kDepthElement}},             // another slot
        {{{23, 1}, kDepthElement, kDepthElement}},            // a limit box first
        {{{3}, kDepthJump, kDepthJump}},                      // a jump alone
    };
    for (const auto& m : misses) {
        picker.hits.records = m;
        // Preset to true so that each miss has to clear it.
        nav.PickHit = true;
        Click();
        EXPECT_FALSE(nav.PickHit);
        EXPECT_EQ(nav.MarqueeX0, 50);
        EXPECT_EQ(nav.MarqueeY0, 60);
    }
    picker.hits = {true, {}};  // an overflowing buffer
    Click();
    EXPECT_FALSE(nav.PickHit);
    EXPECT_EQ(actions.log, "");
}

TEST_F(Navigation, OrderAndDirectionClicksChangeTheProjectAndTheHandleStartsARotationDrag) {
    // The nameless record at handle depth starts the rotation drag, while the element hit by the
    // same press still gets the mode's action.
    picker.hits.records = {{{}, kDepthHandle, kDepthHandle}, {{0, 2}, kDepthElement, kDepthElement}};
    choices.drawingMode = dmOrder;
    Click();
    EXPECT_EQ(actions.log, "order2;plot0;update0;");
    EXPECT_TRUE(ProjectChanged);
    EXPECT_TRUE(nav.RotDrag);
    nav.MovePointer(1, 0, 60, 70, 200, 100);  // 10 pixels = 1 unit each way
    // x is 10 * 20 / 200 = 1; y is negative because pixel rows count downwards.
    EXPECT_DOUBLE_EQ(view.rotCenter.x, 1);
    EXPECT_DOUBLE_EQ(view.rotCenter.y, -1);
    nav.ReleaseButton(1, 0, 60, 70);
    actions.log.clear();
    // The flag stays set after the first click, so it is cleared to test the second on its own.
    ProjectChanged = false;
    choices.drawingMode = dmDirection;
    Click(4);  // Alt
    EXPECT_EQ(actions.log, "first2;plot0;update0;");
    EXPECT_TRUE(ProjectChanged);
    actions.log.clear();
    Click();  // without Alt: toggles
    EXPECT_EQ(actions.log, "toggle2;plot0;update0;");
}

TEST_F(Navigation, AMarqueeDraggedPastTheTopLeftMapsLinearly) {
    Click();  // empty space: anchor (50, 60)
    nav.MovePointer(1, 0, -20, -10, 200, 100);
    EXPECT_TRUE(view.marquee.active);
    EXPECT_EQ(view.marquee.start, (Point3{-5, -1, 0}));
    // Positions outside the window are not clamped: x = -10 - 20 / 10 = -12 and y = 5 + 10 / 10 =
    // 6.
    EXPECT_EQ(view.marquee.end, (Point3{-12, 6, 0}));
    nav.ReleaseButton(1, 0, -20, -10);
    EXPECT_FALSE(view.marquee.active);
    EXPECT_EQ(actions.log, "marquee;plot0;");
    EXPECT_EQ(actions.c2, (Point3{-12, 6, 0}));
}

TEST(SelectBuffer, ReadsRecordsAndStopsAtTheBufferEnd) {
    // A record is a name count, two depths, then the names: {2, 10, 20, 3, 7} and {0, 5, 6}. The
    // third promises one name but the buffer ends after its depths, so it is dropped.
    const uint32_t buf[] = {2, 10, 20, 3, 7, 0, 5, 6, 1, 30, 40};
    PickHits h = ParseSelectBuffer(buf, 11, 3);
    ASSERT_EQ(h.records.size(), 2u);
    EXPECT_EQ(h.records[0].names, (std::vector<uint32_t>{3, 7}));
    EXPECT_TRUE(h.records[1].names.empty());
    EXPECT_EQ(h.records[1].minDepth, 5u);
    EXPECT_TRUE(ParseSelectBuffer(buf, 11, -1).overflow);
    EXPECT_TRUE(IsHandleDepth(kDepthHandle));
    EXPECT_FALSE(IsHandleDepth(kDepthElement));
}
