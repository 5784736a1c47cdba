#include "group_fixture.h"

using namespace morv;
using namespace morv::test;

namespace {

// A chain carrying something in every field, told apart by its start X.
GroupChain Full(double x) {
    GroupChain c = Chain({Line(x, 0, x, 1), Line(x, 1, x + 1, 1)});
    c.pt1 = {x, 0, 0};
    c.pt2 = {x + 1, 1, 0};
    c.chainlen = 2;
    c.minx = x;
    c.maxx = x + 1;
    c.maxy = 1;
    c.hand = -1;
    c.cutorder = 3;
    c.closed = true;
    c.pocketres = true;
    c.kind = 1;
    c.tabs = {0.5};
    c.gco = {1};
    c.gci = {2};
    c.offres = 1;
    c.selected = true;
    return c;
}

}  // namespace

using RowsTest = GroupTest;

TEST_F(RowsTest, InsertedRowIsWhollyEmpty) {
    Cgrp = {Full(0), Full(10)};
    GroupInsertRow(0);
    ASSERT_EQ(Cgrp.size(), 3u);
    EXPECT_EQ(Cgrp[0], GroupChain{});  // no tabs, ends, hand or kind of the chain it displaced
    EXPECT_EQ(Cgrp[1], Full(0));
    EXPECT_EQ(Cgrp[2], Full(10));
    GroupInsertRow(3);
    EXPECT_EQ(Cgrp[3], GroupChain{});
    EXPECT_THROW(GroupInsertRow(5), MorvError);
    EXPECT_THROW(GroupInsertRow(-1), MorvError);
    Cgrp.clear();
    GroupInsertRow(0);
    EXPECT_EQ(Cgrp.size(), 1u);
}

TEST_F(RowsTest, RemoveRowAndElement) {
    Cgrp = {Full(0), Full(10), Full(20)};
    GroupRemoveRow(2);
    EXPECT_EQ(Cgrp, (Group{Full(0), Full(10)}));
    GroupRemoveRow(0);
    EXPECT_EQ(Cgrp, (Group{Full(10)}));
    EXPECT_THROW(GroupRemoveRow(1), MorvError);
    GroupRemoveRowElement(0, 1);
    EXPECT_EQ(Cgrp[0].elements, ElementList{Line(10, 0, 10, 1)});
    EXPECT_THROW(GroupRemoveRowElement(0, 0), MorvError);  // never an empty chain
    EXPECT_THROW(GroupRemoveRowElement(0, 3), MorvError);
    GroupRemoveRow(0);
    EXPECT_TRUE(Cgrp.empty());
}

TEST_F(RowsTest, JoinCopiesAndSelectsTheSecondList) {
    Group first = {Full(0)};
    first[0].selected = false;
    Group second = {Chain({Line(5, 0, 6, 0)}), Chain({Pt(7, 7)})};
    GroupJoin(first, second, false);
    EXPECT_EQ(Cgrp, (Group{first[0], second[0], second[1]}));
    GroupJoin({}, second, true);
    ASSERT_EQ(Cgrp.size(), 2u);
    EXPECT_EQ(GroupNrSelected(), 2);
    EXPECT_EQ(GroupEleSelected(), 2);
    GroupJoin(first, {}, true);  // an empty second list is no error
    EXPECT_EQ(Cgrp, first);
    GroupJoin(Cgrp, Cgrp, false);  // joining the group with itself
    EXPECT_EQ(Cgrp, (Group{first[0], first[0]}));
    GroupJoin({}, {}, true);
    EXPECT_TRUE(Cgrp.empty());
}

TEST_F(RowsTest, FirstElementOfClosedChain) {
    Cgrp = {Chain(Square(0, 0, 1)), Chain(Square(5, 5, 1))};
    Cgrp[1].closed = true;
    GroupNumberPicks();
    const Group before = Cgrp;
    GroupSetClosedChainFirstElement(2);  // the first chain is open
    GroupSetClosedChainFirstElement(99);
    GroupSetClosedChainFirstElement(5);  // already first
    EXPECT_EQ(Cgrp, before);
    GroupSetClosedChainFirstElement(7);
    const ElementList& e = before[1].elements;
    EXPECT_EQ(Cgrp[1].elements, (ElementList{e[2], e[3], e[0], e[1]}));
    Cgrp.clear();
    GroupSetClosedChainFirstElement(1);
    EXPECT_TRUE(Cgrp.empty());
}

TEST_F(RowsTest, CloseOpenChains) {
    GroupChain line = Chain({Line(0, 0, 3, 0)});
    line.elements[0].selected = true;
    line.selected = true;
    GroupChain shut = Chain({Line(0, 0, 1, 0), Line(1, 0, 1, 1)});
    shut.closed = true;  // the flag alone counts, whatever the ends
    GroupChain meets = Chain({Line(0, 0, 1, 0), Line(1, 0, 1, 1), Line(1, 1, 0.00005, 0)});
    GroupChain point = Chain({Pt(4, 4)});
    Cgrp = {line, shut, meets, point};
    GroupCloseSelectOpenChain(true);  // only the selected chain
    ChainElement back = Line(3, 0, 0, 0);
    EXPECT_EQ(Cgrp[0].elements, (ElementList{line.elements[0], back}));  // the new line is not selected
    EXPECT_TRUE(Cgrp[0].closed);
    EXPECT_EQ(Cgrp[2], meets);

    GroupCloseSelectOpenChain(false);
    EXPECT_EQ(Cgrp[0].elements.size(), 2u);
    EXPECT_EQ(Cgrp[1], shut);
    // Ends that already meet get the flag and no line of zero length.
    EXPECT_EQ(Cgrp[2].elements, meets.elements);
    EXPECT_TRUE(Cgrp[2].closed);
    EXPECT_EQ(Cgrp[3].elements, point.elements);

    Cgrp = {line};
    Cgrp[0].selected = false;
    GroupCloseSelectOpenChain(true);  // nothing selected: nothing changes
    EXPECT_FALSE(Cgrp[0].closed);
    Cgrp.clear();
    GroupCloseSelectOpenChain(false);
    EXPECT_TRUE(Cgrp.empty());
}
