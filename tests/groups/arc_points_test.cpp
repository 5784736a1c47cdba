/*
 * Checks that GroupAddPointsToArcs appends one single-point chain per distinct arc centre behind
 * the chains already in Cgrp, or for selected arcs only when its argument is true. The tests fill
 * Cgrp, make the call and read the new tail with PointsFrom, whose start index is the number of
 * chains present before.
 */
#include <cmath>

#include "group_fixture.h"

using namespace morv;
using namespace morv::test;

namespace {

ChainElement ArcAbout(double cx, double cy) { return Arc(cx + 1, cy, cx - 1, cy, cx, cy, 180); }

// The points of the chains from `from` on.
std::vector<Point3> PointsFrom(std::size_t from) {
    std::vector<Point3> out;
    for (std::size_t i = from; i < Cgrp.size(); ++i) {
        EXPECT_EQ(Cgrp[i].elements.size(), 1u);
        EXPECT_EQ(Cgrp[i].elements[0], Pt(Cgrp[i].elements[0].p1.x, Cgrp[i].elements[0].p1.y));
        EXPECT_FALSE(Cgrp[i].selected);
        out.push_back(Cgrp[i].elements[0].p1);
    }
    return out;
}

}  // namespace

using ArcPointsTest = GroupTest;

TEST_F(ArcPointsTest, OnePointPerCentreInPlaceOfTheLastArc) {
    ChainElement b = ArcAbout(5, 5);
    b.selected = true;
    b.color = 255;
    Cgrp = {Chain({ArcAbout(0, 0), Line(-1, 0, 1, 0)}), Chain({b}), Chain({ArcAbout(-0.0, 0)}),
            Chain({ArcAbout(1e-10, 0), Jump(0, 0, 1, 1)})};
    // An arc that is not cut yields no point: (9, 9) is missing from the expected list.
    ChainElement jumpArc = ArcAbout(9, 9);
    jumpArc.cut = false;
    Cgrp[3].elements.push_back(jumpArc);
    GroupAddPointsToArcs(false);
    // Four chains plus three centres: 0 and -0 count as one, while 1e-10 stays apart.
    ASSERT_EQ(Cgrp.size(), 7u);
    // (0, 0) comes after (5, 5): its last arc, centred at -0, stands later.
    EXPECT_EQ(PointsFrom(4), (std::vector<Point3>{{5, 5, 0}, {0, 0, 0}, {1e-10, 0, 0}}));
    // -0.0 == 0 holds, so only the sign bit shows that the stored X is plain zero.
    EXPECT_FALSE(std::signbit(Cgrp[5].elements[0].p1.x));
}

TEST_F(ArcPointsTest, SelectedOnlyAndNothingToDo) {
    ChainElement sel = ArcAbout(2, 2);
    sel.selected = true;
    Cgrp = {Chain({ArcAbout(1, 1), sel, ArcAbout(2, 2)})};
    GroupAddPointsToArcs(true);
    EXPECT_EQ(PointsFrom(1), (std::vector<Point3>{{2, 2, 0}}));

    Cgrp = {Chain({Line(0, 0, 1, 0)}), Chain({Pt(3, 3)})};
    const Group lines = Cgrp;
    GroupAddPointsToArcs(false);
    EXPECT_EQ(Cgrp, lines);
    Cgrp = {Chain({ArcAbout(1, 1)})};
    GroupAddPointsToArcs(true);  // no arc selected
    EXPECT_EQ(Cgrp.size(), 1u);
    Cgrp.clear();
    GroupAddPointsToArcs(false);
    EXPECT_TRUE(Cgrp.empty());
}

TEST_F(ArcPointsTest, ExplodedCircleGetsOnePoint) {
    Explode({Arc(0, 1, 0, 1, 0, 0, 360)});
    ASSERT_EQ(Cgrp.size(), 1u);
    // Both halves share the centre (0, 0), hence one point.
    ASSERT_EQ(Cgrp[0].elements.size(), 2u);
    GroupAddPointsToArcs(false);
    EXPECT_EQ(PointsFrom(1), (std::vector<Point3>{{0, 0, 0}}));
}
