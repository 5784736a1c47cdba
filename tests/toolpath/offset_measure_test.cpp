// The measure every result is held to: its distances and sides against
// dense samples of the elements, and results that come too near or lie on
// the wrong side refused by the engine, naming the place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/tracer.h"
#include "toolpath/offset_answer.h"
#include "toolpath/offset_checks.h"
#include "toolpath/offset_engine.h"
#include "toolpath/offset_measure.h"
#include "toolpath/offset_shapes.h"
#include "toolpath/peer_profiles.h"

namespace morv {
namespace {

using offset_measure::Element;
using offset_measure::ElementsOf;
using offset_measure::Fault;
using offset_measure::Side;
using offset_measure::SourceMeasure;

// The nearest two elements come, from 4,000 points along each against the
// other's exact distance.
double SampledApart(const ChainElement& a, const ChainElement& b) {
    double best = 1e300;
    for (int k = 0; k <= 4000; ++k) {
        best = std::min(best, test::ChainDistance(test::PointAt(a, k / 4000.0), {b}));
        best = std::min(best, test::ChainDistance(test::PointAt(b, k / 4000.0), {a}));
    }
    return best;
}

double LengthOf(const ChainElement& e) {
    if (e.isline) return std::hypot(e.p2.x - e.p1.x, e.p2.y - e.p1.y);
    return test::Radius(e) * std::fabs(e.sweep) * test::kTestPi / 180;
}

// A random line or arc (of either turn, up to 300 degrees) in a box of 10.
ChainElement RandomElement(std::mt19937& rng) {
    std::uniform_real_distribution<double> coord(-5, 5), sweep(-300, 300);
    const Point3 a{coord(rng), coord(rng), 0}, b{coord(rng), coord(rng), 0};
    if (rng() % 3 == 0) return test::Cut(a.x, a.y, b.x, b.y);
    double s = sweep(rng);
    if (std::fabs(s) < 1) s = 1;
    return test::ArcBetween(a, b, s);
}

// The nearest a pair of lines and arcs comes is found where they cross,
// where one's end lies nearest the other, and between inner points whose
// join is square to both: on 3,000 random pairs it agrees with dense
// samples (which can only be farther, by at most half their spacing).
TEST(OffsetMeasure, NearestOfTwoElementsAgreesWithSamples) {
    std::mt19937 rng(90);
    for (int k = 0; k < 3000; ++k) {
        const ChainElement a = RandomElement(rng), b = RandomElement(rng);
        const SourceMeasure source(ElementsOf(ElementList{b}));
        const Element e = ElementsOf(ElementList{a}).front();
        const auto near = source.NearerThan(e, 1e9);
        ASSERT_TRUE(near.has_value()) << k;
        // (Samples lie within half their spacing of any point.)
        const double spacing = std::max(LengthOf(a), LengthOf(b)) / 4000;
        const double sampled = SampledApart(a, b);
        EXPECT_LE(near->first, sampled + 1e-9) << k;
        EXPECT_GE(near->first, sampled - spacing) << k;
        // The point named lies on the result's element, that far from the source.
        EXPECT_NEAR(test::ChainDistance({near->second[0], near->second[1], 0}, {a}), 0, 1e-9) << k;
        EXPECT_NEAR(test::ChainDistance({near->second[0], near->second[1], 0}, {b}), near->first, 1e-9) << k;
    }
}

// An element beside `b` as an offset lies beside its source: for a line,
// a line along it `d` to one side (slid along by up to a third of it); for
// an arc, an arc about its centre (or one moved by up to a third of `d`)
// `d` out or in, turned by up to 30 degrees, or a line square to its
// middle radius `d` beyond or within it.
ChainElement Beside(const ChainElement& b, double d, std::mt19937& rng) {
    std::uniform_real_distribution<double> unit(-1, 1);
    const double side = rng() % 2 == 0 ? 1 : -1;
    if (b.isline) {
        const double dx = b.p2.x - b.p1.x, dy = b.p2.y - b.p1.y, len = std::hypot(dx, dy);
        const double nx = -dy / len * d * side, ny = dx / len * d * side, slide = unit(rng) / 3;
        return test::Cut(b.p1.x + nx + slide * dx, b.p1.y + ny + slide * dy, b.p2.x + nx + slide * dx,
                         b.p2.y + ny + slide * dy);
    }
    const double r = test::Radius(b), cx = b.center.x, cy = b.center.y;
    const double radius = side > 0 || r <= d ? r + d : r - d;
    const double a1 = std::atan2(b.p1.y - cy, b.p1.x - cx), turn = -b.sweep * test::kTestPi / 180;
    if (rng() % 3 == 0) {
        const double m = a1 + turn / 2, ux = std::cos(m), uy = std::sin(m), half = unit(rng) * 3 + 3.5;
        const double px = cx + radius * ux, py = cy + radius * uy;
        return test::Cut(px - half * uy, py + half * ux, px + half * uy, py - half * ux);
    }
    // (Half the time about a centre moved by up to a third of the gap.)
    const double mx = rng() % 2 == 0 ? 0 : unit(rng) * d / 3, my = rng() % 2 == 0 ? 0 : unit(rng) * d / 3;
    const double start = a1 + unit(rng) * test::kTestPi / 6, end = start + turn;
    return test::Arc(cx + mx + radius * std::cos(start), cy + my + radius * std::sin(start),
                     cx + mx + radius * std::cos(end), cy + my + radius * std::sin(end), cx + mx, cy + my, b.sweep);
}

// A look-up at a limit finds every pair nearer than it and none farther,
// for pairs as an offset leaves them (their nearest a hair either side of
// the limit, where a quick bound that passed over a near pair would show)
// and random ones.
TEST(OffsetMeasure, LookUpAtALimitFindsEveryNearerPairAndNoFartherOne) {
    std::mt19937 rng(91);
    std::uniform_real_distribution<double> gap(0.05, 3);
    for (int k = 0; k < 3000; ++k) {
        const ChainElement b = RandomElement(rng);
        const ChainElement a = k % 4 == 3 ? RandomElement(rng) : Beside(b, gap(rng), rng);
        const SourceMeasure source(ElementsOf(ElementList{b}));
        const Element e = ElementsOf(ElementList{a}).front();
        const double spacing = std::max(LengthOf(a), LengthOf(b)) / 4000;
        const double sampled = SampledApart(a, b);
        EXPECT_TRUE(source.NearerThan(e, sampled + 1e-6).has_value()) << k;
        if (sampled - spacing - 1e-6 > 0) {
            EXPECT_FALSE(source.NearerThan(e, sampled - spacing - 1e-6).has_value()) << k;
        }
    }
}

// An element about an end of `b` as the offsets of a corner leave it: an
// arc about the end of radius `d` (starting square to b there, or turned
// by up to 40 degrees, turning either way by up to 150), or a line from a
// point `d` from the end (in a direction within 100 degrees of the way b
// leaves it there) going off anywhere; or such an arc about a centre
// moved by up to a third of `d`.
ChainElement AtAnEnd(const ChainElement& b, double d, std::mt19937& rng) {
    std::uniform_real_distribution<double> unit(-1, 1);
    const bool atStart = rng() % 2 == 0;
    const Point3 p = atStart ? b.p1 : b.p2;
    // The way b leaves p, away from b.
    double tx, ty;
    if (b.isline) {
        tx = b.p2.x - b.p1.x, ty = b.p2.y - b.p1.y;
    } else {
        // (Square to the radius, the way a clockwise arc runs; turned back for the other.)
        const double rx = p.x - b.center.x, ry = p.y - b.center.y;
        tx = b.sweep > 0 ? ry : -ry, ty = b.sweep > 0 ? -rx : rx;
    }
    const double tl = std::hypot(tx, ty);
    tx /= tl, ty /= tl;
    if (atStart) tx = -tx, ty = -ty;
    const double out = std::atan2(ty, tx);
    if (rng() % 3 == 0) {
        const double a = out + unit(rng) * test::kTestPi * 100 / 180;
        const Point3 from{p.x + d * std::cos(a), p.y + d * std::sin(a), 0};
        const double b2 = unit(rng) * test::kTestPi, len = 0.5 + 3 * (unit(rng) + 1);
        return test::Cut(from.x, from.y, from.x + len * std::cos(b2), from.y + len * std::sin(b2));
    }
    const double side = rng() % 2 == 0 ? 1 : -1;
    const double start = out + side * test::kTestPi / 2 + unit(rng) * test::kTestPi * 40 / 180;
    const double sweep = (10 + 70 * (unit(rng) + 1)) * (rng() % 2 == 0 ? 1 : -1);
    const double cx = p.x + (rng() % 2 == 0 ? 0 : unit(rng) * d / 3), cy = p.y + (rng() % 2 == 0 ? 0 : unit(rng) * d / 3);
    const double end = start - sweep * test::kTestPi / 180;
    return test::Arc(cx + d * std::cos(start), cy + d * std::sin(start), cx + d * std::cos(end), cy + d * std::sin(end),
                     cx, cy, sweep);
}

// The same about the ends of elements, where the nearest two come is
// mostly at an end of one (the bounds that take an element wholly past a
// line's end, or wholly outside an arc's span, to its ends), each of the
// pair measured against the other.
TEST(OffsetMeasure, LookUpAtALimitAboutTheEndsOfElements) {
    std::mt19937 rng(92);
    std::uniform_real_distribution<double> gap(0.05, 3);
    for (int k = 0; k < 3000; ++k) {
        const ChainElement b = RandomElement(rng);
        const ChainElement a = AtAnEnd(b, gap(rng), rng);
        const double spacing = std::max(LengthOf(a), LengthOf(b)) / 4000;
        const double sampled = SampledApart(a, b);
        for (const bool swapped : {false, true}) {
            const SourceMeasure source(ElementsOf(ElementList{swapped ? a : b}));
            const Element e = ElementsOf(ElementList{swapped ? b : a}).front();
            EXPECT_TRUE(source.NearerThan(e, sampled + 1e-6).has_value()) << k << " " << swapped;
            if (sampled - spacing - 1e-6 > 0) {
                EXPECT_FALSE(source.NearerThan(e, sampled - spacing - 1e-6).has_value()) << k << " " << swapped;
            }
        }
    }
}

// How often the source goes round a point, against a fine polyline of it,
// for random stars of lines and arcs (thousands of elements, so the runs'
// boxes are taken whole) turning either way.
TEST(OffsetMeasure, WindingAgreesWithThePolylineOfTheSource) {
    std::mt19937 rng(3);
    for (int shape = 0; shape < 12; ++shape) {
        ElementList source = shape % 2 == 0 ? test::RandomStarChain(rng) : test::SmoothArcShape(rng, 2000);
        if (shape % 4 >= 2) source = test::Reversed(source);
        const SourceMeasure measure(ElementsOf(source));
        const std::vector<test::Pt> poly = test::Flatten(source, 1e-7);
        std::uniform_real_distribution<double> u(-1, 1);
        double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
        for (const test::Pt& p : poly) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        for (int k = 0; k < 400; ++k) {
            const double x = (x0 + x1) / 2 + (x1 - x0) * 0.6 * u(rng), y = (y0 + y1) / 2 + (y1 - y0) * 0.6 * u(rng);
            if (test::ChainDistance({x, y, 0}, source) < 1e-4) continue;
            EXPECT_EQ((measure.Winding(x, y) & 1) != 0, test::Inside(poly, {x, y})) << shape << " at " << x << " " << y;
        }
    }
}

// Results against a square of 10 (counter-clockwise) at a radius of 1: at
// the radius they pass, by a hair less too; nearer, or across the outline,
// they are refused at the place they come nearest; a loop at the radius on
// the other side than asked is refused as such.
TEST(OffsetMeasure, RefusesWhatComesTooNearOrLiesOnTheOtherSide) {
    const ElementList square = test::Polygon({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    const SourceMeasure measure(ElementsOf(square));
    constexpr double kThird = test::kTestPi / 3;
    const ElementList inside = test::Polygon({{1, 1, 0}, {9, 1, 0}, {9, 9, 0}, {1, 9, 0}});
    const ElementList outside{test::Cut(0, -1, 10, -1),        test::Arc(10, -1, 11, 0, 10, 0, -90),
                              test::Cut(11, 0, 11, 10),        test::Arc(11, 10, 10, 11, 10, 10, -90),
                              test::Cut(10, 11, 0, 11),        test::Arc(0, 11, -1, 10, 0, 10, -90),
                              test::Cut(-1, 10, -1, 0),        test::Arc(-1, 0, 0, -1, 0, 0, -90)};
    const struct {
        const char* what;
        ElementList result;
        Side side;
        std::optional<Fault::Kind> fault;
    } cases[] = {
        {"inside at the radius", inside, Side::Inside, {}},
        {"outside at the radius", outside, Side::Outside, {}},
        {"inside a hair nearer", test::Polygon({{1 - 5e-5, 1, 0}, {9, 1, 0}, {9, 9, 0}, {1 - 5e-5, 9, 0}}),
         Side::Inside, {}},
        {"inside 1e-3 too near",
         test::Polygon({{1, 1, 0}, {9, 1, 0}, {9, 9, 0}, {5, 9, 0}, {5, 9.001, 0}, {1, 9.001, 0}}), Side::Inside,
         Fault::TooNear},
        {"an arc bulging to the outline",
         {test::Arc(5 + 4.5 * std::cos(kThird), 5 - 4.5 * std::sin(kThird), 5 - 4.5 * std::cos(kThird),
                    5 - 4.5 * std::sin(kThird), 5, 5, -300),
          test::Cut(5 - 4.5 * std::cos(kThird), 5 - 4.5 * std::sin(kThird), 5 + 4.5 * std::cos(kThird),
                    5 - 4.5 * std::sin(kThird))},
         Side::Inside, Fault::TooNear},
        {"across it", {test::Cut(5, 5, 12, 5), test::Cut(12, 5, 5, 5)}, Side::Inside, Fault::TooNear},
        {"inside asked outside", inside, Side::Outside, Fault::WrongSide},
        {"outside asked inside", outside, Side::Inside, Fault::WrongSide},
        {"either side", outside, Side::Either, {}},
    };
    for (const auto& c : cases) {
        const auto fault = measure.FirstFault(ElementsOf(c.result), 1, c.side);
        ASSERT_EQ(fault.has_value(), c.fault.has_value()) << c.what;
        if (!fault) continue;
        EXPECT_EQ(fault->kind, *c.fault) << c.what;
        // The place named lies on the result; one too near is so near.
        const Point3 at{fault->x, fault->y, 0};
        EXPECT_LT(test::ChainDistance(at, c.result), 1e-9) << c.what;
        if (fault->kind == Fault::TooNear) {
            EXPECT_LT(test::ChainDistance(at, square), 1 - 1e-4) << c.what;
            EXPECT_NEAR(test::ChainDistance(at, square), fault->distance, 1e-9) << c.what;
        }
    }
}

// What the engine gives, or why not.
using Answer = test::OffsetAnswer;

Answer OffsetOf(const ElementList& outline, double dia, CompSideCode side) {
    return test::AnswerOf({test::Chain(outline, true)}, {Decimal(dia), side, Decimal(40)});
}

// A square of 40 with a triangular hole whose corner is the square's joint
// (40, 20), drawn as one chain from that joint: inwards the hole was left
// out (the offset passed 0.24 from it), outwards a loop came 0.24 from it,
// and a pocket's pass ran through it (the loops were offset each on its
// own, as two outlines). Drawn from that joint, either way round, hole
// first or last, with the hole's sides as lines or flat arcs, every offset
// in and out is its true region on a grid, and the pocket is made.
TEST(TouchingOutlines, HoleTouchingAtTheJointTheChainStartsFrom) {
    const auto shape = [](bool holeFirst, bool arcs) {
        ElementList square{test::Cut(40, 20, 40, 40), test::Cut(40, 40, 0, 40), test::Cut(0, 40, 0, 0),
                           test::Cut(0, 0, 40, 0), test::Cut(40, 0, 40, 20)};
        ElementList hole{test::Cut(40, 20, 20, 15), test::Cut(20, 15, 20, 25), test::Cut(20, 25, 40, 20)};
        if (arcs)
            for (ChainElement& e : hole) e = test::ArcBetween(e.p1, e.p2, 3);
        ElementList c = holeFirst ? hole : square;
        const ElementList& rest = holeFirst ? square : hole;
        c.insert(c.end(), rest.begin(), rest.end());
        return c;
    };
    for (const bool holeFirst : {false, true})
        for (const bool arcs : {false, true})
            for (const bool reversed : {false, true})
                for (const double dia : {2.0, 5.0})
                    for (const CompSideCode side : {csIn, csOut}) {
                        ElementList outline = shape(holeFirst, arcs);
                        if (reversed) outline = test::Reversed(outline);
                        const std::string label = std::string(holeFirst ? "hole first" : "square first") +
                                                  (arcs ? " arcs" : " lines") + (reversed ? " reversed" : "") +
                                                  " tool " + std::to_string(dia) + (side == csOut ? " out" : " in");
                        const Answer a = OffsetOf(outline, dia, side);
                        ASSERT_EQ(a.refused, "") << label;
                        EXPECT_EQ(test::RegionFault(outline, a.loops, dia / 2, side == csOut, 60), "") << label;
                        // A pocket of it keeps the radius from all of it (the
                        // measure holds it so; a refusal fails here).
                        if (side == csIn) {
                            EXPECT_EQ(OffsetOf(outline, dia, csPocket).refused, "") << label;
                        }
                    }
}

// A circle traced over itself again and again (its loops from the start
// each offset on their own) gave as many identical offsets and pockets as
// turns (277 pockets, 1.75 GB); it passes each stretch more than once the
// same way, and is refused before any of it is offset, naming a point on it. Twice, and as
// lines, the same; once round, and a chain of two loops side by side from
// its start, are offset.
TEST(TouchingOutlines, ChainsPassingAStretchTwiceTheSameWayAreRefusedAtOnce) {
    const auto traced = [](int turns, bool lines) {
        ElementList c;
        for (int k = 0; k < turns; ++k) {
            const ElementList once = lines ? test::Polygon({{10, 0, 0}, {0, 10, 0}, {-10, 0, 0}, {0, -10, 0}})
                                           : test::ClockwiseCircle(10);
            c.insert(c.end(), once.begin(), once.end());
        }
        return c;
    };
    for (const int turns : {1, 2, 277})
        for (const bool lines : {false, true})
            for (const CompSideCode side : {csIn, csOut, csPocket}) {
                const std::string label = std::to_string(turns) + (lines ? " of lines" : " of arcs") + " side " +
                                          std::to_string(side);
                const Answer a = OffsetOf(traced(turns, lines), 2, side);
                if (turns == 1) {
                    EXPECT_EQ(a.refused, "") << label;
                    continue;
                }
                EXPECT_EQ(a.refused.rfind("A chain crosses itself near X ", 0), 0u) << label << ": " << a.refused;
                double x = 1e300, y = 1e300;
                std::sscanf(a.refused.c_str(), "A chain crosses itself near X %lf Y %lf", &x, &y);
                const ElementList once = traced(1, lines);
                EXPECT_LT(test::ChainDistance({x, y, 0}, once), 1e-4) << label;
            }
    // Two loops side by side from the joint the chain starts from.
    const ElementList sideBySide =
        test::Polygon({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}, {-10, 0, 0}, {-10, -10, 0}, {0, -10, 0}});
    for (const CompSideCode side : {csIn, csOut}) {
        const Answer a = OffsetOf(sideBySide, 2, side);
        ASSERT_EQ(a.refused, "") << side;
        EXPECT_EQ(test::RegionFault(sideBySide, a.loops, 1, side == csOut, 60), "") << side;
    }
}

// Two fingers from the hub (7, -3), one of lines and one of flat arcs and a
// line, drawn clockwise side by side: the shape language ends the arcs a
// hair off the hub (1e-13), so the joint the chain passes twice was two
// joints, and outwards each finger got a loop of its own, passing 0.086
// from the other. Joints a hair apart are one joint: out and in give the
// true region, the pocket is made, with the joints a hair apart or exact,
// the chain drawn from the hub or from a tip.
TEST(TouchingOutlines, FingersWhoseJointsMissTheHubByRoundingMeetThere) {
    const Point3 hub{7, -3, 0};
    const Point3 offs[] = {hub, {6.999999999999844, -2.99999999999995, 0}, {7.000000000000043, -3.0000000000000995, 0}};
    for (const Point3& off : offs)
        for (const bool fromTip : {false, true})
            for (const CompSideCode side : {csOut, csIn, csPocket}) {
                ElementList c{test::Cut(hub.x, hub.y, 17, -1),
                              test::Cut(17, -1, 17, -5),
                              test::Cut(17, -5, off.x, off.y),
                              test::ArcBetween(off, {-3, -5, 0}, 0.5),
                              test::Cut(-3, -5, -3, -1),
                              test::ArcBetween({-3, -1, 0}, hub, -0.4)};
                if (fromTip) std::rotate(c.begin(), c.begin() + 1, c.end());
                const std::string label = "off " + std::to_string(off.x - hub.x) + (fromTip ? " from a tip" : "") +
                                          " side " + std::to_string(side);
                const Answer a = OffsetOf(c, 2, side);
                ASSERT_EQ(a.refused, "") << label;
                if (side == csPocket) continue;
                EXPECT_EQ(test::RegionFault(c, a.loops, 1, side == csOut, 80), "") << label;
                if (side == csOut) {
                    EXPECT_EQ(a.loops.size(), 1u) << label;
                }
            }
}

}  // namespace
}  // namespace morv
