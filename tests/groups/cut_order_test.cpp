/*
 * Tests sorting Cgrp by cut order, setting the order of one chain or of all, and clearing tabs.
 * Ordered numbers the chains by start X, so StartXs shows where they ended up after a call.
 */
#include "core/editing_choices.h"
#include "group_fixture.h"

using namespace morv;
using namespace morv::test;

namespace {

// One open chain per cut order, told apart by its start X.
Group Ordered(std::vector<int16_t> orders) {
    Group g;
    for (std::size_t i = 0; i < orders.size(); ++i) {
        g.push_back(Chain({Line(static_cast<double>(i), 0, static_cast<double>(i), 1)}));
        g.back().cutorder = orders[i];
    }
    return g;
}

std::vector<double> StartXs() {
    std::vector<double> xs;
    for (const GroupChain& c : Cgrp) xs.push_back(c.elements[0].p1.x);
    return xs;
}

}  // namespace

using CutOrderTest = GroupTest;

TEST_F(CutOrderTest, SortIsStable) {
    Cgrp = Ordered({2, 1, 3, 1, 5, 0, 2});
    GroupSortCutOrder();
    // Order 0 sorts first and ties keep their places: the 1s from places 1 and 3, then the 2s from
    // 0 and 6.
    EXPECT_EQ(StartXs(), (std::vector<double>{5, 1, 3, 0, 6, 2, 4}));
    const Group sorted = Cgrp;
    GroupSortCutOrder();
    EXPECT_EQ(Cgrp, sorted);
}

TEST_F(CutOrderTest, PickedChainGoesLastInRed) {
    Cgrp = Ordered({2, 2, 2});
    // GroupSetOrder finds its chain by pick number, so the numbering runs first; pick 1 is the
    // chain at X 0, which gets order 3 and moves behind the 2s.
    GroupNumberPicks();
    GroupSetOrder(1, 3, 0, dmOrder);
    EXPECT_EQ(StartXs(), (std::vector<double>{1, 2, 0}));
    EXPECT_EQ(Cgrp[2].cutorder, 3);
    EXPECT_EQ(Cgrp[2].elements[0].color, kColorCutLast);
    EXPECT_EQ(Cgrp[0].elements[0].color, kColorCutAny);
    // An unknown pick changes nothing.
    const Group before = Cgrp;
    GroupSetOrder(77, 3, 0, dmOrder);
    EXPECT_EQ(Cgrp, before);
}

TEST_F(CutOrderTest, SetAllKeepsOrder) {
    Cgrp = Ordered({3, 1, 5, 0});
    GroupSetOrderAll(2, 0, dmNone);
    EXPECT_EQ(StartXs(), (std::vector<double>{0, 1, 2, 3}));
    for (const GroupChain& c : Cgrp) EXPECT_EQ(c.cutorder, 2);
}

TEST_F(CutOrderTest, ClearAllTabsTouchesNothingElse) {
    Cgrp = Ordered({1, 3});
    Cgrp[0].tabs = {1, 2};
    Cgrp[1].tabs = {0.5};
    Group expected = Cgrp;
    for (GroupChain& c : expected) c.tabs.clear();
    GroupClearAllTabs();
    EXPECT_EQ(Cgrp, expected);
}

TEST_F(CutOrderTest, EmptyGroupIsLeftAlone) {
    // Updating a slot from an empty group clears active, so the flag still being set at the end
    // shows that no such update ran.
    ShapeSlots[0].active = true;
    GroupSortCutOrder();
    GroupSetOrder(1, 3, 0, dmNone);
    GroupSetOrderAll(2, 0, dmNone);
    GroupClearAllTabs();
    EXPECT_TRUE(Cgrp.empty());
    EXPECT_TRUE(ShapeSlots[0].active);
}
