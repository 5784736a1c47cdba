// The contour dialog's whole-chain selection on the group being edited.
#include <gtest/gtest.h>

#include "contour_fixture.h"
#include "editors/contour_groups.h"

namespace morv::test {
namespace {

class ContourGroups : public ::testing::Test {
protected:
    void SetUp() override {
        SetupReg(settings, "/tmp/Morv.tap");
        // open, closed, point, full circle, circle of two halves, two points
        FillSlot(0, {Chain({Line(0, 0, 5, 0), Line(5, 0, 5, 5)}, false), Square(10, 0, 4),
                     Chain({Line(20, 20, 20, 20)}, false), Chain({Arc(30, 0, 30, 0, 32, 0, 360)}, true),
                     Chain({Arc(40, 0, 44, 0, 42, 0, 180), Arc(44, 0, 40, 0, 42, 0, 180)}, true),
                     Chain({Line(50, 0, 50, 0), Line(50, 0, 50, 0)}, false)});
        Cgrp = ShapeSlots[0].grp;
    }
    std::vector<bool> Selected() const {
        std::vector<bool> v;
        for (const GroupChain& c : Cgrp) v.push_back(c.selected);
        return v;
    }
    MemorySettingsStore settings;
};

TEST_F(ContourGroups, SelectionCommandsAndCounters) {
    struct Case {
        int mode;
        std::vector<bool> selected;
        ChainCounters counters;
    };
    // Kinds: open, closed, point, circle, closed (two halves), closed (two
    // points ending where they start: never a point chain).
    const Case cases[] = {
        {csmAll, {true, true, true, true, true, true}, {1, 3, 1, 1, 1, 3, 1, 1}},
        {csmNone, {false, false, false, false, false, false}, {1, 3, 1, 1, 0, 0, 0, 0}},
        {csmPoint, {false, false, true, false, false, false}, {1, 3, 1, 1, 0, 0, 1, 0}},
        {csmRev, {true, true, false, true, true, true}, {1, 3, 1, 1, 1, 3, 0, 1}},
        {csmOpen, {true, false, true, false, false, false}, {1, 3, 1, 1, 1, 0, 1, 0}},
        {csmClosed, {false, true, false, true, true, true}, {1, 3, 1, 1, 0, 3, 0, 1}},
        {csmCircle, {false, false, false, true, false, false}, {1, 3, 1, 1, 0, 0, 0, 1}},
        {3, {false, false, false, true, false, false}, {1, 3, 1, 1, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::string msg = CLGrpSelect(c.mode, settings);
        EXPECT_EQ(Selected(), c.selected);
        EXPECT_EQ(CountChains(Cgrp), c.counters);
        EXPECT_EQ(msg, c.counters.Selected() ? "" : kMakeSelection);
    }
    // Unselected chains are drawn in the construction colour, selected ones
    // in the view's own.
    EXPECT_EQ(Cgrp[0].elements[0].color, 16711680);
    EXPECT_EQ(Cgrp[3].elements[0].color, 0);
}

TEST_F(ContourGroups, RectangleTogglesChainsWithAWholeElementInside) {
    CLGrpSelect(csmNone, settings);
    // Holds the square's bottom edge whole, crosses the open chain's first
    // element without holding it.
    CLGrpMarqueeToggle({9, -1, 0}, {14, 1, 0}, settings);
    EXPECT_EQ(Selected(), (std::vector<bool>{false, true, false, false, false, false}));
    CLGrpMarqueeToggle({3, -1, 0}, {14, 1, 0}, settings);
    EXPECT_FALSE(Cgrp[1].selected);  // dragging over a selected chain deselects it
    EXPECT_FALSE(Cgrp[0].selected);
}

TEST_F(ContourGroups, PickToggleAndReverse) {
    Cgrp = {Chain({Line(0, 0, 1, 0), Arc(1, 0, 2, 1, 1, 1, 90), Line(2, 1, 2, 3)}, false)};
    Cgrp[0].tabs = {10, 30};
    for (int i = 0; i < 3; ++i) Cgrp[0].elements[static_cast<std::size_t>(i)].pickid = i + 1;
    EXPECT_FALSE(CLGrpSelectit(9, settings));
    EXPECT_TRUE(CLGrpSelectit(2, settings));
    EXPECT_TRUE(Cgrp[0].selected);
    ASSERT_TRUE(CLGrpReverseChain(3));
    const ElementList& r = Cgrp[0].elements;
    EXPECT_EQ(r[0].p1, (Point3{2, 3, 0}));
    EXPECT_EQ(r[0].p2, (Point3{2, 1, 0}));
    EXPECT_EQ(r[1].p1, (Point3{2, 1, 0}));
    EXPECT_DOUBLE_EQ(r[1].sweep, -90);
    EXPECT_EQ(r[2].p2, (Point3{0, 0, 0}));
    EXPECT_EQ(Cgrp[0].tabs, (std::vector<double>{10, 30}));
}

TEST_F(ContourGroups, ShortestChain) {
    EXPECT_DOUBLE_EQ(CLGRPGetShortChain(), 0);  // the point chain
    Cgrp = {Square(0, 0, 4), Square(0, 0, 2)};
    Cgrp[0].chainlen = 16;
    Cgrp[1].chainlen = 8;
    EXPECT_DOUBLE_EQ(CLGRPGetShortChain(), 8);
    Cgrp.clear();
    EXPECT_DOUBLE_EQ(CLGRPGetShortChain(), 0);
}

}  // namespace
}  // namespace morv::test
