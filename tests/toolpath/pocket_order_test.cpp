// The order of a pocket's passes: "Out to In" is the engine's own order,
// every loop after the loops around it; "In to Out" cuts every loop before
// the loops around it, with the same loops, each run in its own direction,
// and every chain one unbroken path.
#include "toolpath/pocket_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/tracer.h"
#include "offset_shapes.h"
#include "toolpath/offset_engine.h"

using namespace morv;
using namespace morv::test;

namespace {

GroupChain Closed(ElementList elements) {
    GroupChain c;
    c.elements = std::move(elements);
    c.closed = true;
    c.kind = 1;
    return c;
}

// Two squares of 10 joined by a neck 3 wide and 4 long: the second pass
// of a tool of 2 at 50 % falls apart into two loops.
ElementList Dumbbell() {
    return Polygon({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 6.5, 0}, {14, 6.5, 0}, {14, 10, 0}, {24, 10, 0},
                    {24, 0, 0}, {14, 0, 0}, {14, 3.5, 0}, {10, 3.5, 0}, {10, 0, 0}});
}

// A counter-clockwise circle of radius 6 about (3, 2), as two half arcs.
ElementList Circle() {
    ElementList c;
    c.push_back(ArcBetween({9, 2, 0}, {-3, 2, 0}, -180));
    c.push_back(ArcBetween({-3, 2, 0}, {9, 2, 0}, -180));
    return c;
}

bool Same(const Point3& a, const Point3& b) { return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9; }

// The loops of the rows, in the order they are cut (links left out).
std::vector<ElementList> Loops(const Group& rows) {
    std::vector<ElementList> loops;
    for (const GroupChain& c : rows) {
        ElementList loop;
        for (const ChainElement& e : c.elements) {
            if (loop.empty() && !loops.empty() && e.isline && e.passkind == pkLater &&
                Same(e.p1, loops.back().front().p1) && &c.elements.front() != &e)
                continue;  // the link to the next loop
            loop.push_back(e);
            if (Same(e.p2, loop.front().p1)) loops.push_back(std::move(loop)), loop.clear();
        }
        EXPECT_TRUE(loop.empty()) << "a loop that does not close";
    }
    return loops;
}

// Twice the loop's signed area (positive: counter-clockwise), its arcs by
// their chords and middles.
std::vector<Point3> Outline(const ElementList& loop) {
    std::vector<Point3> pts;
    for (const ChainElement& e : loop) {
        pts.push_back(e.p1);
        if (!e.isline) pts.push_back(PointAt(e, 0.5));
    }
    return pts;
}

double Area2(const ElementList& loop) {
    const std::vector<Point3> p = Outline(loop);
    double a = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Point3& q = p[(i + 1) % p.size()];
        a += p[i].x * q.y - q.x * p[i].y;
    }
    return a;
}

// Whether loop a lies around loop b (the loops never cross).
bool Around(const ElementList& a, const ElementList& b) {
    const std::vector<Point3> p = Outline(a);
    const Point3 t = b.front().p1;
    bool in = false;
    for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        if ((p[i].y > t.y) != (p[j].y > t.y) && t.x < (p[j].x - p[i].x) * (t.y - p[i].y) / (p[j].y - p[i].y) + p[i].x)
            in = !in;
    }
    return in;
}

class PocketOrderTest : public ::testing::Test {
protected:
    // The group pocketed in `direction` (Cgrp afterwards).
    Group Pocket(const Group& g, int direction, bool keep = false, bool selectedOnly = false, double dia = 2) {
        Cgrp = g;
        OffsetEngine engine;
        bool firstPass = true;
        const char* nothingLeft =
            OffsetGroupInDirection(engine, Decimal(dia), csPocket, firstPass, Decimal(50), selectedOnly, keep, direction);
        EXPECT_EQ(nothingLeft, nullptr);
        return Cgrp;
    }
};

TEST_F(PocketOrderTest, OutToInIsTheEnginesOwnOrder) {
    const Group g = {Closed(Dumbbell()), Closed(ClockwiseSquare(10))};
    Cgrp = g;
    OffsetEngine engine;
    bool firstPass = true;
    ASSERT_EQ(engine.OffsetGroup(Decimal(2), csPocket, firstPass, Decimal(50), false, false), nullptr);
    EXPECT_EQ(Pocket(g, pdOutToIn), Cgrp);
}

// Each shape in both directions: the same loops, each in the source's
// direction; "Out to In" cuts no loop before one around it, "In to Out"
// none after one around it; every chain runs on from element to element.
TEST_F(PocketOrderTest, EveryLoopBeforeOrAfterTheLoopsAroundIt) {
    struct Case {
        const char* name;
        ElementList shape;
        std::size_t loops;
        std::size_t chains;
    };
    const Case cases[] = {{"square", ClockwiseSquare(10), 4, 1},
                          {"dumbbell", Dumbbell(), 7, 2},
                          {"circle", Circle(), 5, 1}};
    for (const Case& c : cases) {
        const double sourceArea = Area2(c.shape);
        std::vector<ElementList> sorted[2];
        for (int direction : {pdInToOut, pdOutToIn}) {
            const std::string what = std::string(c.name) + (direction == pdInToOut ? " in to out" : " out to in");
            const Group rows = Pocket({Closed(c.shape)}, direction);
            EXPECT_EQ(rows.size(), c.chains) << what;
            for (const GroupChain& row : rows) {
                EXPECT_TRUE(row.pocketres) << what;
                for (std::size_t i = 1; i < row.elements.size(); ++i)
                    EXPECT_TRUE(Same(row.elements[i - 1].p2, row.elements[i].p1)) << what << " element " << i;
            }
            const std::vector<ElementList> loops = Loops(rows);
            ASSERT_EQ(loops.size(), c.loops) << what;
            for (std::size_t i = 0; i < loops.size(); ++i) {
                EXPECT_GT(Area2(loops[i]) * sourceArea, 0) << what << " loop " << i << " keeps its direction";
                for (std::size_t j = i + 1; j < loops.size(); ++j) {
                    if (direction == pdInToOut) EXPECT_FALSE(Around(loops[i], loops[j])) << what << " " << i << " " << j;
                    else EXPECT_FALSE(Around(loops[j], loops[i])) << what << " " << i << " " << j;
                }
            }
            // The last pass of "In to Out" is the one along the outline,
            // its first one the innermost.
            if (direction == pdInToOut) {
                for (std::size_t i = 0; i + 1 < loops.size(); ++i) EXPECT_TRUE(Around(loops.back(), loops[i])) << what;
                EXPECT_EQ(rows.front().elements.front().passkind, pkLater) << what;
            }
            sorted[direction] = loops;
            std::sort(sorted[direction].begin(), sorted[direction].end(), [](const ElementList& a, const ElementList& b) {
                return std::make_pair(a.front().p1.x, a.front().p1.y) < std::make_pair(b.front().p1.x, b.front().p1.y);
            });
        }
        EXPECT_EQ(sorted[0], sorted[1]) << c.name << ": the same loops";
    }
}

// Each source's pocket stands where the source stood, the sources in their
// order; with Shift the source stays in front of it, deselected, and its
// passes are selected; a pocket made before is left as it was.
TEST_F(PocketOrderTest, EachSourceKeepsItsPlace) {
    GroupChain open;
    open.elements = {Line(30, 30, 40, 30)};
    const Group earlier = Pocket({Closed(ClockwiseSquare(10))}, pdOutToIn);
    ASSERT_EQ(earlier.size(), 1u);
    Group g = {earlier[0], Closed(Dumbbell()), open, Closed(Circle())};
    for (GroupChain& c : g) c.selected = true;
    const Group rows = Pocket(g, pdInToOut, true);
    ASSERT_EQ(rows.size(), 1u + 1 + 2 + 1 + 1 + 1);
    EXPECT_EQ(rows[0], g[0]) << "the earlier pocket is left as it was";
    EXPECT_EQ(rows[1].elements, g[1].elements);
    EXPECT_FALSE(rows[1].selected);
    EXPECT_FALSE(rows[1].pocketres);
    EXPECT_EQ(rows[4], g[2]) << "an open chain is not pocketed";
    EXPECT_EQ(rows[5].elements, g[3].elements);
    for (std::size_t i : {2u, 3u, 6u}) {
        EXPECT_TRUE(rows[i].pocketres) << i;
        EXPECT_TRUE(rows[i].selected) << i;
    }
    // The dumbbell's loop that split off comes first, its main chain with
    // the outline's pass last.
    EXPECT_GT(rows[3].elements.size(), rows[2].elements.size());
    EXPECT_TRUE(Around(Loops({rows[3]}).back(), Loops({rows[2]}).front()));
}

// A tool too wide leaves nothing: the answer as the engine gives it, and
// the group as it was.
TEST_F(PocketOrderTest, NothingLeftKeepsTheGroup) {
    const Group g = {Closed(ClockwiseSquare(10)), Closed(ClockwiseSquare(1))};
    Cgrp = g;
    OffsetEngine engine;
    bool firstPass = true;
    const char* answer = OffsetGroupInDirection(engine, Decimal(2), csPocket, firstPass, Decimal(50), false, false, pdInToOut);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(Cgrp, g);
}

// A chain that is not passes and links is refused and left as it was.
TEST_F(PocketOrderTest, AChainOfOpenPassesIsRefused) {
    Group rows = {Closed(ClockwiseSquare(10))};
    rows[0].elements.pop_back();
    const Group before = rows;
    EXPECT_THROW(PassesFromCentre(rows), MorvError);
    EXPECT_EQ(rows, before);
}

}  // namespace
