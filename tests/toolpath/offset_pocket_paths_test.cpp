// The whole path of a pocket against its outline: every move of it, the
// links between passes included, keeps the tool's radius from the outline,
// and every loop a pass splits off is pocketed in its turn, so that no
// material the tool can reach is left inside.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/tracer.h"
#include "toolpath/offset_checks.h"
#include "toolpath/offset_engine.h"
#include "toolpath/offset_shapes.h"

namespace morv {
namespace {

// The crescent of a drawing: two arcs of nearly a whole turn (radii 20 and
// 12, touching inside at (20, 0)), its tips 1.5e-5 apart.
ElementList Crescent() {
    return {test::Arc(19.9999999999985, 7.744017491e-06, 19.9999999999985, -7.7440176194e-06, 2.875648164e-09,
                      -2.96833e-14, -359.99995563004813),
            test::Arc(19.9999999999985, -7.7440176194e-06, 19.9999999999985, 7.744017491e-06, 8.000000002960313,
                      -6.39239e-14, 359.99992605008026)};
}

struct PocketAnswer {
    Group rows;
    std::string refused;
};

PocketAnswer Pocket(const ElementList& outline, double dia, double step) {
    PocketAnswer a;
    try {
        const OffsetOutcome out =
            OffsetEngine().Offset({test::Chain(outline, true)}, {Decimal(dia), csPocket, Decimal(step)});
        if (out.nothingLeft != nullptr) a.refused = out.nothingLeft;
        else a.rows = out.chains;
    } catch (const MorvError& e) {
        a.refused = e.Description();
    }
    return a;
}

// Where a move of the pocket (any element of any row, sampled finely) comes
// nearer to the outline than the tool's radius less `allowed`; empty when
// none does.
std::string NearerThanTheRadius(const Group& rows, const ElementList& outline, double radius, double allowed) {
    for (const GroupChain& row : rows)
        for (const ChainElement& e : row.elements)
            for (int k = 0; k <= 64; ++k) {
                const Point3 p = test::PointAt(e, k / 64.0);
                const double d = test::ChainDistance(p, outline);
                if (d < radius - allowed)
                    return "a " + std::string(e.isline ? "line" : "arc") + " passing " + std::to_string(p.x) + " " +
                           std::to_string(p.y) + " at " + std::to_string(d);
            }
    return "";
}

// Where a point inside the outline that the tool can reach (farther than its
// radius from the outline) lies farther than the radius from every move of
// the pocket (a grid over the outline); empty when none does. With a
// stepover of half the diameter or less the passes reach all of it.
std::string LeftStanding(const Group& rows, const ElementList& outline, double radius, int grid = 60) {
    const std::vector<test::Pt> shape = test::Flatten(outline, 1e-5);
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const test::Pt& p : shape) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    ElementList path;
    for (const GroupChain& row : rows) path.insert(path.end(), row.elements.begin(), row.elements.end());
    for (int i = 0; i < grid; ++i)
        for (int j = 0; j < grid; ++j) {
            const Point3 p{x0 + (x1 - x0) * (i + 0.4142) / grid, y0 + (y1 - y0) * (j + 0.2718) / grid, 0};
            if (!test::Inside(shape, {p.x, p.y}) || test::ChainDistance(p, outline) <= radius * (1 + 1e-6)) continue;
            const double d = test::ChainDistance(p, path);
            if (d > radius * (1 + 1e-6))
                return "a point at " + std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(d) +
                       " from every move";
        }
    return "";
}

class PocketPaths : public ::testing::Test {
protected:
    void TearDown() override { Cgrp.clear(); }
};

// The link from one pass's end to the next pass's start ran straight: in
// the crescent, with a tool of 4 at 50 %, from (12, 13.4164) to (4, 15.4919)
// across the horn, passing (11.5, 13.5461) 1.991 from the inner wall. Every
// link keeps the radius (it follows the pass before where a straight line
// would not), and so does every other move.
TEST_F(PocketPaths, LinksBetweenPassesKeepTheRadius) {
    for (const double dia : {4.0, 3.0, 2.5, 1.5}) {
        for (const double step : {50.0, 35.0}) {
            const PocketAnswer a = Pocket(Crescent(), dia, step);
            const std::string label = std::to_string(dia) + " at " + std::to_string(step);
            if (!a.refused.empty()) {
                EXPECT_NE(a.refused.find(" near X "), std::string::npos) << label << ": " << a.refused;
                continue;
            }
            EXPECT_EQ(NearerThanTheRadius(a.rows, Crescent(), dia / 2, 1e-7), "") << label;
            EXPECT_EQ(LeftStanding(a.rows, Crescent(), dia / 2), "") << label;
        }
    }
}

// The crescent turned and scaled (links ran into the wall with most
// tools), random outlines of lines and flat arcs, and random polygons.
TEST_F(PocketPaths, LinksOfTurnedCrescentsAndRandomOutlinesKeepTheRadius) {
    std::mt19937 rng(77);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int k = 0; k < 24; ++k) {
        ElementList outline;
        if (k < 12) {
            const double turn = 2 * test::kTestPi * unit(rng), scale = 0.5 + unit(rng);
            const double c = std::cos(turn) * scale, s = std::sin(turn) * scale;
            const auto moved = [&](Point3& p) { p = {c * p.x - s * p.y, s * p.x + c * p.y, 0}; };
            outline = Crescent();
            for (ChainElement& e : outline) moved(e.p1), moved(e.p2), moved(e.center);
        } else {
            outline = k % 2 == 0 ? test::FlatArcShape(rng, 6 + k) : test::RandomClosedShape(rng, 6 + k);
        }
        const double dia = k < 12 ? 1 + 0.5 * (k % 7) : 4 + k % 5, step = 25 + 5 * (k % 6);
        const PocketAnswer a = Pocket(outline, dia, step);
        const std::string label = "outline " + std::to_string(k);
        if (!a.refused.empty()) {
            EXPECT_NE(a.refused.find(" near X "), std::string::npos) << label << ": " << a.refused;
            continue;
        }
        EXPECT_EQ(NearerThanTheRadius(a.rows, outline, dia / 2, 1e-7), "") << label;
        EXPECT_EQ(LeftStanding(a.rows, outline, dia / 2, 40), "") << label;
    }
}

// Fingers meeting at one point, drawn as one chain from the hub or from a
// tip: each finger is pocketed, its passes keeping the radius from the
// outline and reaching all the tool can reach. (Passes went round the hub
// into the next finger.)
TEST_F(PocketPaths, FingersMeetingAtAPointArePocketedEach) {
    for (const int n : {3, 7, 15})
        for (const bool fromTip : {false, true})
            for (const double dia : {0.5, 2.0}) {
                ElementList fingers;
                for (int k = 0; k < n; ++k) {
                    const double a = -360.0 * k / n, r = 3.14159265358979323846 / 180;
                    const double px = 20 * std::cos((a + 8.5) * r), py = 20 * std::sin((a + 8.5) * r);
                    const double qx = 20 * std::cos((a - 8.5) * r), qy = 20 * std::sin((a - 8.5) * r);
                    fingers.push_back(test::Cut(0, 0, px, py));
                    fingers.push_back(test::Cut(px, py, qx, qy));
                    fingers.push_back(test::Cut(qx, qy, 0, 0));
                }
                if (fromTip) std::rotate(fingers.begin(), fingers.begin() + 1, fingers.end());
                const std::string label = std::to_string(n) + (fromTip ? " from a tip, tool " : " from the hub, tool ") +
                                          std::to_string(dia);
                const PocketAnswer a = Pocket(fingers, dia, 40);
                ASSERT_EQ(a.refused, "") << label;
                EXPECT_EQ(a.rows.size(), static_cast<std::size_t>(n)) << label;
                EXPECT_EQ(NearerThanTheRadius(a.rows, fingers, dia / 2, 1e-7), "") << label;
                EXPECT_EQ(LeftStanding(a.rows, fingers, dia / 2), "") << label;
            }
}

// An outline (of the offset fuzz target) that passes the joint (-3, -8)
// twice: one loop is an arc of 300 degrees and its chord, the other runs
// along y = -8 to x = -4 and back, a slit into the first loop. Pocketed
// loop by loop, the first loop's passes ignored the slit (0.065 from it,
// radius 0.125). Loops with an element inside another are pocketed whole;
// every pass keeps the radius from all of the outline, or the pocket is
// refused naming the place.
TEST_F(PocketPaths, LoopsAtAJointKeepTheRadiusFromEachOther) {
    const ElementList outline = {
        test::Arc(0, 0, 6, -8, 9.928203230, 1.196152423, 300), test::Cut(6, -8, 4, -8), test::Cut(4, -8, -4, -8),
        test::Cut(-4, -8, -3, -8), test::Arc(-3, -8, -8, -3, -9.830127019, -9.830127019, 300),
        test::Cut(-8, -3, -3, -8), test::Cut(-3, -8, 0, 0)};
    for (const double dia : {0.25, 1.0}) {
        const PocketAnswer a = Pocket(outline, dia, 75);
        if (!a.refused.empty()) {
            EXPECT_NE(a.refused.find(" near X "), std::string::npos) << dia << ": " << a.refused;
            continue;
        }
        EXPECT_EQ(NearerThanTheRadius(a.rows, outline, dia / 2, 1e-7), "") << dia;
    }
}

// A star of 13 points, its edges lines or arcs bulging either way: the
// points at radius 10, the notches between them at 3 to 6.
ElementList StarOfArcs(std::mt19937& rng) {
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<Point3> pts;
    for (int i = 0; i < 26; ++i) {
        const double a = -2 * 3.14159265358979323846 * i / 26, r = i % 2 == 0 ? 10 : 3 + 3 * unit(rng);
        pts.push_back({r * std::cos(a), r * std::sin(a), 0});
    }
    return test::RandomEdges(rng, pts, 0.5, 10, 40);
}

// A pass that splits off a loop of two arcs (or one) left it with its
// `closed` flag clear, and the loop was never pocketed: the material
// inside it stood, 0.76 from every move with a radius of 0.3. Every loop a
// pass splits off is pocketed on, and the pocket reaches all the tool can.
TEST_F(PocketPaths, LoopsOfOneOrTwoElementsSplitOffArePocketed) {
    std::mt19937 rng(5);
    ElementList star;
    for (int k = 0; k <= 4; ++k) star = StarOfArcs(rng);  // the fifth
    for (const double dia : {0.6, 1.0}) {
        const PocketAnswer a = Pocket(star, dia, 20);
        ASSERT_EQ(a.refused, "") << dia;
        for (const GroupChain& row : a.rows) {
            EXPECT_TRUE(row.pocketres) << dia << ": a loop of " << row.elements.size() << " left unpocketed";
        }
        EXPECT_EQ(NearerThanTheRadius(a.rows, star, dia / 2, 1e-7), "") << dia;
        EXPECT_EQ(LeftStanding(a.rows, star, dia / 2, 80), "") << dia;
    }
}

}  // namespace
}  // namespace morv
