// The offset engine on chains of real drawings and on the hard cases they
// hold: cusps, outlines that cross themselves, flat arcs and near-tangent
// corners. Where the double-precision peer has an answer, the engine's loops
// are compared with it (tests/data/toolpath/real_chains.txt and
// real_chain_results.tsv).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/tracer.h"
#include "toolpath/offset_checks.h"
#include "toolpath/offset_engine.h"
#include "toolpath/offset_shapes.h"
#include "toolpath/peer_compare.h"
#include "toolpath/peer_profiles.h"

namespace morv {
namespace {

using test::ArcBetween;
using test::Cut;

constexpr double kPi = test::kTestPi;

// A chain of lines through the points, closed.
ElementList Polygon(const std::vector<Point3>& pts) { return test::Polygon(pts); }

// An edge from (x1, y1) to (x2, y2) drawn as a flat arc turning `sweep`
// degrees (a drawing's polyline bulge).
ChainElement Bulge(double x1, double y1, double x2, double y2, double sweep) {
    return ArcBetween({x1, y1, 0}, {x2, y2, 0}, sweep);
}

// A notch whose two sides, an arc arriving at its tip and one leaving it
// nearly the way it came (a cusp), cross `cross` before the tip: the arc
// arriving runs eastwards to the tip (0, 0) turning counter-clockwise with
// radius 10; the one leaving starts `tilt` radians north of the way back and
// turns the same way, less tightly (radius 40), so the first catches it up.
// (With a negative `cross` the sides part at once.) Lines close the shape
// round the notch.
ElementList CrossingNotch(double cross) {
    const double tilt = cross * 3 / 80;  // the sides meet where tilt x = x^2 (1/20 - 1/80)
    const Point3 start{10 * std::cos(-120 * kPi / 180), 10 + 10 * std::sin(-120 * kPi / 180), 0};
    ElementList c{test::Arc(start.x, start.y, 0, 0, 0, 10, -30)};
    // Leaving westwards, turning clockwise about a centre 40 to its right.
    const double heading = kPi - tilt;
    const double cx = 40 * std::sin(heading), cy = -40 * std::cos(heading);
    const double a1 = std::atan2(-cy, -cx) - 20 * kPi / 180;
    const Point3 end{cx + 40 * std::cos(a1), cy + 40 * std::sin(a1), 0};
    c.push_back(test::Arc(0, 0, end.x, end.y, cx, cy, 20));
    c.push_back(Cut(end.x, end.y, end.x, -6));
    c.push_back(Cut(end.x, -6, 5, -6));
    c.push_back(Cut(5, -6, 5, 12));
    c.push_back(Cut(5, 12, start.x, 12));
    c.push_back(Cut(start.x, 12, start.x, start.y));
    return c;
}

// The point a message names: "... near X <x> Y <y>: ...".
bool NamedPoint(const std::string& message, double& x, double& y) {
    const std::size_t at = message.find(" near X ");
    return at != std::string::npos && std::sscanf(message.c_str() + at, " near X %lf Y %lf", &x, &y) == 2;
}

class HardChains : public ::testing::Test {
protected:
    void TearDown() override { Cgrp.clear(); }
};

// What is wrong with the answer to an offset of `chain` by `d`: nothing
// where it is refused naming a place, or inwards where nothing is left, or
// where its loops hold the true offset's region, every point at the
// distance; else the fault.
std::string AnswerFault(const ElementList& chain, double d, bool outward) {
    std::string failure;
    const std::vector<ElementList> loops = test::GroupOffsetLoops(chain, d, outward, failure);
    double x = 0, y = 0;
    if (NamedPoint(failure, x, y) || (!outward && failure.find("Nothing is left") != std::string::npos)) return "";
    if (!failure.empty()) return failure;
    const std::string fault = test::OffsetFault(chain, loops, d, outward);
    return fault.empty() ? test::RegionFault(chain, loops, d, outward) : fault;
}

// An outline that crosses itself has no inside to offset into: every side
// refuses it, naming the point, and leaves the group as it was; so does the
// answered form. Found exactly: at a vertex the chain passes twice, where
// two arcs meeting head-on cross 0.0017 before their tip (the loop between
// them is a few 1e-8 wide), and along a stretch passed twice the same way.
TEST_F(HardChains, OutlinesThatCrossThemselvesAreRefusedNamingThePoint) {
    struct Case {
        const char* name;
        ElementList chain;
        double x, y;  // where it crosses
        double within;
    };
    const std::vector<Case> cases = {
        {"bow-tie", Polygon({{0, 0, 0}, {10, 10, 0}, {10, 0, 0}, {0, 10, 0}}), 5, 5, 1e-9},
        {"a square with a spike across its side",
         Polygon({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {6, 10, 0}, {4, 14, 0}, {5, 14, 0}, {5.5, 10, 0}, {0, 10, 0}}),
         16.0 / 3, 34.0 / 3, 1e-4},
        {"a bow-tie through a vertex", Polygon({{0, 0, 0}, {5, 5, 0}, {10, 10, 0}, {10, 0, 0}, {5, 5, 0}, {0, 10, 0}}),
         5, 5, 1e-9},
        {"arcs crossing near the tip of a notch", CrossingNotch(0.0017), -0.0017, 0, 1e-4},
        // A stretch passed twice the same way: the outline crosses itself
        // there in effect, though no two of its elements cross (the
        // middle of the stretch is named). The diagonal from (0, 0) to
        // (-8, -8) gave an offset out that cut 0.023 into the outline.
        {"a diagonal passed twice the same way",
         Polygon({{0, 0, 0}, {-8, -8, 0}, {8, -8, 0}, {7, 7, 0}, {-8, -8, 0}, {-8, 8, 0}}), -4, -4, 1e-9},
        {"a quarter circle passed twice the same way",
         {Cut(0, 10, 0, 0), Cut(0, 0, 10, 0), test::Arc(10, 0, -10, 0, 0, 0, -180), Cut(-10, 0, 0, -5),
          Cut(0, -5, 10, 0), test::Arc(10, 0, 0, 10, 0, 0, -90)},
         5 * std::sqrt(2.0), 5 * std::sqrt(2.0), 1e-4},
    };
    for (const Case& c : cases) {
        for (CompSideCode side : {csOut, csIn, csPocket}) {
            Cgrp = {test::Chain(c.chain, true)};
            const Group before = Cgrp;
            bool firstPass = true;
            std::string message;
            try {
                OffsetEngine().OffsetChosenChains(1, side, firstPass, 50, false, false);
            } catch (const MorvError& e) {
                message = e.Description();
            }
            double x = 0, y = 0;
            ASSERT_TRUE(NamedPoint(message, x, y)) << c.name << " " << side << ": " << message;
            EXPECT_NE(message.find("crosses itself"), std::string::npos) << message;
            EXPECT_NEAR(x, c.x, c.within) << c.name;
            EXPECT_NEAR(y, c.y, c.within) << c.name;
            EXPECT_EQ(Cgrp, before) << c.name;
            EXPECT_THROW((void)OffsetEngine().OffsetGroup(1, side, firstPass, 50, false, false), MorvError) << c.name;
            EXPECT_EQ(Cgrp, before) << c.name;
        }
    }
}

// Chains that touch themselves without crossing, hold a cusp or run back
// along themselves are no crossing: each side gives its loops, at the
// distance and on the side.
TEST_F(HardChains, TouchingAndCuspsAreNoCrossing) {
    struct Case {
        const char* name;
        ElementList chain;
    };
    const std::vector<Case> cases = {
        // Two triangles touching at (5, 5).
        {"hourglass", Polygon({{0, 0, 0}, {10, 0, 0}, {5, 5, 0}, {10, 10, 0}, {0, 10, 0}, {5, 5, 0}})},
        // A square whose side a quarter circle touches from inside.
        {"tangent arc", {Cut(0, 0, 10, 0), Cut(10, 0, 10, 10), Cut(10, 10, 5, 10),
                         ArcBetween({5, 10, 0}, {0, 5, 0}, -90), Cut(0, 5, 0, 0)}},
        // The notch of the crossing case with its sides apart: a cusp.
        {"cusp", CrossingNotch(-0.0017)},
        // A slit: out and back along one line. Both its ends turn the way
        // the chain does (it has no area: clockwise), so that the offset
        // goes round it; once they took the turns of their rounding, and
        // most tools were refused.
        {"slit", {Cut(0, 0, -8, -8), Cut(-8, -8, 0, 0)}},
    };
    for (const Case& c : cases) {
        for (double d : {0.125, 0.5, 2.0}) {
            for (CompSideCode side : {csOut, csIn}) {
                // Nothing is inside a slit.
                if (std::string(c.name) == "slit" && side == csIn) continue;
                std::string failure;
                const std::vector<ElementList> loops = test::GroupOffsetLoops(c.chain, d, side == csOut, failure);
                EXPECT_EQ(failure, "") << c.name << " " << side << " " << d;
                EXPECT_FALSE(loops.empty()) << c.name << " " << side << " " << d;
                EXPECT_EQ(test::OffsetFault(c.chain, loops, d, side == csOut), "") << c.name << " " << side << " " << d;
            }
        }
    }
}

// Outlines that run back and forth along a stretch of themselves without
// crossing: a step back along an edge and on again (as nested drawings
// have), a zig-zag along it, a spike out and back, a slit cut in from the
// edge. Each was refused, as crossing itself (a stretch passed the same
// way twice, though a third pass ran back between) or as an offset that
// could not be trimmed (the tip of a slit was turned round as a spike's,
// and the offsets of the stretch run backwards lay inside the outline on
// top of the others). Both sides: loops at the distance, none missing.
TEST_F(HardChains, StretchesRunBackAndForthAreTouches) {
    const struct {
        const char* name;
        ElementList chain;
    } cases[] = {
        {"back-steps", Polygon({{0, 0, 0}, {37.8, 0, 0}, {37.6082, 0, 0}, {37.6083, 0, 0}, {37.571, 0, 0}, {40, 0, 0},
                                {40, 10, 0}, {0, 10, 0}})},
        {"zig-zag", Polygon({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {5.0001, 10, 0}, {4.9999, 10, 0}, {5, 10, 0},
                             {0, 10, 0}})},
        // (Outwards, the offsets of the side's passes lay on one another,
        // cut at different points, and did not close into a loop.)
        {"zig-zag along the first side",
         Polygon({{0, 0, 0}, {1.38333, 0, 0}, {1.38331, 0, 0}, {1.38332, 0, 0}, {4, 0, 0}, {4, 8, 0}, {0, 8, 0}})},
        {"slit", Polygon({{0, 0, 0}, {5, 0, 0}, {5, 6, 0}, {5, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}})},
        {"spike", Polygon({{0, 0, 0}, {5, 0, 0}, {5, -6, 0}, {5, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}})},
    };
    for (const auto& c : cases) {
        for (double d : {0.25, 1.0}) {
            for (bool outward : {true, false}) {
                const std::string label = std::string(c.name) + " " + std::to_string(d) + (outward ? " out" : " in");
                std::string failure;
                const std::vector<ElementList> loops = test::GroupOffsetLoops(c.chain, d, outward, failure);
                EXPECT_EQ(failure, "") << label;
                EXPECT_EQ(test::OffsetFault(c.chain, loops, d, outward), "") << label;
                EXPECT_EQ(test::RegionFault(c.chain, loops, d, outward), "") << label;
            }
        }
    }
}

// A crescent of a drawing: two arcs of nearly a whole turn (radii 20 and
// 12, touching inside at (20, 0)) whose tips lie 1.5e-5 apart. Outwards its
// offset holds a loop about (8, 0) inside the bay besides the outer one;
// with diameters from 9 up the bay's loop was left out and the outer loop
// given as the whole answer. The right loops or a refusal naming the place,
// never a loop short; small tools get both loops.
TEST_F(HardChains, CrescentKeepsTheLoopInItsBayOrIsRefused) {
    const ElementList crescent = {
        test::Arc(19.9999999999985, 7.744017491e-06, 19.9999999999985, -7.7440176194e-06, 2.875648164e-09,
                  -2.96833e-14, -359.99995563004813),
        test::Arc(19.9999999999985, -7.7440176194e-06, 19.9999999999985, 7.744017491e-06, 8.000000002960313,
                  -6.39239e-14, 359.99992605008026)};
    for (int dia = 2; dia <= 22; dia += 1) {
        for (bool outward : {true, false}) {
            const std::string label = std::to_string(dia) + (outward ? " out" : " in");
            std::string failure;
            const double d = dia / 2.0;
            const std::vector<ElementList> loops = test::GroupOffsetLoops(crescent, d, outward, failure);
            if (!failure.empty()) {
                // (Nothing is 8 wide or more inside it.)
                const bool named = dia > 8 && failure.find(" near X ") != std::string::npos;
                const bool nothing = !outward && dia >= 8 && failure.find("Nothing is left") != std::string::npos;
                EXPECT_TRUE(named || nothing) << label << ": " << failure;
                continue;
            }
            if (outward) {
                EXPECT_EQ(loops.size(), 2u) << label;
            }
            EXPECT_EQ(test::OffsetFault(crescent, loops, d, outward), "") << label;
            EXPECT_EQ(test::RegionFault(crescent, loops, d, outward), "") << label;
        }
    }
}

// A line running down to an arc's start that leaves back up beside it: the
// arc bends across the line 6e-8 from their shared end, nearer than the
// crossings of a chain are told from its joint (there the two make a cusp).
// Outwards the join at the tip was turned over the tip into the outline
// (the way the line's direction turns, not the curves'), and nothing could
// cut it out: every offset out was refused without a place named.
TEST_F(HardChains, CuspCrossedAHairFromItsTipIsOffsetAsACusp) {
    const ElementList tip = {Cut(-0.0000000016, 0.16, 0, 0), test::Arc(0, 0, -0.0041113957, 0.1570078687, -3, 0, -3),
                             Cut(-0.0041113957, 0.1570078687, -0.0000000016, 0.16)};
    for (double d : {0.001, 0.01, 0.5})
        for (bool outward : {true, false}) EXPECT_EQ(AnswerFault(tip, d, outward), "") << d << (outward ? " out" : " in");
}

// Crescents turned at an angle, their tips a hair apart (numbers to 10
// decimals): radii 5 and 4.5, tips 1e-5 apart; radii 5 and 3, tips 1e-7
// apart. Outwards the joins about the two tips, circles of the radius a
// hair apart, each meet the other's only just past its end (where the
// rounding of the tips put it), and were kept whole: the first offset was
// given with a circle about the tips cutting into the crescent, the second
// came out empty (its outer arc, its ends 2e-7 apart, made a line). Outwards
// every offset gives the true region (the outer loop closed across the
// tips, and the bay's loop while the bay is wider than the tool); inwards,
// the true region or a refusal naming a place.
TEST_F(HardChains, CrescentsWithTipsAHairApartGiveTheirRegion) {
    const struct {
        const char* name;
        ElementList chain;
    } cases[] = {
        {"1e-5 apart",
         {test::Arc(-1.9134125424, -4.619399576, -1.9134217812, -4.6193957491, 0, 0, -359.99988540844095),
          test::Arc(-1.9134217812, -4.6193957491, -1.9134125424, -4.619399576, -0.1913417162, -0.4619397663,
                    359.99987267604553)}},
        {"1e-7 apart",
         {test::Arc(-1.684449314, 4.7077203091, -1.6844492199, 4.7077203428, 0, 0, -359.99999885408442),
          test::Arc(-1.6844492199, 4.7077203428, -1.684449314, 4.7077203091, -0.6737797068, 1.8830881304,
                    359.99999809014071)}},
    };
    for (const auto& c : cases) {
        for (double d : {0.5, 1.25, 2.625, 3.875}) {
            const std::string label = c.name + (" " + std::to_string(d));
            std::string failure;
            const std::vector<ElementList> loops = test::GroupOffsetLoops(c.chain, d, true, failure);
            EXPECT_EQ(failure, "") << label;
            EXPECT_EQ(test::OffsetFault(c.chain, loops, d, true), "") << label;
            EXPECT_EQ(test::RegionFault(c.chain, loops, d, true), "") << label;
            EXPECT_EQ(AnswerFault(c.chain, d, false), "") << label << " in";
        }
    }
}

// A square whose bottom side zig-zags along itself at three places (on to
// the mark, back 2e-5, on 1e-5). Where the chain turns back, the point just
// past the tip lies on the side itself: whether it counted as inside or
// outside fell as rounding did, and pockets and offsets in with tools of 3
// and more were refused ("cannot be trimmed"). Every offset in or out gives
// the true region, every pass of a pocket keeps the radius.
TEST_F(HardChains, ZigZagsAlongASideTurnAwayFromTheOffset) {
    const ElementList zigzag = Polygon({{0, 0, 0}, {1.25, 0, 0}, {1.24998, 0, 0}, {1.24999, 0, 0}, {2.5, 0, 0},
                                        {2.49998, 0, 0}, {2.49999, 0, 0}, {3.75, 0, 0}, {3.74998, 0, 0},
                                        {3.74999, 0, 0}, {5, 0, 0}, {5, 5, 0}, {0, 5, 0}});
    for (double d : {0.25, 1.5, 2.125}) {
        for (bool outward : {true, false}) {
            std::string failure;
            const std::vector<ElementList> loops = test::GroupOffsetLoops(zigzag, d, outward, failure);
            const std::string label = std::to_string(d) + (outward ? " out" : " in");
            EXPECT_EQ(failure, "") << label;
            EXPECT_EQ(test::OffsetFault(zigzag, loops, d, outward), "") << label;
            EXPECT_EQ(test::RegionFault(zigzag, loops, d, outward), "") << label;
        }
        Cgrp = {test::Chain(zigzag, true)};
        bool firstPass = true;
        EXPECT_NO_THROW(OffsetEngine().OffsetChosenChains(Decimal(2 * d), csPocket, firstPass, Decimal(90), false, false))
            << d;
        ASSERT_EQ(Cgrp.size(), 1u) << d;
        for (const ChainElement& e : Cgrp[0].elements)
            for (double t : {0.0, 0.5}) EXPECT_GE(test::ChainDistance(test::PointAt(e, t), zigzag), d - 1e-9) << d;
    }
}

// An outline whose corner at (0, 1) lies exactly twice the distance from its
// bottom side: inwards the offset pinches there into two loops touching at
// (0, 0.5), where the join about the corner touches the side's offset. The
// levels of the pieces kept the small loop alone, and the offset was
// refused as one that cannot be trimmed; so was the pocket (a pass pinches
// so). Both loops (apart, or one through the touch), the true region; the
// pocket's passes keep the radius.
TEST_F(HardChains, NeckExactlyTwiceTheDistanceWideGivesBothLoops) {
    const ElementList outline = {Cut(0, 0, -5, -8), ArcBetween({-5, -8, 0}, {0, 1, 0}, 300),
                                 ArcBetween({0, 1, 0}, {4, 0, 0}, 90), Cut(4, 0, 0, 0)};
    std::string failure;
    const std::vector<ElementList> loops = test::GroupOffsetLoops(outline, 0.5, false, failure);
    EXPECT_EQ(failure, "");
    EXPECT_FALSE(loops.empty());
    EXPECT_EQ(test::OffsetFault(outline, loops, 0.5, false), "");
    EXPECT_EQ(test::RegionFault(outline, loops, 0.5, false), "");
    Cgrp = {test::Chain(outline, true)};
    bool firstPass = true;
    EXPECT_NO_THROW(OffsetEngine().OffsetChosenChains(Decimal(0.25), csPocket, firstPass, Decimal(30), false, false));
    for (const GroupChain& row : Cgrp) {
        for (const ChainElement& e : row.elements) {
            if (e.isline && e.passkind == 2) continue;  // a link between passes
            EXPECT_GE(test::ChainDistance(test::PointAt(e, 0.5), outline), 0.125 - 1e-9);
        }
    }
}

// Two lobes joined by a neck 2 wide, of lines or with arcs for lobes, offset
// in by a hair less than 1: a channel 1e-9 wide runs through the neck, and
// the true region is one piece, one loop through the channel and back. Where
// the chain started on a side of the neck, the loop came back within 1e-8 of
// its start at the far end of the channel and was cut there into two loops
// (the lobes of arcs counter-clockwise, and clockwise from the upper side);
// from elsewhere it was one. At exactly 1 and a hair more the neck closes:
// two loops.
TEST_F(HardChains, NeckAHairWiderThanTwiceTheDistanceGivesOneLoopFromEveryStart) {
    for (const bool arcs : {true, false})
        for (const bool clockwise : {false, true}) {
            ElementList outline = arcs ? test::TwoArcLobes(2, 2) : test::TwoLobes(48, 2);
            if (clockwise) outline = test::Reversed(outline);
            // (The ends of the lower side, an element either side of them,
            // and those of the upper side.)
            std::vector<std::size_t> starts;
            for (std::size_t k = 0; k < outline.size(); ++k)
                if (std::fabs(std::fabs(outline[k].p1.y) - 1) < 1e-12 || std::fabs(std::fabs(outline[k].p2.y) - 1) < 1e-12)
                    starts.push_back(k);
            for (const std::size_t from : starts) {
                ElementList chain = outline;
                std::rotate(chain.begin(), chain.begin() + static_cast<std::ptrdiff_t>(from), chain.end());
                for (const double d : {1 - 5e-10, 1.0, 1 + 5e-10}) {
                    const std::string label = std::string(arcs ? "arcs" : "lines") + (clockwise ? " clockwise" : "") +
                                              " from " + std::to_string(from) + " in " +
                                              (d < 1 ? "1 - 5e-10" : d > 1 ? "1 + 5e-10" : "1");
                    std::string failure;
                    const std::vector<ElementList> loops = test::GroupOffsetLoops(chain, d, false, failure);
                    ASSERT_EQ(failure, "") << label;
                    EXPECT_EQ(loops.size(), d < 1 ? 1u : 2u) << label;
                    EXPECT_EQ(test::OffsetFault(chain, loops, d, false), "") << label;
                    if (from == starts.front()) {
                        EXPECT_EQ(test::RegionFault(chain, loops, d, false), "") << label;
                    }
                }
            }
        }
}

// Every offset of the chains of real drawings and hard shapes that the peer
// answered: the same loops (count, area and perimeter within 1e-9), every
// point at the distance and on the asked side, no crossing. The peer is not
// exact either: on the dragon's chain (arcs of radius 0.007 to 97, meeting
// nearly tangentially) its loops depart from the distance by up to 1.3e-6,
// where the engine's keep it within 1e-11; there the loops agree within 1e-7.
// (Before, the flat arcs of a blob's slice and the dragon's near-tangent
// corners were refused outwards: their offsets cross a hair from where they
// meet, found off by up to 4e-6 from radii rounded to 15 digits, or folded
// back across a rounding bound with nothing to cut the fold.)
TEST_F(HardChains, RealChainsGiveThePeersLoops) {
    std::map<std::string, ElementList> chains;
    for (const test::PeerProfile& p : test::ReadPeerProfiles(test::PeerDataPath("real_chains.txt"))) chains[p.name] = p.ccw;
    const std::vector<test::PeerResult> results = test::ReadPeerResults(test::PeerDataPath("real_chain_results.tsv"));
    ASSERT_FALSE(results.empty());
    for (const test::PeerResult& r : results) {
        const std::string label = r.profile + " " + r.side + " " + std::to_string(r.distance);
        const ElementList& source = chains.at(r.profile);
        std::string failure;
        const std::vector<ElementList> loops = test::GroupOffsetLoops(source, r.distance, r.side == "out", failure);
        const double within = r.profile == "dragon-17" ? 1e-7 : 1e-9;
        EXPECT_EQ(test::LoopsMismatch(loops, r, within), "") << label << (failure.empty() ? "" : ": " + failure);
        EXPECT_EQ(test::OffsetFault(source, loops, r.distance, r.side == "out"), "") << label;
    }
}

// Outlines of real drawings whose inward offsets at 10 meet where the
// offsets of three or more elements cross within 1e-7 of one point: the
// pieces between those crossings all keep the distance within rounding, so
// two ways lead past the point. The loops were walked along one, the other
// was left over, and the offset was refused as one that cannot be trimmed
// (distances of 9.9995 and 10.001 went through). A convex 19-gon whose
// corners are drawn as many short edges (the peer's loop, above, is the true
// one: the half-planes of its sides moved in by 10 meet in a loop of area
// 11.0892477314905), and an outline of 12 lines and 3 flat arcs.
TEST_F(HardChains, OffsetsCrossingNearlyAtOnePointGiveOneLoop) {
    std::map<std::string, ElementList> chains;
    for (const test::PeerProfile& p : test::ReadPeerProfiles(test::PeerDataPath("real_chains.txt"))) chains[p.name] = p.ccw;
    for (const char* name : {"convex-19", "lines-and-flat-arcs-15"}) {
        const ElementList& source = chains.at(name);
        for (double d : {9.9995, 10.0, 10.001}) {
            const std::string label = std::string(name) + " in " + std::to_string(d);
            std::string failure;
            const std::vector<ElementList> loops = test::GroupOffsetLoops(source, d, false, failure);
            EXPECT_EQ(failure, "") << label;
            EXPECT_EQ(loops.size(), 1u) << label;
            EXPECT_EQ(test::OffsetFault(source, loops, d, false), "") << label;
            EXPECT_EQ(test::RegionFault(source, loops, d, false), "") << label;
        }
    }
    std::string failure;
    const std::vector<ElementList> convex = test::GroupOffsetLoops(chains.at("convex-19"), 10, false, failure);
    ASSERT_EQ(convex.size(), 1u);
    EXPECT_NEAR(test::LoopArea(convex[0]), 11.0892477314905, 1e-9);
}

// An outline of 8,000 lines round a circle of radius 120, the middle of one
// line moved out by 6e-10 (a corner turning by 2e-8 radians), offset in by
// 100. The offsets of the two lines at that corner fold back over each
// other by only 2e-6, and the lengths of their normals, to 15 digits, moved
// the point where they cross past their ends: the fold was never cut, the
// pieces kept by their distance had a gap there, and every piece, each
// shorter than the slivers dropped, was dropped in turn as the one before
// left it a dead end. "Nothing is left inside" was the answer where a disc
// of radius 20 is. (So were smooth outlines of 100,000 lines offset by 10.)
TEST_F(HardChains, FoldAboutACornerTurningByAHairIsCut) {
    constexpr int kLines = 8000;
    constexpr double kRadius = 120;
    std::vector<Point3> points;
    for (int i = 0; i < kLines; ++i) {
        const double a = 2 * kPi * i / kLines;
        points.push_back({kRadius * std::cos(a), kRadius * std::sin(a), 0});
        if (i == 0) {
            const double r = kRadius * std::cos(kPi / kLines) + 6e-10, b = kPi / kLines;
            points.push_back({r * std::cos(b), r * std::sin(b), 0});
        }
    }
    const ElementList outline = Polygon(points);
    std::string failure;
    const std::vector<ElementList> loops = test::GroupOffsetLoops(outline, 100, false, failure);
    EXPECT_EQ(failure, "");
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(test::OffsetFault(outline, loops, 100, false), "");
    EXPECT_EQ(test::RegionFault(outline, loops, 100, false), "");
    EXPECT_NEAR(test::LoopArea(loops[0]), 1256.636, 1e-3);  // a 8,000-gon of radius 20
}

// Outlines that run over themselves without crossing, whose offsets may
// lie on one another or inside the outline without crossing anything: an
// offset is given only where its loops close and keep the distance; else it
// is refused.
// - A triangle one of whose sides the chain runs along three times (out,
//   back and out again): the line of the next side touches the arc about
//   their corner where it starts, and the crossing found there lay a hair's
//   breadth from the touch; the level kept was one open piece of the loop.
// - Most of a disc with a slit from its edge into it, the chain running in
//   along the slit and back out: the offset of the slit's sides lies inside
//   the disc, crossing nothing, and was given as part of the outward loop
//   (0.37 from the arc, where 1.875 was asked).
TEST_F(HardChains, OutlinesRunningOverThemselvesGiveWholeOffsetsOrNone) {
    const Point3 p{-8, -8, 0}, q{-8, 7, 0};
    const struct {
        const char* name;
        ElementList chain;
    } cases[] = {
        {"side run three times",
         {Cut(0, 0, -6, -5), Cut(-6, -5, -5, 0), Cut(-5, 0, -6, -5), Cut(-6, -5, -5, 0), Cut(-5, 0, 0, 0)}},
        {"slit into a disc", {Cut(0, 0, p.x, p.y), Cut(p.x, p.y, q.x, q.y), ArcBetween(q, p, 300), Cut(p.x, p.y, 0, 0)}},
        // (Found by the fuzz target.) A line drawn out and back whose end
        // touches a whole circle (two arcs) from outside, and two arcs of
        // over 300 degrees over one another: the line's offset runs into
        // the circle without meeting the circle's offset, which it only
        // touches, and was kept whole, crossing the circle 0.625 deep.
        {"line touching a circle",
         {Cut(0, 0, 1, 1), Cut(1, 1, 1, 1), Cut(1, 1, -8, -8),
          test::Arc(-8, -8, -7, 0, -12.642857142857146, -3.3571428571428568, 284.25003269780365),
          test::Arc(-7, 0, -8, -8, -12.642857142857146, -3.3571428571428568, 75.749967302196367),
          test::Arc(-8, -8, 7, -2, 6.4999999999999893, -22.499999999999975, -313.60281897270357),
          test::Arc(7, -2, -7, -8, 6.5538461538461448, -20.292307692307674, 310.80845691811083), Cut(-7, -8, 0, -8),
          Cut(0, -8, 0, -8), test::Arc(0, -8, -4, -6, 0, -3, 53.13010235415598), Cut(-4, -6, 0, 0)}},
    };
    for (const auto& c : cases) {
        for (double d : {1.875, 1.125, 0.625, 0.4}) {
            for (bool outward : {true, false}) {
                std::string failure;
                const std::vector<ElementList> loops = test::GroupOffsetLoops(c.chain, d, outward, failure);
                if (!failure.empty()) continue;
                EXPECT_EQ(test::OffsetFault(c.chain, loops, d, outward), "") << c.name << " " << d << " " << outward;
            }
        }
    }
}

// A pocket's passes each offset the one before, and a fault in one is taken
// over by the next. An outline found by the fuzz target runs back and forth
// along itself: a spike out and back across its inside, and a spike along a
// sliver 2e-5 wide between a flat arc and its chord, beside lines of no
// length. Its pocket with a 0.25 tool at 15 % had, in its second pass, a
// small loop 0.016 nearer to the outline than the tool's radius. Every pass
// is now held to the tool's radius from the outline: the pocket keeps it,
// or is refused naming the place.
TEST_F(HardChains, PocketPassesKeepTheToolsRadiusFromTheOutline) {
    const ElementList outline = {test::Arc(0, 0, 5, -8, 9.4282032302755105, 0.33012701892219454, 300),
                                 Cut(5, -8, -3, -8),
                                 test::Arc(-3, -8, -8, -8, -5.5, -143247.44876816138, -0.002),
                                 Cut(-8, -8, 7, 3),
                                 Cut(7, 3, -8, -8),
                                 Cut(-8, -8, -8, -8),
                                 Cut(-8, -8, -8, -8),
                                 Cut(-8, -8, -3, -8),
                                 Cut(-3, -8, -8, -8),
                                 Cut(-8, -8, 0, 0)};
    Cgrp = {test::Chain(outline, true)};
    OffsetEngine en;
    bool firstPass = true;
    try {
        en.OffsetChosenChains(Decimal(0.25), csPocket, firstPass, Decimal(15), false, false);
        for (const GroupChain& c : Cgrp)
            for (const ChainElement& e : c.elements) {
                if (e.passkind == pkLater && e.isline) continue;  // a link between passes, or a side of one
                for (double t : {0.0, 0.5, 1.0}) EXPECT_GE(test::ChainDistance(test::PointAt(e, t), outline), 0.125 - 1e-7);
            }
    } catch (const MorvError& e) {
        EXPECT_NE(e.Description().find("crosses itself near X"), std::string::npos) << e.Description();
    }
    // A pocket whose pass splits into two loops goes on from the loop split
    // off as from an outline of its own: its passes are not held to the
    // tool's radius from that loop (a plain outline: a disc's arc about a
    // notch, whose passes part on either side of it).
    const ElementList notched = {Cut(0, 0, -8, -8), Cut(-8, -8, -8, -5),
                                 test::Arc(-8, -5, 4, -8, -1.6249999999999996, -4.9999999999999982, 208.07248693585299),
                                 Cut(4, -8, 0, 0)};
    Cgrp = {test::Chain(notched, true)};
    firstPass = true;
    EXPECT_NO_THROW(OffsetEngine().OffsetChosenChains(Decimal(0.25), csPocket, firstPass, Decimal(15), false, false));
    EXPECT_GT(Cgrp.size(), 1u);
    Cgrp.clear();
}

// Outlines found by the fuzz target whose pockets come, at a late pass, to
// a strip between two arcs about one centre exactly twice the step wide
// (their radii differ by a whole number of steps): the offsets of its two
// sides run along each other, there is no room inside it, and the passes
// end there. The pockets were refused ("The offset of a chain crosses
// itself near X ... where it cannot be trimmed").
TEST_F(HardChains, PocketEndsAtAStripExactlyTwiceTheStepWide) {
    const struct {
        ElementList outline;
        double dia, step;
    } cases[] = {
        {{Cut(0, 0, 0, -8), test::Arc(0, -8, -8, -8, -4, -8, 180),
          test::Arc(-8, -8, -4, -8, -6, -3.1715728752538102, -45), Cut(-4, -8, 0, 0)},
         0.25, 30},
        {{test::Arc(0, 0, 0, -4, -1.2246467991473532e-16, -2, 180), Cut(0, -4, -8, -1), Cut(-8, -1, 0, -2),
          Cut(0, -2, 0, 0)},
         1.25, 15},
    };
    for (const auto& c : cases) {
        Cgrp = {test::Chain(c.outline, true)};
        bool firstPass = true;
        ASSERT_NO_THROW(
            OffsetEngine().OffsetChosenChains(Decimal(c.dia), csPocket, firstPass, Decimal(c.step), false, false));
        ASSERT_EQ(Cgrp.size(), 1u);
        std::size_t passes = 0;
        for (const ChainElement& e : Cgrp[0].elements) {
            passes += e.passkind == pkLater && e.isline;
            if (e.passkind == pkLater && e.isline) continue;  // a link between passes, or a side of one
            for (double t : {0.0, 0.5, 1.0})
                EXPECT_GE(test::ChainDistance(test::PointAt(e, t), c.outline), c.dia / 2 - 1e-7) << c.dia;
        }
        EXPECT_GT(passes, 0u) << c.dia;
    }
    Cgrp.clear();
}

// Pockets `outline` with the tool and stepover: the pocket has later passes,
// and every element of it (but the lines of later passes, which may be
// links between them) keeps the tool's radius from the outline, less
// `allowed`.
void ExpectPocketKeepsTheRadius(const ElementList& outline, double dia, double step, double allowed) {
    OffsetOutcome out;
    ASSERT_NO_THROW(out = OffsetEngine().Offset({test::Chain(outline, true)}, {Decimal(dia), csPocket, Decimal(step)}))
        << dia;
    ASSERT_EQ(out.nothingLeft, nullptr) << dia;
    ASSERT_FALSE(out.chains.empty());
    std::size_t passes = 0;
    for (const GroupChain& chain : out.chains)
        for (const ChainElement& e : chain.elements) {
            passes += e.passkind == pkLater;
            if (e.passkind == pkLater && e.isline) continue;  // a link between passes, or a side of one
            for (double t : {0.0, 0.5, 1.0})
                EXPECT_GE(test::ChainDistance(test::PointAt(e, t), outline), dia / 2 - allowed) << dia;
        }
    EXPECT_GT(passes, 0u) << dia;
}

// Parts drawn to round sizes, pocketed with round tools and stepovers:
// - A quarter circle of radius 2 meeting its side at the outline's corner
//   (its centre on the axis, or a rounding off it), whose second pass (1.0
//   in) shrinks the arc to the radius at which it only touches the side's
//   offset, where the two arcs of the pass meet: nothing cut the line
//   there, no loop closed, and the pocket was refused ("The offset of a
//   chain crosses itself near X 1.1472 Y 0.5222 where it cannot be
//   trimmed", found by the fuzz target).
// - A rectangle with a notch cut into its top and filleted corners, where
//   the offsets of two lines of a pass are parallel but for the rounding of
//   their ends, and the quotient placing their crossing overflowed: the
//   pocket failed with "Overflow".
// - Two more, where a pass leaves a strip between the outline's wall and a
//   notch's exactly twice the step wide, which the next pass closes up to a
//   line run over both ways: refused ("... near X 10.7500 Y 1.5000 where it
//   cannot be trimmed"). In the second the pass is the first of a loop an
//   earlier pass split off, made as the pocket goes on from it.
// - A rectangle with a rounded notch and filleted corners, a pass of which
//   collapses to a line run out and back whose arc about a corner is a point
//   a rounding long, its last end 1.5e-9 from its start: the loop was taken
//   for one with an area, and the next pass inside it was refused.
// - Such a part whose edges are drawn as flat arcs (bulges of a thousandth
//   to a tenth of a degree), the strip under a notch exactly the tool wide
//   but where the notch's floor bulges into it: a later pass split off a
//   loop of one arc a hair long, lying on the outline's bottom edge. Not
//   closed exactly, it was taken for a loop with an area (the check of the
//   loops a pass splits off did not close it across its ends), and the
//   pocket went to that point, cutting the tool's radius into the edge.
// - Another such part, a pass of which collapses partly to a line run out
//   and back whose tip is an arc of a huge radius 3e-10 long, its ends apart
//   radially rather than along its circle: the winding about a point beside
//   the next pass's pieces counted that arc as if the point lay between it
//   and its chord (half its circle lies beyond the chord's line), and the
//   next pass, which leaves nothing, was refused rather than found empty.
TEST_F(HardChains, PocketsOfPartsDrawnToRoundSizes) {
    const struct {
        ElementList outline;
        double dia, step;
    } cases[] = {
        {{test::Arc(0, 0, 2, 2, 2, -2.2204460492503131e-16, 90), Cut(2, 2, 2, -5), Cut(2, -5, 0, -8),
          Cut(0, -8, -8, -8), Cut(-8, -8, 0, 0)},
         1.25,
         30},
        {{test::Arc(0, 0, 2, 2, 2, 0, 90), Cut(2, 2, 2, -5), Cut(2, -5, 0, -8), Cut(0, -8, -8, -8), Cut(-8, -8, 0, 0)},
         1.25,
         30},
        {{Cut(21, 0, 3, 0), test::Arc(3, 0, 0, 3, 3, 3, 90), Cut(0, 3, 0, 5.5), test::Arc(0, 5.5, 0.5, 6, 0.5, 5.5, 90),
          Cut(0.5, 6, 3, 6), Cut(3, 6, 3, 4), Cut(3, 4, 8, 4), test::Arc(8, 4, 9, 5, 8, 5, -90), Cut(9, 5, 9, 5.5),
          test::Arc(9, 5.5, 9.5, 6, 9.5, 5.5, 90), Cut(9.5, 6, 17, 6), test::Arc(17, 6, 21, 2, 17, 2, 90),
          Cut(21, 2, 21, 0)},
         2,
         50},
        {{Cut(12, 0, 1, 0), test::Arc(1, 0, 0, 1, 1, 1, 90), Cut(0, 1, 0, 6), Cut(0, 6, 3, 6), Cut(3, 6, 3, 4),
          Cut(3, 4, 8, 4), Cut(8, 4, 8, 6), test::Arc(8, 6, 12, 2, 8, 2, 90), Cut(12, 2, 12, 0)},
         1,
         25},
        {{Cut(18, 0, 1.5, 0),
          test::Arc(1.5, 0, 0, 1.5, 1.5, 1.5, 90),
          Cut(0, 1.5, 0, 15),
          Cut(0, 15, 2, 15),
          test::Arc(2, 15, 5, 12, 2, 12, 90),
          Cut(5, 12, 5, 10.5),
          test::Arc(5, 10.5, 5.5, 10, 5.5, 10.5, -90),
          Cut(5.5, 10, 7, 10),
          test::Arc(7, 10, 9, 12, 7, 12, -90),
          Cut(9, 12, 9, 15),
          Cut(9, 15, 11, 15),
          Cut(11, 15, 11, 8),
          Cut(11, 8, 13, 8),
          Cut(13, 8, 13, 15),
          Cut(13, 15, 15, 15),
          Cut(15, 15, 15, 9),
          Cut(15, 9, 16.5, 9),
          test::Arc(16.5, 9, 17, 9.5, 16.5, 9.5, -90),
          Cut(17, 9.5, 17, 15),
          Cut(17, 15, 20, 15),
          Cut(20, 15, 20, 2),
          test::Arc(20, 2, 18, 0, 18, 2, 90)},
         2,
         50},
        {{Cut(10, 0, 0, 0), Cut(0, 0, 0, 8), Cut(0, 8, 2, 8), test::Arc(2, 8, 6, 4, 6, 8, -90), Cut(6, 4, 8, 4),
          Cut(8, 4, 8, 5.5), test::Arc(8, 5.5, 10.5, 8, 10.5, 5.5, 90), Cut(10.5, 8, 14, 8), Cut(14, 8, 14, 4),
          test::Arc(14, 4, 10, 0, 10, 4, 90)},
         1,
         25},
        {{Cut(21, 0, 2, 0),
          test::Arc(2, 0, 0, 2, 2, 2, 90),
          Bulge(0, 2, 0, 15, 0.092640597387201026),
          Bulge(0, 15, 2, 15, 0.0010422506853584956),
          Cut(2, 15, 2, 8),
          test::Arc(2, 8, 6, 4, 6, 8, -90),
          Bulge(6, 4, 7.5, 4, -0.0074523509302819044),
          test::Arc(7.5, 4, 8, 4.5, 7.5, 4.5, -90),
          Bulge(8, 4.5, 8, 15, 0.054022987182275183),
          Cut(8, 15, 9.5, 15),
          test::Arc(9.5, 15, 12, 12.5, 9.5, 12.5, 90),
          Bulge(12, 12.5, 12, 6.5, -0.0021674264435898967),
          test::Arc(12, 6.5, 12.5, 6, 12.5, 6.5, -90),
          Bulge(12.5, 6, 13, 6, -0.011371497199331972),
          test::Arc(13, 6, 17, 10, 13, 10, -90),
          Bulge(17, 10, 17, 14, 0.0016458368174264131),
          test::Arc(17, 14, 18, 15, 18, 14, 90),
          Bulge(18, 15, 22, 15, -0.011189435269552279),
          test::Arc(22, 15, 24, 13, 22, 13, 90),
          Bulge(24, 13, 24, 3, 0.019934723971358398),
          test::Arc(24, 3, 21, 0, 21, 3, 90)},
         4,
         50},
        {{Cut(20, 0, 1, 0), test::Arc(1, 0, 0, 1, 1, 1, 90), Bulge(0, 1, 0, 16, 0.041668057875262419),
          Bulge(0, 16, 2, 16, 0.0014572084149717308), Bulge(2, 16, 2, 8, 0.0011102392006127268),
          test::Arc(2, 8, 3, 7, 3, 8, -90), Bulge(3, 7, 6, 7, -0.0076756121906623688), test::Arc(6, 7, 8, 9, 6, 9, -90),
          Cut(8, 9, 8, 13), test::Arc(8, 13, 11, 16, 11, 13, 90), Bulge(11, 16, 20, 16, 0.0020087266420089319),
          Cut(20, 16, 20, 0)},
         4,
         20},
    };
    for (const auto& c : cases) ExpectPocketKeepsTheRadius(c.outline, c.dia, c.step, 1e-7);
    Cgrp.clear();
}

// A part drawn to round sizes whose edges are flat arcs, its strip between
// a bulging bottom edge and a straight top exactly the tool wide at one
// point alone (a disc of the tool's radius fits nowhere): the offsets of the
// two edges overlap by 1e-8 there, and the first pass was that overlap, a
// sliver turning against the outline. The next pass, inside the sliver,
// went the other way and came up to the top edge, and the pocket was
// refused. Nothing is left.
TEST_F(HardChains, SliverTurningAgainstTheOutlineIsNoLoop) {
    const ElementList outline{Bulge(15, 0, 1.5, 0, -0.017287206776475422),
                              test::Arc(1.5, 0, 0, 1.5, 1.5, 1.5, 90),
                              Cut(0, 1.5, 0, 5.5),
                              test::Arc(0, 5.5, 0.5, 6, 0.5, 5.5, 90),
                              Bulge(0.5, 6, 5, 6, 0.03894630066715072),
                              Bulge(5, 6, 5, 4, -0.031392484507953448),
                              Bulge(5, 4, 9, 4, -0.0082252759412401993),
                              Cut(9, 4, 9, 6),
                              Cut(9, 6, 18, 6),
                              test::Arc(18, 6, 19, 5, 18, 5, 90),
                              Bulge(19, 5, 19, 4, 0.0043550007929432834),
                              test::Arc(19, 4, 15, 0, 15, 4, 90)};
    for (const CompSideCode side : {csPocket, csIn}) {
        Cgrp = {test::Chain(outline, true)};
        bool firstPass = true;
        const char* nothing = nullptr;
        ASSERT_NO_THROW(nothing = OffsetEngine().OffsetGroup(Decimal(6), side, firstPass, Decimal(50), false, false))
            << side;
        ASSERT_NE(nothing, nullptr) << side;
        EXPECT_NE(std::string(nothing).find("Nothing is left"), std::string::npos) << side;
    }
    Cgrp.clear();
}

// The same in a later pass of a pocket (a part like the one above, its
// edges flat arcs): a pass ended in a sliver 5e-8 across turning against
// the outline, inside a loop an earlier pass split off, and each pass
// inside that went outwards, a circle growing by the step, until the pocket
// failed with "The pocket passes do not come to an end".
TEST_F(HardChains, LaterPassTurningAgainstTheOutlineIsNoLoop) {
    const ElementList outline{Bulge(11, 0, 3, 0, -0.020048193953437078),
                              test::Arc(3, 0, 0, 3, 3, 3, 90),
                              Bulge(0, 3, 0, 12, 0.0019193534469441258),
                              test::Arc(0, 12, 2, 14, 2, 12, 90),
                              Cut(2, 14, 4, 14),
                              test::Arc(4, 14, 5, 13, 4, 13, 90),
                              Bulge(5, 13, 5, 6, -0.027824014857316531),
                              test::Arc(5, 6, 7, 4, 7, 6, -90),
                              Cut(7, 4, 7, 13),
                              test::Arc(7, 13, 8, 14, 8, 13, 90),
                              Bulge(8, 14, 12.5, 14, 0.0020154446977235156),
                              test::Arc(12.5, 14, 13, 13.5, 12.5, 13.5, 90),
                              Bulge(13, 13.5, 13, 2, -0.0065158976244756202),
                              test::Arc(13, 2, 11, 0, 11, 2, 90)};
    for (const auto& [dia, step] : {std::pair{1.0, 50.0}, {2.0, 20.0}, {4.0, 25.0}})
        ExpectPocketKeepsTheRadius(outline, dia, step, 2e-5);
    Cgrp.clear();
}

// A part drawn to round sizes whose edges are flat arcs, a quarter circle
// cut into its top: beside the cut, a loop that a pass splits off (between
// a fillet of radius 3 and the cut's corner) collapses to a point, and the
// pass after leaves a loop of three arcs 1e-7 long, its area about 1e-22.
// Whether such a loop had an area, and which way it turned, was told by
// cross products about the origin, whose rounding (products of about 7.5)
// swamped that: it was taken for a loop turning with the outline, and each
// pass inside it grew by the step, until the pocket was refused. The
// pocket ends there.
TEST_F(HardChains, PassCollapsingToAPointHairAcrossEndsThere) {
    const ElementList outline{Bulge(15, 0, 3, 0, 0.02526784316105396),
                              test::Arc(3, 0, 0, 3, 3, 3, 90),
                              test::Arc(0, 3, 3, 6, 3, 3, 90),
                              Bulge(3, 6, 5, 6, -0.023274150957128842),
                              Bulge(5, 6, 5, 3, 0.045778548812569597),
                              test::Arc(5, 3, 8, 6, 5, 6, -90),
                              Cut(8, 6, 19, 6),
                              Bulge(19, 6, 19, 4, -0.011378237974693886),
                              test::Arc(19, 4, 15, 0, 15, 4, 90)};
    for (const auto& [dia, step] : {std::pair{2.0, 25.0}, {1.0, 20.0}, {1.0, 50.0}})
        ExpectPocketKeepsTheRadius(outline, dia, step, 1e-7);
    Cgrp.clear();
}

// A part with flat-arc edges placed on a drawing's sheet, 1000 from the
// origin: the roots the engine takes carry 15 digits, which there leave a
// thousand times less below the point. A pass met a fillet of radius 0.25
// so nearly tangent that the meeting went unfound, and the pocket was
// refused (near X 1002.0000 Y 1002.2500); at the origin the same part is
// pocketed. Far from the origin, a row is offset moved near it, and what
// the engine names is named where it lies on the sheet.
TEST_F(HardChains, PartsFarFromTheOriginAreOffsetAsNearIt) {
    const ElementList part{Cut(1005.5, 1000, 1000, 1000),
                           Bulge(1000, 1000, 1000, 1010, -0.0047937536840334345),
                           test::Arc(1000, 1010, 1004, 1014, 1004, 1010, 90),
                           Cut(1004, 1014, 1008, 1014),
                           Bulge(1008, 1014, 1008, 1002.5, -0.0015744518789561198),
                           test::Arc(1008, 1002.5, 1005.5, 1000, 1005.5, 1002.5, 90)};
    for (const auto& [dia, step] : {std::pair{2.5, 20.0}, {1.0, 25.0}, {1.0, 20.0}})
        ExpectPocketKeepsTheRadius(part, dia, step, 1e-7);
    // A square of 200 with a flat-arc side (radius 1.1e6) and a corner 1e-14
    // off the axis (15 digits): moved by (100, 100), that corner holds 28, and
    // the bound on the passes took the whole circles of its arcs for its
    // extent ("The pocket needs too many passes").
    ExpectPocketKeepsTheRadius({Cut(0, 1.23456789012345e-14, 200, 0), Bulge(200, 0, 200, 200, 0.01),
                                Cut(200, 200, 0, 200), Cut(0, 200, 0, 1.23456789012345e-14)},
                               2, 50, 1e-7);
    // A bow tie there: its crossing named on the sheet.
    Cgrp = {test::Chain({Cut(1000, 1000, 1010, 1010), Cut(1010, 1010, 1010, 1000), Cut(1010, 1000, 1000, 1010),
                         Cut(1000, 1010, 1000, 1000)},
                        true)};
    bool firstPass = true;
    try {
        OffsetEngine().OffsetChosenChains(Decimal(1), csOut, firstPass, Decimal(50), false, false);
        ADD_FAILURE() << "a chain that crosses itself was offset";
    } catch (const MorvError& e) {
        EXPECT_NE(e.Description().find("near X 1005.0000 Y 1005.0000"), std::string::npos) << e.Description();
    }
    Cgrp.clear();
}

// A part whose edges are mostly flat arcs, pocketed with a 1 tool: beside a
// notch half the tool wide, where the offsets of its walls, its bottom and a
// fillet cross nearly at one point, every pass kept a few pieces of a
// micrometre or less, the next pass kept their offsets and added its own.
// At 25 % the pocket ended with 3,986 of its 4,300 moves shorter than 1e-4
// (and took two seconds); at 20 %, 585 of 969. A run of three or more such
// pieces along a line is now that line: some remain (pairs, and the joins
// at the part's own corners, which are that short).
TEST_F(HardChains, SliversOfPassesDoNotPileUp) {
    const ElementList part{Bulge(20.5, 0, 1.5, 0, -0.084480214476080215),
                           test::Arc(1.5, 0, 0, 1.5, 1.5, 1.5, 90),
                           Bulge(0, 1.5, 0, 12, 0.081986256381494343),
                           test::Arc(0, 12, 2, 14, 2, 12, 90),
                           test::Arc(2, 14, 3, 13, 2, 13, 90),
                           test::Arc(3, 13, 5, 11, 5, 13, -90),
                           Bulge(5, 11, 5.5, 11, -0.022537074755546109),
                           test::Arc(5.5, 11, 6, 11.5, 5.5, 11.5, -90),
                           Cut(6, 11.5, 6, 14),
                           Bulge(6, 14, 9.5, 14, -0.057316066380847443),
                           test::Arc(9.5, 14, 11, 12.5, 9.5, 12.5, 90),
                           Cut(11, 12.5, 11, 5),
                           Bulge(11, 5, 14, 5, -0.0027675216692900563),
                           Cut(14, 5, 14, 14),
                           test::Arc(14, 14, 17, 11, 14, 11, 90),
                           Bulge(17, 11, 17, 7.5, 0.010883342066674122),
                           test::Arc(17, 7.5, 17.5, 7, 17.5, 7.5, -90),
                           Cut(17.5, 7, 21, 7),
                           Bulge(21, 7, 21, 14, 0.062650850951539452),
                           Bulge(21, 14, 23, 14, 0.016955939464390255),
                           Bulge(23, 14, 23, 2.5, 0.0046325510471328041),
                           test::Arc(23, 2.5, 20.5, 0, 20.5, 2.5, 90)};
    for (const double step : {25.0, 20.0}) {
        ExpectPocketKeepsTheRadius(part, 1, step, 1e-4);
        std::size_t moves = 0, slivers = 0;
        for (const GroupChain& chain : Cgrp)
            for (const ChainElement& e : chain.elements) {
                if (e.skip || !e.cut) continue;
                ++moves;
                slivers += test::ElementLength(e) < 1e-4;
            }
        EXPECT_LT(slivers, 150u) << step;
        EXPECT_LT(moves, 600u) << step;
    }
    Cgrp.clear();
}

// An outline whose left side, a flat arc, meets the short line below it
// 1.7e-5 radians off tangent (found by the offset fuzz target), pocketed with
// a 1.25 tool at 60 %: the second pass folds there, the sides of the fold
// a hair past each other, and the gap between them was bridged by a line
// 1.3e-5 long running back down the side. The third pass went round both
// ends of that step, a bubble of the step's radius, which grew pass by pass
// until it left the outline, and the pocket was refused ("... near X
// -8.1250 Y -6.0000 ..."). The step is dropped: the side ends where it
// ended.
TEST_F(HardChains, StepBackAlongAPassIsDropped) {
    const ElementList outline{Cut(0, 0, 2, -2),    test::Arc(2, -2, -8, -8, -3, -5, 180),
                              Cut(-8, -8, -8, -6), test::Arc(-8, -6, -8, 7, -372430.56679721957, 0.5, -0.002),
                              Cut(-8, 7, 7, 3),    Cut(7, 3, 0, 0)};
    for (const double dia : {1.2, 1.25, 1.3}) ExpectPocketKeepsTheRadius(outline, dia, 60, 1e-7);
    Cgrp.clear();
}

// A part whose edges are mostly flat arcs (`pocket_check --bulged-parts`,
// seed 22271), pocketed with a 2 tool at 25 %: a later pass could be
// trimmed neither at the step nor a hair short of it (where the pass
// before met a fillet nearly tangent), and the pocket was refused ("...
// near X 19.0000 Y 1.5000 ..."). It is made a little shorter still.
TEST_F(HardChains, PassMadeALittleShorterWhereAHairShortFails) {
    const ElementList part{Bulge(20, 0, 1.5, 0, -0.0015581241850538949),
                           test::Arc(1.5, 0, 0, 1.5, 1.5, 1.5, 90),
                           Cut(0, 1.5, 0, 4.5),
                           test::Arc(0, 4.5, 1.5, 6, 1.5, 4.5, 90),
                           Bulge(1.5, 6, 3, 6, -0.0022734267526210456),
                           Cut(3, 6, 3, 4),
                           Bulge(3, 4, 6, 4, -0.0010392674351242625),
                           test::Arc(6, 4, 8, 6, 8, 4, 90),
                           Bulge(8, 6, 18.5, 6, -0.0010479952778044397),
                           test::Arc(18.5, 6, 20, 4.5, 18.5, 4.5, 90),
                           Cut(20, 4.5, 20, 0)};
    ExpectPocketKeepsTheRadius(part, 2, 25, 1e-7);
    Cgrp.clear();
}

// A part drawn to round sizes, its edges mostly flat arcs, pocketed with a
// 2.5 tool at 25 %: a pass splits off a loop (the pocket's left part), which
// keeps a backward step 1e-5 long in its bottom side, and the passes inside
// that loop went round the step as round the tip of a slit, 0.625 into the
// part's bottom edge. The loops a pass splits off, and the passes inside
// them, were held to the pass before them alone, never to the outline. Now
// they are: the pocket is refused naming the point, or keeps the radius.
TEST_F(HardChains, PassesInsideALoopSplitOffKeepTheRadiusFromTheOutline) {
    const ElementList outline{ArcBetween({23.5, 0, 0}, {4, 0, 0}, -0.0016858863397952281),
                              test::Arc(4, 0, 0, 4, 4, 4, 90),
                              ArcBetween({0, 4, 0}, {0, 7.5, 0}, -0.002258932066089367),
                              test::Arc(0, 7.5, 1.5, 9, 1.5, 7.5, 90),
                              Cut(1.5, 9, 4, 9),
                              test::Arc(4, 9, 5, 8, 4, 8, 90),
                              Cut(5, 8, 5, 7),
                              Cut(5, 7, 11, 7),
                              Cut(11, 7, 11, 7.5),
                              test::Arc(11, 7.5, 12.5, 9, 12.5, 7.5, 90),
                              ArcBetween({12.5, 9, 0}, {15.5, 9, 0}, 0.0023574548447638857),
                              test::Arc(15.5, 9, 16, 8.5, 15.5, 8.5, 90),
                              Cut(16, 8.5, 16, 4),
                              test::Arc(16, 4, 17, 3, 17, 4, -90),
                              Cut(17, 3, 18, 3),
                              Cut(18, 3, 18, 5),
                              test::Arc(18, 5, 22, 9, 22, 5, 90),
                              ArcBetween({22, 9, 0}, {24, 9, 0}, -0.065655256751006696),
                              Cut(24, 9, 24, 0.5),
                              test::Arc(24, 0.5, 23.5, 0, 23.5, 0.5, 90)};
    Cgrp = {test::Chain(outline, true)};
    bool firstPass = true;
    try {
        OffsetEngine().OffsetChosenChains(Decimal(2.5), csPocket, firstPass, Decimal(25), false, false);
    } catch (const MorvError& e) {
        EXPECT_NE(e.Description().find("near X"), std::string::npos) << e.Description();
        Cgrp.clear();
        return;
    }
    for (const GroupChain& chain : Cgrp)
        for (const ChainElement& e : chain.elements) {
            if (e.passkind == pkLater && e.isline) continue;  // a link between passes, or a side of one
            for (double t : {0.0, 0.5, 1.0}) EXPECT_GE(test::ChainDistance(test::PointAt(e, t), outline), 1.25 - 1e-4);
        }
    Cgrp.clear();
}

// Parts drawn to round sizes, their edges mostly flat arcs, with slots or
// strips exactly the tool wide: the first a slot of 2 at the top, offset
// out with a 2 tool; the second a notch 1 deep beside the top edge, offset
// in with a 1 tool. The bulges of the edges make the offsets from either
// side overlap by a hair at some places and leave a sliver a hair wide
// between them at others, and the offsets were refused. A hair farther
// from the outline (a ten-thousandth of the radius), they overlap all along.
TEST_F(HardChains, StripsTheToolWideBetweenFlatArcs) {
    const ElementList slot{Cut(14.5, 0, 0.5, 0),
                           test::Arc(0.5, 0, 0, 0.5, 0.5, 0.5, 90),
                           ArcBetween({0, 0.5, 0}, {0, 7, 0}, 0.0055475727178493708),
                           test::Arc(0, 7, 3, 10, 3, 7, 90),
                           ArcBetween({3, 10, 0}, {5, 10, 0}, -0.090502255190805833),
                           ArcBetween({5, 10, 0}, {5, 8, 0}, -0.053166853976982634),
                           Cut(5, 8, 7, 8),
                           ArcBetween({7, 8, 0}, {7, 10, 0}, 0.037272233727293103),
                           ArcBetween({7, 10, 0}, {10.5, 10, 0}, -0.013586459017472297),
                           test::Arc(10.5, 10, 11, 9.5, 10.5, 9.5, 90),
                           Cut(11, 9.5, 11, 3),
                           ArcBetween({11, 3, 0}, {13, 3, 0}, 0.0020508095910815823),
                           Cut(13, 3, 13, 7.5),
                           test::Arc(13, 7.5, 15.5, 10, 15.5, 7.5, 90),
                           ArcBetween({15.5, 10, 0}, {16, 10, 0}, -0.029128981728492861),
                           test::Arc(16, 10, 17, 9, 16, 9, 90),
                           ArcBetween({17, 9, 0}, {17, 2.5, 0}, 0.01985799560874292),
                           test::Arc(17, 2.5, 14.5, 0, 14.5, 2.5, 90)};
    const ElementList notch{Cut(6.5, 0, 0.5, 0),
                            test::Arc(0.5, 0, 0, 0.5, 0.5, 0.5, 90),
                            ArcBetween({0, 0.5, 0}, {0, 12.5, 0}, -0.0019541395252681421),
                            test::Arc(0, 12.5, 0.5, 13, 0.5, 12.5, 90),
                            ArcBetween({0.5, 13, 0}, {3, 13, 0}, 0.0056339149465087701),
                            ArcBetween({3, 13, 0}, {3, 12, 0}, -0.049855788054636481),
                            Cut(3, 12, 6, 12),
                            Cut(6, 12, 6, 12.5),
                            test::Arc(6, 12.5, 6.5, 13, 6.5, 12.5, 90),
                            ArcBetween({6.5, 13, 0}, {8.5, 13, 0}, 0.0039572584412509984),
                            test::Arc(8.5, 13, 9, 12.5, 8.5, 12.5, 90),
                            ArcBetween({9, 12.5, 0}, {9, 2.5, 0}, -0.022919801768726444),
                            test::Arc(9, 2.5, 6.5, 0, 6.5, 2.5, 90)};
    const struct {
        const ElementList& outline;
        double dia;
        int16_t side;
    } cases[] = {{slot, 2, csOut}, {notch, 1, csIn}, {notch, 1, csPocket}};
    for (const auto& c : cases) {
        Cgrp = {test::Chain(c.outline, true)};
        bool firstPass = true;
        ASSERT_NO_THROW(OffsetEngine().OffsetChosenChains(Decimal(c.dia), c.side, firstPass, Decimal(40), false, false))
            << c.dia << " side " << c.side;
        for (const GroupChain& chain : Cgrp)
            for (const ChainElement& e : chain.elements) {
                if (e.passkind == pkLater && e.isline) continue;  // a link between passes, or a side of one
                for (double t : {0.0, 0.5, 1.0})
                    EXPECT_GE(test::ChainDistance(test::PointAt(e, t), c.outline), c.dia / 2 - 2e-5)
                        << c.dia << " side " << c.side;
            }
    }
    Cgrp.clear();
}

// Parts whose fillets have the tool's radius, their edges drawn as flat arcs
// (bulges of about a thousandth of a degree) that meet the fillets not quite
// tangent: each fillet collapses to its centre, and the offsets either side
// meet there at an angle, neighbours once the fillet is gone. The exact
// test puts their meeting 2e-11 off their joint, and the fold trimming took
// it for a crossing away from the joint and gave up; the search that
// followed could not trim the pieces either, and the offsets were refused.
// (Where the edges meet the fillet at an angle, the offsets beside it run
// past its centre by its radius times that angle: 1e-5 here.) In the first
// part, a rectangle with one such fillet, the fold trimming made the offset
// but held it to the outline at the middle of its first piece alone, which
// was such a piece run past the centre: it was found too near, the offset
// was taken for one that cuts in everywhere, and the search left the loop
// out (refused: a stretch of the offset was missing).
TEST_F(HardChains, FilletsOfTheToolsRadiusBesideFlatArcs) {
    const struct {
        ElementList outline;
        double dia;
    } cases[] = {
        {{Cut(14, 0, 0, 0), Cut(0, 0, 0, 11), test::Arc(0, 11, 1, 12, 1, 11, 90),
          Bulge(1, 12, 3, 12, -0.001030975051279877), Bulge(3, 12, 3, 7, 0.0013219269299674158), Cut(3, 7, 5.5, 7),
          test::Arc(5.5, 7, 8, 9.5, 5.5, 9.5, -90), Bulge(8, 9.5, 8, 11, 0.0018321149131812397),
          test::Arc(8, 11, 9, 12, 9, 11, 90), Cut(9, 12, 17, 12), test::Arc(17, 12, 18, 11, 17, 11, 90),
          Bulge(18, 11, 18, 4, 0.0024683713519456961), test::Arc(18, 4, 14, 0, 14, 4, 90)},
         2},
        {{Cut(8, 0, 0.5, 0), test::Arc(0.5, 0, 0, 0.5, 0.5, 0.5, 90), Bulge(0, 0.5, 0, 7, -0.0010199489184834513),
          Cut(0, 7, 11, 7), Cut(11, 7, 11, 3), test::Arc(11, 3, 8, 0, 8, 3, 90)},
         1},
        {{Bulge(17.5, 0, 4, 0, 0.015402409451496223), test::Arc(4, 0, 0, 4, 4, 4, 90),
          Bulge(0, 4, 0, 13, -0.0012324500225480881), Cut(0, 13, 2, 13), Bulge(2, 13, 2, 11, 0.0012922594377844142),
          Cut(2, 11, 4, 11), test::Arc(4, 11, 5, 12, 4, 12, -90), Cut(5, 12, 5, 13), test::Arc(5, 13, 7, 11, 5, 11, 90),
          Bulge(7, 11, 7, 9, 0.010833375337131614), test::Arc(7, 9, 8, 8, 8, 9, -90),
          Bulge(8, 8, 9, 8, -0.0016097652047508454), test::Arc(9, 8, 12, 11, 9, 11, -90), Cut(12, 11, 12, 13),
          Cut(12, 13, 17.5, 13), test::Arc(17.5, 13, 18, 12.5, 17.5, 12.5, 90),
          Bulge(18, 12.5, 18, 0.5, -0.0015912254816201525), test::Arc(18, 0.5, 17.5, 0, 17.5, 0.5, 90)},
         1},
    };
    for (const auto& c : cases) {
        for (const CompSideCode side : {csIn, csPocket}) {
            Cgrp = {test::Chain(c.outline, true)};
            bool firstPass = true;
            ASSERT_NO_THROW(
                OffsetEngine().OffsetChosenChains(Decimal(c.dia), side, firstPass, Decimal(40), false, false))
                << c.dia << " side " << side;
            ASSERT_FALSE(Cgrp.empty());
            for (const GroupChain& chain : Cgrp)
                for (const ChainElement& e : chain.elements) {
                    if (e.passkind == pkLater && e.isline) continue;  // a link between passes, or a side of one
                    for (double t : {0.0, 0.5, 1.0})
                        EXPECT_GE(test::ChainDistance(test::PointAt(e, t), c.outline), c.dia / 2 - 2e-5) << c.dia;
                }
        }
    }
    Cgrp.clear();
}

// An arc whose radius is the distance collapses inwards to its centre, and
// the elements either side of it then meet there at an angle: a line and
// the join about a corner that crosses it again further on. That crossing
// was never looked for (neighbours were taken to meet at their joint
// alone), and the join was kept whole, cutting 0.91 into the outline's
// side. (The outline starts at two places: the collapse between two
// elements of the list, and between the last and the first.)
TEST_F(HardChains, ArcCollapsingToItsCentreIsCutWhereItsNeighboursCross) {
    const double sweep = 180 + std::atan2(3, 0.875) * 180 / kPi;  // about (-4.875, 3), radius 3.125
    const ElementList outline = {test::Arc(0, 0, 1, -8, -3.5, -4.5, 90), Cut(1, -8, -8, -8), Cut(-8, -8, -8, 3),
                                 test::Arc(-8, 3, -4, 0, -4.875, 3, sweep), Cut(-4, 0, 0, 0)};
    for (std::size_t start : {0, 4}) {
        ElementList chain(outline.begin() + static_cast<std::ptrdiff_t>(start), outline.end());
        chain.insert(chain.end(), outline.begin(), outline.begin() + static_cast<std::ptrdiff_t>(start));
        std::string failure;
        const std::vector<ElementList> loops = test::GroupOffsetLoops(chain, 3.125, false, failure);
        EXPECT_EQ(failure, "") << start;
        EXPECT_EQ(loops.size(), 1u) << start;
        EXPECT_EQ(test::OffsetFault(chain, loops, 3.125, false), "") << start;
    }
}

// A pocket of a half disc (radius 2.5): its tenth pass leaves a segment of
// a circle exactly twice the step wide, whose offset closes up to the one
// point where the offsets of its arc and its chord touch. The pieces kept
// by their distance were tried at their middles, which lay at that point,
// and the pocket was refused as crossing itself.
TEST_F(HardChains, PocketPassClosingUpAtAPointEndsThePocket) {
    const ElementList halfDisc = {test::Arc(0, 0, -4, -3, -2, -1.5, 180), Cut(-4, -3, 0, 0)};
    Cgrp = {test::Chain(halfDisc, true)};
    OffsetEngine en;
    bool firstPass = true;
    EXPECT_NO_THROW(en.OffsetChosenChains(Decimal(0.25), csPocket, firstPass, Decimal(45), false, false));
    ASSERT_EQ(Cgrp.size(), 1u);
    for (const ChainElement& e : Cgrp[0].elements)
        for (double t : {0.0, 0.5}) EXPECT_GE(test::ChainDistance(test::PointAt(e, t), halfDisc), 0.125 - 1e-9);
    Cgrp.clear();
}

// Pocket passes whose offsets meet just at an element's end, where the
// rounding of the meeting (the roots carry 15 digits) told the search they
// did not meet, and the pocket was refused as crossing itself:
// - a quarter disc (radius 8) whose straight side is drawn as two lines
//   meeting at (-8, -7), a 0.75 tool at 15 %: the sixth pass turns the
//   corner just where the side's two lines meet, and the meeting of the
//   arc's offset with the side's lay a hair past the end of the one line
//   and before the start of the other;
// - a disc of radius 50 with a bay (a spike into it and an arc of radius 7
//   about the spike's tip, tangent to the disc's circle), a 0.25 tool at
//   75 %: at the nineteenth pass, 3.5 from the outline, the rounding about
//   the tip and the offset of that arc run along the same circle, which
//   touches the offset of the disc's circle just where that starts, and
//   the offset of the spike's flat side touches the circle just where it
//   starts; the circles were told apart by their rounding alone.
TEST_F(HardChains, PocketPassesMeetingAtAnElementsEndAreCut) {
    struct Case {
        ElementList source;
        double tool, stepover;
    };
    const std::vector<Case> cases = {
        {{test::Arc(0, 0, -8, -8, -8, 8.8817841970012523e-16, 90), Cut(-8, -8, -8, -7), Cut(-8, -7, -8, 3),
          Cut(-8, 3, 0, 0)},
         0.75,
         15},
        {{test::Arc(0, 0, -1, 6, -7.7426406871192848, 1.7928932188134525, -45),
          test::Arc(-1, 6, -1, -1, -33423.537927124969, 2.5, 0.012),
          test::Arc(-1, -1, -8, 6, -0.99999999999999911, 6.0000000000000009, 90),
          test::Arc(-8, 6, -6, -8, 42.000000000000071, 6.0000000000000107, 343.7397952916881), Cut(-6, -8, 0, 0)},
         0.25,
         75}};
    for (const auto& [source, tool, stepover] : cases) {
        Cgrp = {test::Chain(source, true)};
        OffsetEngine en;
        bool firstPass = true;
        ASSERT_NO_THROW(en.OffsetChosenChains(Decimal(tool), csPocket, firstPass, Decimal(stepover), false, false))
            << tool;
        ASSERT_FALSE(Cgrp.empty()) << tool;
        for (const GroupChain& c : Cgrp)
            for (const ChainElement& e : c.elements)
                for (double t : {0.0, 0.5})
                    EXPECT_GE(test::ChainDistance(test::PointAt(e, t), source), tool / 2 - 1e-9) << tool;
        Cgrp.clear();
    }
}

// A pocket's passes are bounded by the size of its outline: of its arcs'
// spans, not of their circles. A triangle of side 8 with a flat side (an
// arc of radius 230,000 turning 0.002 degrees) was refused as needing too
// many passes.
TEST_F(HardChains, PocketOfFlatArcsIsNotRefused) {
    const ElementList source = {ArcBetween({0, 0, 0}, {-8, 1, 0}, -0.002), Cut(-8, 1, 0, -8),
                                ArcBetween({0, -8, 0}, {5, -8, 0}, -0.31), Cut(5, -8, 0, 0)};
    Cgrp = {test::Chain(source, true)};
    OffsetEngine en;
    bool firstPass = true;
    EXPECT_NO_THROW(en.OffsetChosenChains(Decimal(0.75), csPocket, firstPass, Decimal(45), false, false));
    EXPECT_FALSE(Cgrp.empty());
    Cgrp.clear();
}

// Pockets of outlines with flat arcs (radii up to 1,090,000, turning
// 0.004 to 0.2 degrees) and small tools: a thousand passes and more, each the
// offset of the pass before it. Late passes were refused as crossing
// themselves where they could not be trimmed: the ends of their flat arcs
// had drifted off their circles (by 9e-9, by 5e-8 on the circle of radius
// 1,090,000, by 8.6e-7 where two arcs' circles crossed the same way off
// the larger one at every pass, by 3.6e-7 over 4,500 passes of a 0.01
// step), nearer than the check's rounding allowed; and where a line's
// offset met an arc's nearly tangent at the 201st pass of a 0.005 step,
// their meeting lay 9.5e-9 inside the pass before. And a pocket whose arc passes within a degree of a quarter point
// of its circle (275,000 away) was refused as needing too many passes.
TEST_F(HardChains, PocketsOfThousandsOfPassesAreNotRefused) {
    struct Case {
        ElementList source;
        double tool = 0.1, stepover = 40;
    };
    const std::vector<Case> cases = {
        {{Cut(72.337185131986715, 0, 43.78857324700958, 75.844033654771863),
          test::Arc(43.78857324700958, 75.844033654771863, -46.891231682614617, 81.217995703772019, -33759.930866472794,
                    -569557.65980063321, -0.0091208567544293732),
          test::Arc(-46.891231682614617, 81.217995703772019, -86.006688986231097, 1.0532781637224983e-14,
                    648949.84522083867, -312532.5950613569, -0.0071700023712594251),
          test::Arc(-86.006688986231097, 1.0532781637224983e-14, -35.548693894033647, -61.572143967179727,
                    18264.572479495469, 14986.726221899615, -0.19251040952148496),
          Cut(-35.548693894033647, -61.572143967179727, 32.452438169806946, -56.209271739593163),
          Cut(32.452438169806946, -56.209271739593163, 72.337185131986715, 0)}},
        {{test::Arc(81.375853053948191, 0, 46.655234067382615, 80.809235843725034, 30648.779828437182,
                    13181.500885466585, 0.15138339543564172),
          test::Arc(46.655234067382615, 80.809235843725034, -45.841218506170769, 79.39931953355449, 4204.9138218562402,
                    -275753.26421230851, -0.019213253029344471),
          Cut(-45.841218506170769, 79.39931953355449, -77.838615310053285, 9.5324811089518922e-15),
          Cut(-77.838615310053285, 9.5324811089518922e-15, -32.973317110617501, -57.111460529669657),
          test::Arc(-32.973317110617501, -57.111460529669657, 33.855628211944001, -58.639668185249256,
                    1270.7397958410868, 55492.636871137358, -0.068928546049583261),
          test::Arc(33.855628211944001, -58.639668185249256, 81.375853053948191, 0, 27172.14574543275,
                    -22002.305053635075, 0.12391157762829444)}},
        {{test::Arc(73.933692598199002, 0, 44.182877167039621, -76.526988077887466, -1015379.0573201773,
                    394725.89380407968, 0.0043180114733264441),
          test::Arc(44.182877167039621, -76.526988077887466, -46.445098470801248, -80.44527031396737,
                    -2678.3068230396702, 61843.295055009738, 0.083857400152911613),
          Cut(-46.445098470801248, -80.44527031396737, -84.677106497446232, -1.0369954743315707e-14),
          test::Arc(-84.677106497446232, -1.0369954743315707e-14, -34.360191510898176, 59.5135974546724,
                    17013.444132041157, -14404.907774803871, 0.19972365363432945),
          Cut(-34.360191510898176, 59.5135974546724, 31.895260076872972, 55.244210973767188),
          Cut(31.895260076872972, 55.244210973767188, 73.933692598199002, 0)}},
        {{test::Arc(90.581375002361739, 0, 78.401389504249039, -45.265063335118874, -44111.506102408734,
                    11869.687257050466, 0.058681713489729143),
          test::Arc(78.401389504249039, -45.265063335118874, 34.680334141518479, -60.068100756575575,
                    -65610.665926768357, 193896.69001137605, 0.012915907438587306),
          Cut(34.680334141518479, -60.068100756575575, 4.249889674964869e-15, -69.40596550652495),
          Cut(4.249889674964869e-15, -69.40596550652495, -45.305914382021946, -78.472145593027562),
          test::Arc(-45.305914382021946, -78.472145593027562, -78.425967090950166, -45.279253211416801,
                    -45787.190626709795, -45686.859094079249, -0.041592106187206927),
          test::Arc(-78.425967090950166, -45.279253211416801, -69.347685527052818, -8.492642110898247e-15,
                    -25252.316217118747, 5025.5194116896819, -0.1030369833273672),
          Cut(-69.347685527052818, -8.492642110898247e-15, -60.100154479751808, 34.698840367222772),
          Cut(-60.100154479751808, 34.698840367222772, -45.316161681491884, 78.489894436349729),
          Cut(-45.316161681491884, 78.489894436349729, -1.6634186134220008e-14, 90.552291734516857),
          test::Arc(-1.6634186134220008e-14, 90.552291734516857, 34.67039766129502, 60.050890267980137,
                    11887.877635646038, 13568.334925590445, -0.14722163043912012),
          Cut(34.67039766129502, 60.050890267980137, 60.092714533262239, 34.694544912114331),
          Cut(60.092714533262239, 34.694544912114331, 90.581375002361739, 0)},
         0.4,
         10},
        {{Cut(93.606104060102695, 0, 55.53640363041788, -32.063957585845465),
          test::Arc(55.53640363041788, -32.063957585845465, 45.284844699654549, -78.435651832667844,
                    -36218.616682492844, 7962.8758392798291, 0.073255397361956132),
          Cut(45.284844699654549, -78.435651832667844, 4.5932191993792874e-15, -75.012962146755541),
          Cut(4.5932191993792874e-15, -75.012962146755541, -38.006635445059906, -65.829423615591949),
          test::Arc(-38.006635445059906, -65.829423615591949, -77.965327741328068, -45.013302958913144,
                    37339.962723250639, 71733.801492173516, 0.031891477205962186),
          Cut(-77.965327741328068, -45.013302958913144, -65.026569389068271, -7.963458006185571e-15),
          Cut(-65.026569389068271, -7.963458006185571e-15, -80.918149384978221, 46.71811532974349),
          Cut(-80.918149384978221, 46.71811532974349, -34.305194613793489, 59.418340034628443),
          Cut(-34.305194613793489, 59.418340034628443, -1.5259864562001964e-14, 83.07083355313263),
          test::Arc(-1.5259864562001964e-14, 83.07083355313263, 41.672243626405255, 72.178443226322202,
                    18209.156566662212, 69662.729284086206, -0.034312567659873713),
          test::Arc(41.672243626405255, 72.178443226322202, 60.195197010274022, 34.753713197804302,
                    60621.944208264977, 30032.413229657781, -0.035401077092168678),
          Cut(60.195197010274022, 34.753713197804302, 93.606104060102695, 0)},
         0.1,
         10},
        {{Cut(76.68466013637105, 0, 63.459939803827609, -36.638613328497307),
          Cut(63.459939803827609, -36.638613328497307, 45.708791707971116, -79.16994959078896),
          Cut(45.708791707971116, -79.16994959078896, 3.9198650177533972e-15, -64.016253837148142),
          test::Arc(3.9198650177533972e-15, -64.016253837148142, -46.856973479485227, -81.158658755375896,
                    10.924356026394122, -166.48736416311044, -28.019083308798628),
          Cut(-46.856973479485227, -81.158658755375896, -61.299964605630315, -35.391551066375186),
          test::Arc(-61.299964605630315, -35.391551066375186, -81.406249802260774, -9.9693903250928513e-15,
                    -153.20487524535852, -64.196562938706904, -24.398390854754393),
          Cut(-81.406249802260774, -9.9693903250928513e-15, -74.30813087898774, 42.901819365961487),
          Cut(-74.30813087898774, 42.901819365961487, -33.093424384413034, 57.3194924302421),
          test::Arc(-33.093424384413034, 57.3194924302421, -1.7338833792744023e-14, 94.388214924858303,
                    974.4294145323521, -808.84870172561307, 2.142971657790425),
          Cut(-1.7338833792744023e-14, 94.388214924858303, 32.272913060410296, 55.898325128883805),
          test::Arc(32.272913060410296, 55.898325128883805, 76.799611091852839, 44.34027613753986, 26.989346302929171,
                    -56.003558099223866, 23.696338258279781),
          test::Arc(76.799611091852839, 44.34027613753986, 76.68466013637105, 0, -14.695687302462829,
                    22.407188128603366, 27.258005970001818)},
         0.1,
         5},
        // (Where the check of a later pass allowed 1e-7 at once, a sliver
        // 5.5e-6 long past a crossing at pass 11,534 was kept and ended
        // nowhere.)
        {{Cut(85.751150478386876, 0, 60.180822454641266, 34.745414044240199),
          test::Arc(60.180822454641266, 34.745414044240199, 44.136199256276399, 76.446139564854406, 608.24897519241699,
                    269.55517087023674, 4.2945474236292345),
          Cut(44.136199256276399, 76.446139564854406, 4.3621191697094745e-15, 71.238812247687278),
          Cut(4.3621191697094745e-15, 71.238812247687278, -43.96117336214725, 76.142985823582606),
          Cut(-43.96117336214725, 76.142985823582606, -60.417860492986051, 34.882268019486744),
          test::Arc(-60.417860492986051, 34.882268019486744, -85.736051836146487, 1.0499638145266834e-14,
                    -141.05501409507374, 66.780858045450074, 28.779970361853731),
          Cut(-85.736051836146487, 1.0499638145266834e-14, -61.498351866829978, -35.506090005032583),
          test::Arc(-61.498351866829978, -35.506090005032583, -43.700717719774183, -75.69186341787433,
                    -146.543279441312, -97.205153615726132, 24.145291770323443),
          Cut(-43.700717719774183, -75.69186341787433, -1.2880521712200613e-14, -70.118294358659355),
          test::Arc(-1.2880521712200613e-14, -70.118294358659355, 43.890384905601429, -76.020376620255803,
                    -2.6488082986367765, -255.96074762258257, 13.684449238710307),
          test::Arc(43.890384905601429, -76.020376620255803, 62.039030644749523, -35.818251043009617,
                    1143.0338355603612, -548.01464827714608, 2.1128486565870093),
          test::Arc(62.039030644749523, -35.818251043009617, 85.751150478386876, 0, 243.39275500990669,
                    -130.11865038341298, 12.062987991635062)},
         0.1,
         5}};
    for (const auto& [source, tool, stepover] : cases) {
        Cgrp = {test::Chain(source, true)};
        OffsetEngine en;
        bool firstPass = true;
        ASSERT_NO_THROW(en.OffsetChosenChains(Decimal(tool), csPocket, firstPass, Decimal(stepover), false, false));
        ASSERT_EQ(Cgrp.size(), 1u);
        EXPECT_GT(Cgrp[0].elements.size(), 1000u);
        // (On a circle of radius 1e6 the points are found within some 1e-8.)
        for (const ChainElement& e : Cgrp[0].elements) {
            if (!e.cut) continue;
            EXPECT_GE(test::ChainDistance(test::PointAt(e, 0.5), source), tool / 2 - 1e-8);
        }
        Cgrp.clear();
    }
}

// A pocket of a noisy outline of 1,740 lines with a 0.1 tool at 50 %: a late
// pass's offset holds an arc that crosses a line 1.5e-4 long, past the fold
// about a corner. The search met arcs only with lines longer than 3.2e-4,
// so the crossing was never found, the arc's piece ran on past the fold
// into nothing, and the pocket was refused as crossing itself where it
// cannot be trimmed (stepovers of 40 and 20 % went through).
TEST_F(HardChains, PocketPassWhoseArcCrossesAShortLine) {
    std::map<std::string, ElementList> chains;
    for (const test::PeerProfile& p : test::ReadPeerProfiles(test::PeerDataPath("real_chains.txt"))) chains[p.name] = p.ccw;
    const ElementList& source = chains.at("noisy-pocket-5");
    Cgrp = {test::Chain(source, true)};
    OffsetEngine en;
    bool firstPass = true;
    ASSERT_NO_THROW(en.OffsetChosenChains(Decimal(0.1), csPocket, firstPass, Decimal(50), false, false));
    ASSERT_FALSE(Cgrp.empty());
    std::size_t cut = 0, index = 0;
    for (const GroupChain& c : Cgrp) {
        for (const ChainElement& e : c.elements) {
            if (!e.cut) continue;
            ++cut;
            // (Every 101st: each is measured against the whole outline.)
            if (index++ % 101 != 0) continue;
            EXPECT_GE(test::ChainDistance(test::PointAt(e, 0.5), source), 0.05 - 1e-9);
        }
    }
    EXPECT_GT(cut, 100000u);
    Cgrp.clear();
}

// Two flat arcs (radii 19,700 and 1,300,000) meeting nearly tangent: their
// offsets' crossing lies some 7e-9 off the larger circle, and the full
// search (where cutting out the folds alone is not taken) found the offset
// of that arc too near the outline and refused it.
TEST_F(HardChains, FlatArcsMeetingNearlyTangentAreOffsetThroughTheSearch) {
    const std::vector<Point3> corners = {{68.568374814124141, 0, 0},
                                         {77.292893151155496, -44.625072667264597, 0},
                                         {45.330622477029365, -78.5149412689386, 0},
                                         {4.2557499714966851e-15, -69.501671411866738, 0},
                                         {-34.129635612162517, -59.114262924077629, 0},
                                         {-77.26741092195266, -44.610360495374792, 0},
                                         {-90.760472557639005, -1.1114952220681379e-14, 0}};
    ElementList source;
    for (std::size_t i = 0; i + 1 < corners.size(); ++i)
        source.push_back(Cut(corners[i].x, corners[i].y, corners[i + 1].x, corners[i + 1].y));
    source.push_back(test::Arc(-90.760472557639005, -1.1114952220681379e-14, -59.891156824627537, 34.578175514776774,
                               -19513.699386102329, 17370.700081223204, -0.10192123278995849));
    source.push_back(Cut(-59.891156824627537, 34.578175514776774, -34.152962835215824, 59.154666859605356));
    source.push_back(Cut(-34.152962835215824, 59.154666859605356, -1.6500941314670358e-14, 89.826940720970626));
    source.push_back(test::Arc(-1.6500941314670358e-14, 89.826940720970626, 45.263880261201138, 78.39934036011438,
                               -4804.8883438176154, -19037.337837010022, 0.13562925195204953));
    source.push_back(test::Arc(45.263880261201138, 78.39934036011438, 60.186170327981209, 34.748501640352657,
                               -1225489.5906481338, -418902.10957648093, 0.0020407364140746899));
    source.push_back(Cut(60.186170327981209, 34.748501640352657, 68.568374814124141, 0));
    Group results[2];
    for (const bool alone : {true, false}) {
        Cgrp = {test::Chain(source, true)};
        OffsetEngine en({.trimFoldsAlone = alone});
        bool firstPass = true;
        ASSERT_NO_THROW(en.OffsetChosenChains(Decimal(0.1), csIn, firstPass, Decimal(40), false, false)) << alone;
        results[alone] = Cgrp;
    }
    EXPECT_EQ(results[0], results[1]);
    ASSERT_EQ(results[0].size(), 1u);
    // (Square roots are taken in double: where circles of radius 1e6 meet,
    // the points found lie within some 1e-8 of the distance; the peer is
    // 2e-4 off here.)
    EXPECT_EQ(test::OffsetFault(source, {results[0][0].elements}, 0.05, false, 1e-8), "");
    Cgrp.clear();
}

// A smooth outline with a waist narrower than twice the distance: inwards
// its offset falls into two loops where nothing of it runs backwards (no
// corner, no arc collapsing), so the offset must still be cut where it
// crosses itself. Two circles of radius 5 joined by concave arcs of radius 8,
// tangent to both, leaving a waist 4.5 wide.
TEST_F(HardChains, SmoothWaistPinchesIntoTwoLoops) {
    const double yc = std::sqrt(13.0 * 13 - 64), k = 5.0 / 13;  // the concave arcs' centres (0, +-yc)
    const Point3 rt{8 - 8 * k, yc * k, 0}, lt{-rt.x, rt.y, 0}, lb{-rt.x, -rt.y, 0}, rb{rt.x, -rt.y, 0};
    const double big = 360 - 2 * std::atan2(yc, 8) * 180 / kPi, waist = 2 * std::atan2(8, yc) * 180 / kPi;
    const ElementList peanut = {ArcBetween(rb, rt, -big), ArcBetween(rt, lt, waist), ArcBetween(lt, lb, -big),
                                ArcBetween(lb, rb, waist)};
    std::string failure;
    const std::vector<ElementList> loops = test::GroupOffsetLoops(peanut, 3, false, failure);
    EXPECT_EQ(failure, "");
    ASSERT_EQ(loops.size(), 2u);
    EXPECT_EQ(test::OffsetFault(peanut, loops, 3, false), "");
    // The peer's loops: 14.7471436131515 each.
    for (const ElementList& loop : loops) EXPECT_NEAR(std::fabs(test::LoopArea(loop)), 14.7471436131515, 1e-9);
}

// A stretch of a later pass of a pocket, whose arcs' ends lie up to 2.9e-7
// off one circle (tests/data/toolpath/pocket_pass_near_tangent_folds.txt),
// offset in by the step: about corners turning by thousandths of a degree
// the offsets fold back over each other and cross nearly tangent, a crossing
// the search missed taking each arc about the circle through one end alone,
// and the offset (the pocket's next pass) was refused. Its loop keeps the
// distance (to 1e-7: the source's arcs are that far off their circles).
TEST_F(HardChains, PassWithArcsOffOneCircleIsCutAtItsFolds) {
    const ElementList pass =
        test::ReadPeerProfiles(test::PeerDataPath("pocket_pass_near_tangent_folds.txt")).front().ccw;
    std::string failure;
    const std::vector<ElementList> loops = test::GroupOffsetLoops(pass, 3, false, failure);
    EXPECT_EQ(failure, "");
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(test::OffsetFault(pass, loops, 3, false, 1e-7), "");
    EXPECT_EQ(test::RegionFault(pass, loops, 3, false), "");
}

// A smooth outline of 2,000 arcs held to 10 decimals, as the group holds
// a shape program's arcs (each end, centre and sweep rounded alone, so that
// the ends lie up to 1e-10 off their circles), is offset right, of arcs
// alone, as its folds are cut out where the sides of each cross, as the
// same outline unrounded is. (Where nearly tangent arcs met, the ends'
// rounding moved the crossing of their offsets past the ends of the short
// folds between them, and the offset was cut at a search's crossings and
// chosen by its distance, a gap of a hair bridged by a line here and
// there; by 10, beside an arc of a radius of 69,000.)
TEST_F(HardChains, ArcsHeldToTenDecimalsAreOffsetAsArcsOnTheirCircles) {
    std::mt19937 rng(7);
    ElementList held = test::SmoothArcShape(rng, 2000, 1);
    const auto ten = [](double v) { return std::nearbyint(v * 1e10) / 1e10; };
    double off = 0;
    for (ChainElement& e : held) {
        for (Point3* p : {&e.p1, &e.p2, &e.center}) p->x = ten(p->x), p->y = ten(p->y);
        e.sweep = ten(e.sweep);
        off = std::max(off, std::fabs(std::hypot(e.p1.x - e.center.x, e.p1.y - e.center.y) -
                                      std::hypot(e.p2.x - e.center.x, e.p2.y - e.center.y)));
    }
    ASSERT_GT(off, 2e-11);  // the rounding puts ends off their circles
    for (double d : {2.0, 10.0}) {
        for (bool outward : {true, false}) {
            const std::string label = std::string(outward ? "out " : "in ") + std::to_string(d);
            std::string failure;
            const std::vector<ElementList> loops = test::GroupOffsetLoops(held, d, outward, failure);
            ASSERT_EQ(failure, "") << label;
            ASSERT_EQ(loops.size(), 1u) << label;
            EXPECT_EQ(test::OffsetFault(held, loops, d, outward, 1e-9, 200), "") << label;
            const auto line = std::find_if(loops[0].begin(), loops[0].end(), [](const ChainElement& e) { return e.isline; });
            EXPECT_EQ(line, loops[0].end()) << label << ": a line from " << line->p1.x << " " << line->p1.y << " to "
                                            << line->p2.x << " " << line->p2.y;
        }
    }
}

}  // namespace
}  // namespace morv

namespace morv {
namespace {

// Outlines of flat arcs (turning 0.002 to 0.2 degrees), of lines and arcs
// meeting at nearly tangent corners along a smooth curve, and with spikes
// and notches ending in cusps, offset in and out at several distances (the
// generators of offset_shapes.h, seeded): every outline that does not cross
// itself gets its offset, every point at the distance and on its side, no
// loop crossing another; every outline that crosses itself is refused.
// Whether it does is told apart from the engine, on the outline flattened
// to within 1e-4.
TEST(OffsetHardShapes, SimpleOutlinesAreOffsetAndCrossingOnesRefused) {
    struct Kind {
        const char* name;
        ElementList (*make)(std::mt19937&, int);
        int vertices;
    };
    const Kind kinds[] = {{"flat arcs", [](std::mt19937& r, int n) { return test::FlatArcShape(r, n); }, 250},
                          {"smooth", [](std::mt19937& r, int n) { return test::SmoothArcShape(r, n); }, 250},
                          {"cusps", [](std::mt19937& r, int n) { return test::CuspShape(r, n); }, 150}};
    int offsets = 0, refused = 0;
    for (const Kind& kind : kinds) {
        for (unsigned seed = 1; seed <= 6; ++seed) {
            std::mt19937 rng(seed);
            const ElementList source = kind.make(rng, kind.vertices);
            const bool crosses = test::PolylinesCross({test::Flatten(source, 1e-4)}, 1e-9);
            for (double d : {0.3, 1.0, 3.0}) {
                for (bool outward : {true, false}) {
                    const std::string label = std::string(kind.name) + " seed " + std::to_string(seed) + " " +
                                              (outward ? "out " : "in ") + std::to_string(d);
                    std::string failure;
                    const std::vector<ElementList> loops = test::GroupOffsetLoops(source, d, outward, failure);
                    if (crosses) {
                        EXPECT_NE(failure.find("crosses itself near"), std::string::npos) << label << ": " << failure;
                        EXPECT_TRUE(loops.empty()) << label;
                        ++refused;
                        continue;
                    }
                    EXPECT_EQ(failure, "") << label;
                    EXPECT_FALSE(loops.empty()) << label;
                    EXPECT_EQ(test::OffsetFault(source, loops, d, outward, 1e-9, 100), "") << label;
                    ++offsets;
                }
            }
        }
    }
    Cgrp.clear();
    EXPECT_GE(offsets, 80);
    EXPECT_GE(refused, 6);
}

}  // namespace
}  // namespace morv
