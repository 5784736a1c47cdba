/*
 * Checks how elements and chains of the global group Cgrp are selected by mode, by pick number, by
 * rectangle and by chain index. Selection lives in two places: a flag on each element and a flag
 * on the chain, which is set when its elements are all selected. The selecting functions keep both
 * in step, while code that writes an element flag directly must call GroupUpdChainSel or a
 * selecting function afterwards. Picking by number depends on GroupNumberPicks having run since
 * the last change to the elements.
 */
#include "group_fixture.h"

using namespace morv;
using namespace morv::test;

namespace {

// Flattens the flags in group order, so entry i belongs to the element with pick number i + 1.
std::vector<bool> ElementFlags() {
    std::vector<bool> f;
    for (const GroupChain& c : Cgrp)
        for (const ChainElement& e : c.elements) f.push_back(e.selected);
    return f;
}

std::vector<bool> ChainFlags() {
    std::vector<bool> f;
    for (const GroupChain& c : Cgrp) f.push_back(c.selected);
    return f;
}

}  // namespace

class SelectionTest : public GroupTest {
protected:
    // Open chain: line, point, arc; closed chain: square; chain of a full
    // circle, one of a reversed circle, one half arc; element jump in a chain.
    void SetUp() override {
        // The override replaces the base version, which runs only because it is called here.
        GroupTest::SetUp();
        ChainElement jump = Jump(2, 0, 3, 0);
        Cgrp = {Chain({Line(0, 0, 1, 0), Pt(1, 0), Arc(1, 0, 2, 0, 1.5, 0, 180), jump}),
                Chain(Square(10, 10, 1)),
                Chain({Arc(5, 0, 5, 0, 4, 0, 360)}),
                Chain({Arc(7, 0, 7, 0, 6, 0, -360)}),
                Chain({Line(20, 0, 21, 0.000000000001)})};
        // The flag decides what counts as closed, not the shape. The reversed circle in chain 3 is
        // left without it, so smOpen takes that circle and smClosed passes it by.
        Cgrp[1].closed = true;
        Cgrp[2].closed = true;
        // Numbers the elements from 1 through the chains: 1 to 4 in the open chain, 5 to 8 in the
        // square, then 9, 10 and 11. The toggle tests below pick by these numbers.
        GroupNumberPicks();
    }
};

// smCircles takes the sweep of 360 but not the one of -360, while smArcs takes both. The jump in
// chain 0 is neither line, arc nor point, so of the type modes none selects it.
TEST_F(SelectionTest, ModesAddWhatTheyTest) {
    struct ModeCase {
        int mode;
        std::vector<bool> elements;
        std::vector<bool> chains;
        // The number in the status line counts the elements a mode looked at, not those it
        // selected: smPoints selects one and reports 11, smOpen reports 4 + 1 + 1 = 6. An unknown
        // mode looks at none and reports 0.
        int count;
    };
    const std::vector<ModeCase> cases = {
        {smLines, {1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 1}, {0, 1, 0, 0, 1}, 11},
        {smArcs, {0, 0, 1, 0, 0, 0, 0, 0, 1, 1, 0}, {0, 0, 1, 1, 0}, 11},
        {smPoints, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 11},
        {smCircles, {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}, 11},
        {smOpen, {1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1}, {1, 0, 0, 1, 1}, 6},
        {smClosed, {0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0}, {0, 1, 1, 0, 0}, 5},
        {smAll, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, 11},
        {9, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 0},
        {-1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 0},
    };
    for (const ModeCase& m : cases) {
        // Modes add to the selection, so each case has to start from a cleared one.
        GroupSelect(smNone);
        EXPECT_EQ(host.status, "There are 11 elements in the shape.");
        GroupSelect(m.mode);
        EXPECT_EQ(ElementFlags(), m.elements) << "mode " << m.mode;
        EXPECT_EQ(ChainFlags(), m.chains) << "mode " << m.mode;
        EXPECT_EQ(host.status, "There are " + std::to_string(m.count) + " elements in the shape.") << m.mode;
        EXPECT_EQ(GroupEleSelected(), std::count(m.elements.begin(), m.elements.end(), true));
        EXPECT_EQ(GroupNrSelected(), std::count(m.chains.begin(), m.chains.end(), true));
    }
}

TEST_F(SelectionTest, AddingModesKeepEarlierSelectionAndInvertTwiceRestores) {
    GroupSelect(smPoints);
    GroupSelect(smCircles);
    EXPECT_TRUE(Cgrp[0].elements[1].selected);
    EXPECT_TRUE(Cgrp[2].elements[0].selected);
    // Sets an element flag without touching its chain. Inverting rebuilds the chain flags from the
    // elements, so chains 3 and 4, untouched until now, become fully selected and the circle in
    // chain 2 drops out.
    Cgrp[1].elements[0].selected = true;
    const auto before = ElementFlags();
    GroupSelect(smInvert);
    EXPECT_EQ(ChainFlags(), (std::vector<bool>{0, 0, 0, 1, 1}));
    GroupSelect(smInvert);
    EXPECT_EQ(ElementFlags(), before);
    EXPECT_EQ(ChainFlags(), (std::vector<bool>{0, 0, 1, 0, 0}));
    GroupSelect(smNone);
    EXPECT_EQ(GroupEleSelected(), 0);
    EXPECT_EQ(GroupNrSelected(), 0);
}

// The open chains hold 3 + 4 = 7 elements, and the closed one adds 5 to make 12.
TEST_F(SelectionTest, OpenAndClosedCountOnlyTheirChains) {
    Cgrp = {Chain({Line(0, 0, 1, 0), Line(1, 0, 2, 0), Line(2, 0, 3, 0)}),
            Chain({Line(0, 5, 1, 5), Line(1, 5, 2, 5), Line(2, 5, 3, 5), Line(3, 5, 4, 5)}),
            Chain({Line(0, 0, 1, 1), Line(1, 1, 2, 1), Line(2, 1, 2, 2), Line(2, 2, 1, 2), Line(1, 2, 0, 0)})};
    Cgrp[2].closed = true;
    GroupSelect(smOpen);
    EXPECT_EQ(host.status, "There are 7 elements in the shape.");
    GroupSelect(smAll);
    EXPECT_EQ(host.status, "There are 12 elements in the shape.");
}

TEST_F(SelectionTest, ToggleByElement) {
    // Starting at -1 shows that the call writes both values. A single element reports its own
    // number twice, and a number that no element has reports 0 for both.
    int32_t last = -1, first = -1;
    GroupToggleSelect(6, false, last, first);  // second element of the square
    EXPECT_TRUE(Cgrp[1].elements[1].selected);
    EXPECT_EQ(last, 6);
    EXPECT_EQ(first, 6);
    EXPECT_FALSE(Cgrp[1].selected);
    GroupToggleSelect(6, false, last, first);
    EXPECT_FALSE(Cgrp[1].elements[1].selected);
    GroupToggleSelect(999, false, last, first);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(GroupEleSelected(), 0);
}

TEST_F(SelectionTest, ToggleByChain) {
    Cgrp[1].elements.push_back(Pt(10, 10));
    // The added point has no number yet and shifts those after it, so the picks are numbered
    // again; the square's chain now runs from 5 to 9, the range reported in first and last.
    GroupNumberPicks();
    int32_t last = 0, first = 0;
    GroupToggleSelect(7, true, last, first);
    EXPECT_EQ(ElementFlags(), (std::vector<bool>{0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0}));
    EXPECT_TRUE(Cgrp[1].selected);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(last, 9);
    GroupToggleSelect(7, true, last, first);
    EXPECT_EQ(GroupEleSelected(), 0);
    EXPECT_FALSE(Cgrp[1].selected);
    // A selected element among unselected ones takes its whole chain off.
    Cgrp[1].elements[2].selected = true;
    // Pick 7 is the element just selected, while the chain's own flag is still false. Had the
    // toggle gone by the chain flag, it would have switched the five elements on.
    GroupToggleSelect(7, true, last, first);
    EXPECT_EQ(GroupEleSelected(), 0);
    EXPECT_FALSE(Cgrp[1].selected);
}

TEST_F(SelectionTest, MarqueeTakesElementsWithBothEndsInside) {
    Cgrp = {Chain({Line(0, 0, 2, 0), Line(2, 0, 2, 2), Line(2, 2, 3, 3)}),
            Chain({Arc(1, 1, 1, 1, 0, 1, 360)}),
            Chain({Arc(0, 0, 2, 0, 1, 0, 180)})};
    // The same rectangle is given from either corner, and the result must not depend on which
    // comes first.
    for (auto corners : {std::pair{Point3{2, 2, 0}, Point3{0, 0, 0}}, std::pair{Point3{0, 0, 0}, Point3{2, 2, 0}}}) {
        // Without this reset the second round could pass on flags left by the first.
        GroupSelect(smNone);
        GroupMarqueeSelect(corners.first, corners.second);
        // Border lines count; an end outside does not; bulges and circles
        // count by their ends only.
        EXPECT_EQ(ElementFlags(), (std::vector<bool>{1, 1, 0, 1, 1}));
        EXPECT_EQ(ChainFlags(), (std::vector<bool>{0, 1, 1}));
    }
}

TEST_F(SelectionTest, ChainFlagsFollowElements) {
    GroupSelectChain(1);
    EXPECT_TRUE(Cgrp[1].selected);
    EXPECT_EQ(GroupEleSelected(), 4);
    // The chain flag is stale after this direct write until GroupUpdChainSel derives it again; one
    // unselected element out of four is enough to clear it.
    Cgrp[1].elements[0].selected = false;
    GroupUpdChainSel();
    EXPECT_FALSE(Cgrp[1].selected);
    Cgrp[1].elements[0].selected = true;
    GroupUpdChainSel();
    EXPECT_TRUE(Cgrp[1].selected);
    GroupDeselectChain(1);
    EXPECT_EQ(GroupEleSelected(), 0);
    EXPECT_EQ(GroupNrSelected(), 0);
    EXPECT_THROW(GroupSelectChain(5), MorvError);
    EXPECT_THROW(GroupDeselectChain(-1), MorvError);
}

TEST_F(SelectionTest, EmptyGroupIsNoError) {
    Cgrp.clear();
    for (int mode = -1; mode <= 9; ++mode) {
        // Clearing the text first proves that each mode, known or not, writes the status line
        // itself.
        host.status.clear();
        GroupSelect(mode);
        EXPECT_EQ(host.status, "There are 0 elements in the shape.");
    }
    int32_t last = 5, first = 5;
    GroupToggleSelect(1, false, last, first);
    EXPECT_EQ(last + first, 0);
    GroupMarqueeSelect({0, 0, 0}, {1, 1, 0});
    GroupUpdChainSel();
    EXPECT_EQ(GroupNrSelected(), 0);
    EXPECT_EQ(GroupEleSelected(), 0);
    EXPECT_EQ(GroupNumberPicks(), 0);
    EXPECT_TRUE(Cgrp.empty());
}
