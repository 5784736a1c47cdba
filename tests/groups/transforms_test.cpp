#include <limits>

#include "group_fixture.h"

using namespace morv;
using namespace morv::test;

namespace {

// A chain of a line, an arc and a point, with z values and other fields set
// so that a change of any of them shows.
GroupChain Mixed(double x) {
    ElementList els = {Line(x, 0, x + 1, 0), Arc(x + 1, 0, x + 1, 2, x + 1, 1, -180), Pt(x + 1, 2)};
    els[0].p1.z = 5;
    els[0].center = {7, 8, 9};  // a line's centre is never touched
    els[1].p2.z = 6;
    els[1].feedpct = 50;
    els[1].pickid = 3;
    els[1].elelen = 3.14;
    GroupChain c = Chain(els);
    c.chainlen = 9;
    c.kind = 1;
    return c;
}

}  // namespace

using TransformTest = GroupTest;

TEST_F(TransformTest, ReverseChains) {
    Cgrp = {Mixed(0), Chain({Arc(1, 0, 1, 0, 0, 0, 360)})};
    const Group before = Cgrp;
    GroupReverseChains(false);
    const ElementList& old = before[0].elements;
    const ElementList& now = Cgrp[0].elements;
    ASSERT_EQ(now.size(), 3u);
    EXPECT_EQ(now[0].p1, (Point3{1, 2, 0}));  // the point, run backwards
    EXPECT_EQ(now[1].p1, (Point3{1, 2, 0}));
    EXPECT_EQ(now[1].p2, (Point3{1, 0, 6}));  // x and y exchanged, each z stays
    EXPECT_EQ(now[1].sweep, 180);
    EXPECT_EQ(now[1].center, old[1].center);
    EXPECT_EQ(now[1].feedpct, 50);
    EXPECT_EQ(now[2].p1, (Point3{1, 0, 5}));
    EXPECT_EQ(now[2].p2, (Point3{0, 0, 0}));
    EXPECT_EQ(now[2].center, old[0].center);
    EXPECT_EQ(Cgrp[1].elements[0].sweep, -360);  // a full circle turns to -360
    EXPECT_EQ(Cgrp[0].chainlen, 9);              // chain records are left alone
    GroupReverseChains(false);
    EXPECT_EQ(Cgrp, before);  // twice gives it back exactly

    // Selected-only: the chain flag decides, not the elements' flags.
    Cgrp = {Mixed(0), Mixed(10)};
    Cgrp[1].selected = true;
    Cgrp[0].elements[0].selected = true;
    const Group two = Cgrp;
    GroupReverseChains(true);
    EXPECT_EQ(Cgrp[0], two[0]);
    EXPECT_NE(Cgrp[1], two[1]);
    Cgrp[1].selected = false;
    const Group none = Cgrp;
    GroupReverseChains(true);
    EXPECT_EQ(Cgrp, none);

    Cgrp.clear();
    GroupReverseChains(false);
    EXPECT_TRUE(Cgrp.empty());
}

TEST_F(TransformTest, MatrixMapsEndsAndArcCentres) {
    Cgrp = {Mixed(0)};
    const Group before = Cgrp;
    GroupMatrix(1, 0, 0, 1, 2, 3, false);
    for (std::size_t k = 0; k < 3; ++k) {
        const ChainElement& o = before[0].elements[k];
        const ChainElement& n = Cgrp[0].elements[k];
        EXPECT_EQ(n.p1, (Point3{o.p1.x + 2, o.p1.y + 3, o.p1.z}));
        EXPECT_EQ(n.p2, (Point3{o.p2.x + 2, o.p2.y + 3, o.p2.z}));
    }
    EXPECT_EQ(Cgrp[0].elements[1].center, (Point3{3, 4, 0}));
    EXPECT_EQ(Cgrp[0].elements[0].center, (Point3{7, 8, 9}));
    EXPECT_EQ(Cgrp[0].elements[1].sweep, -180);
    EXPECT_EQ(Cgrp[0].elements[1].elelen, 3.14);

    Cgrp = {Chain({Line(1, 0, 1, 0)})};
    GroupMatrix(0, 1, -1, 0, 0, 0, false);  // a quarter turn counter-clockwise
    EXPECT_EQ(Cgrp[0].elements[0].p1, (Point3{0, 1, 0}));
}

TEST_F(TransformTest, MirrorKeepsArcsTrue) {
    const Group start = {Chain({Arc(1, 0, 0, 1, 0, 0, -90), Line(1, 0, 2, 0)})};
    Cgrp = start;
    GroupMatrixFlip(-1, 0, 0, 1, 0, 0, false);
    EXPECT_EQ(Cgrp[0].elements[0], Arc(0, 1, -1, 0, 0, 0, -90));
    EXPECT_EQ(Cgrp[0].elements[1], Line(-1, 0, -2, 0));

    Cgrp = start;
    GroupMatrix(-1, 0, 0, 1, 0, 0, false);  // the plain transform keeps ends and sweep
    EXPECT_EQ(Cgrp[0].elements[0], Arc(-1, 0, 0, 1, 0, 0, -90));
}

TEST_F(TransformTest, OverflowLeavesTheGroupAsItWas) {
    Cgrp = {Mixed(0), Mixed(1e308)};
    const Group before = Cgrp;
    EXPECT_THROW(GroupMatrix(10, 0, 0, 10, 0, 0, false), MorvError);
    EXPECT_EQ(Cgrp, before);
    EXPECT_THROW(GroupMatrixFlip(std::numeric_limits<double>::quiet_NaN(), 0, 0, 1, 0, 0, false), MorvError);
    EXPECT_EQ(Cgrp, before);
    Cgrp[1].elements.clear();
    EXPECT_THROW(GroupReverseChains(false), MorvError);  // refused before anything changes
    EXPECT_EQ(Cgrp[0], before[0]);
}
