// Outlines drawn as one path that comes back to a joint and goes on (a hole
// drawn from the joint where it touches the outline, fingers about a hub),
// taken the way a shape program's are: its flat list, after the pen-up move
// to its start, exploded into the group and offset there. Each offset is
// held to the true region on a grid; each pocket pass to the inside of the
// outline, the radius clear of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/editing_choices.h"
#include "core/globals.h"
#include "core/tracer.h"
#include "groups/group_explode.h"
#include "groups/group_roller.h"
#include "toolpath/offset_answer.h"
#include "toolpath/offset_checks.h"
#include "toolpath/offset_engine.h"
#include "toolpath/offset_shapes.h"
#include "toolpath/peer_profiles.h"

namespace morv {
namespace {

constexpr double kPi = test::kTestPi;

using Answer = test::OffsetAnswer;

// The outline as slot 0 holds a shape program's path (the pen-up move from
// the origin to its start first), exploded into the group and offset.
Answer DrawnAndOffset(const ElementList& outline, double dia, CompSideCode side, double step = 40) {
    ElementList flat{test::Jump(0, 0, outline.front().p1.x, outline.front().p1.y)};
    flat.insert(flat.end(), outline.begin(), outline.end());
    ShapeSlots[0].chain = flat;
    ExplodeChain(0, false, false);
    GroupRoller(0, dmNone);
    return test::AnswerOf(Cgrp, {Decimal(dia), side, Decimal(step)});
}

// What is wrong with the passes of a pocket of `outline`: a point of them
// outside it or nearer it than the radius (less a hair); empty when nothing.
std::string PocketFault(const ElementList& outline, const std::vector<ElementList>& passes, double radius) {
    const std::vector<test::Pt> shape = test::Flatten(outline, 1e-6);
    for (const ElementList& pass : passes)
        for (const ChainElement& e : pass) {
            if (!e.cut) continue;
            for (double t = 0; t < 1; t += 0.125) {
                const Point3 p = test::PointAt(e, t);
                if (!test::Inside(shape, {p.x, p.y}) || test::ChainDistance(p, outline) < radius * (1 - 1e-6))
                    return "a pass at " + std::to_string(p.x) + " " + std::to_string(p.y);
            }
        }
    return "";
}

// A 40 square, counter-clockwise, with a hole turning the other way that
// touches it at its joint (40, 20), drawn from that joint: a triangle
// cornered there (the path a shape program
// "M40,20 E40,40 E0,40 E0,0 E40,0 E40,20 E20,15 E20,25 E40,20" draws), its
// sides lines or flat arcs, or a circle of radius 5 tangent there.
enum class Hole { lines, arcs, round };
ElementList SquareWithHole(bool holeFirst, Hole kind) {
    ElementList square{test::Cut(40, 20, 40, 40), test::Cut(40, 40, 0, 40), test::Cut(0, 40, 0, 0),
                       test::Cut(0, 0, 40, 0), test::Cut(40, 0, 40, 20)};
    ElementList hole{test::Cut(40, 20, 20, 15), test::Cut(20, 15, 20, 25), test::Cut(20, 25, 40, 20)};
    if (kind == Hole::arcs)
        for (ChainElement& e : hole) e = test::ArcBetween(e.p1, e.p2, 3);
    if (kind == Hole::round) hole = {test::Arc(40, 20, 30, 20, 35, 20, 180), test::Arc(30, 20, 40, 20, 35, 20, 180)};
    ElementList c = holeFirst ? hole : square;
    const ElementList& rest = holeFirst ? square : hole;
    c.insert(c.end(), rest.begin(), rest.end());
    return c;
}

// Fifteen fingers of length 20 about the origin drawn from it, clockwise,
// thirteen 6.5 degrees wide (each holds a circle of radius 1.07) and two
// 3 wide (0.50).
ElementList FifteenFingers() {
    ElementList c;
    for (int k = 0; k < 15; ++k) {
        const double a = -24.0 * k, w = k == 3 || k == 9 ? 3 : 6.5;
        const auto at = [](double degrees) {
            return Point3{20 * std::cos(degrees * kPi / 180), 20 * std::sin(degrees * kPi / 180), 0};
        };
        const Point3 p = at(a + w / 2), q = at(a - w / 2);
        c.push_back(test::Cut(0, 0, p.x, p.y));
        c.push_back(test::Cut(p.x, p.y, q.x, q.y));
        c.push_back(test::Cut(q.x, q.y, 0, 0));
    }
    return c;
}

// A clockwise bow-tie from its hub (0, 0), one lobe with a flat-arc side
// ending on the hub: (0, 0), (-10, -3), (-10, -1), an arc of bulge -0.05
// back to (0, 0), then (10, 3), (10, 1).
ElementList BowTie() {
    ElementList c{test::Cut(0, 0, -10, -3), test::Cut(-10, -3, -10, -1),
                  test::ArcBetween({-10, -1, 0}, {0, 0, 0}, 4 * std::atan(0.05) * 180 / kPi),
                  test::Cut(0, 0, 10, 3), test::Cut(10, 3, 10, 1), test::Cut(10, 1, 0, 0)};
    c[2].p2 = {0, 0, 0};
    return c;
}

// Drawn so, the loops after the first were chains of their own, each
// offset alone: inwards the square's offset ignored the hole (passing
// (39, 20), 0.24 from it), the pocket ran through the hole, and a thin
// finger, alone narrower than the tool, left the whole offset refused as
// "nothing left" though thirteen fingers hold the tool. One chain, they are
// offset as one outline.
TEST(DrawnOutlines, LoopsDrawnOnFromTheirJointAreOneOutline) {
    struct Shape {
        std::string name;
        ElementList outline;
        std::vector<double> tools;
        std::size_t loopsIn;  // loops of the offset in with the first tool (0: not counted)
        // Whether a refusal naming the place does (a circle tangent at the
        // joint: its offset out meets the square's where it cannot be
        // trimmed).
        bool mayRefuse = false;
    };
    std::vector<Shape> shapes;
    for (const bool holeFirst : {false, true})
        for (const Hole kind : {Hole::lines, Hole::arcs, Hole::round})
            shapes.push_back({std::string("square, hole ") + (holeFirst ? "first " : "last ") +
                                  std::to_string(static_cast<int>(kind)),
                              SquareWithHole(holeFirst, kind),
                              {2.0, 5.0},
                              1,
                              kind == Hole::round});
    shapes.push_back({"fifteen fingers", FifteenFingers(), {2.0, 0.5}, 13});
    shapes.push_back({"bow-tie", BowTie(), {0.1, 0.5, 1.5}, 2});
    for (const Shape& s : shapes)
        for (const bool reversed : {false, true})
            for (std::size_t t = 0; t < s.tools.size(); ++t) {
                const double dia = s.tools[t];
                const ElementList outline = reversed ? test::Reversed(s.outline) : s.outline;
                const std::string label = s.name + (reversed ? " reversed" : "") + " tool " + std::to_string(dia);
                for (const CompSideCode side : {csIn, csOut}) {
                    const Answer a = DrawnAndOffset(outline, dia, side);
                    if (s.mayRefuse && a.refused.find(" near X ") != std::string::npos) continue;
                    ASSERT_EQ(a.refused, "") << label << " side " << side;
                    EXPECT_EQ(test::RegionFault(outline, a.loops, dia / 2, side == csOut, 80), "")
                        << label << " side " << side;
                    if (side == csIn && t == 0 && s.loopsIn != 0) {
                        EXPECT_EQ(a.loops.size(), s.loopsIn) << label;
                    }
                }
                const Answer p = DrawnAndOffset(outline, dia, csPocket);
                if (s.mayRefuse && p.refused.find(" near X ") != std::string::npos) continue;
                ASSERT_EQ(p.refused, "") << label << " pocket";
                EXPECT_EQ(PocketFault(outline, p.loops, dia / 2), "") << label << " pocket";
            }
}

}  // namespace
}  // namespace morv
