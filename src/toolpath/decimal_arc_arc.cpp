#include "toolpath/decimal_intersections.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <tuple>

#include "core/tracer.h"
#include "toolpath/decimal_geometry_internal.h"

namespace morv {

using namespace geometry_detail;

namespace {

// Of two arcs whose circles touch, told apart by the rounding alone: the
// ends of either that lie on the other (within 5e-11 of its circle and in
// its span), up to two. There the chain they belong to passes twice (a
// rounding the other way would have found the touch a hair from that end).
int16_t TouchesAtEnds(const DecArc& arc1, const DecArc& arc2, Decimal& p1x, Decimal& p1y, Decimal& p2x, Decimal& p2y) {
    int16_t count = 0;
    const auto tryEnd = [&](const DecArc& other, const Decimal& x, const Decimal& y) {
        const double xd = x.ToDouble(), yd = y.ToDouble();
        if (count == 2 || (count == 1 && std::fabs(xd - p1x.ToDouble()) < kEndTolerance &&
                           std::fabs(yd - p1y.ToDouble()) < kEndTolerance))
            return;
        if (!(std::fabs(std::hypot(xd - other.cx.ToDouble(), yd - other.cy.ToDouble()) - other.NearStartRadius()) <=
              kEndTolerance) ||
            !OnArc(other, x, y, xd, yd))
            return;
        (count == 0 ? p1x : p2x) = x;
        (count == 0 ? p1y : p2y) = y;
        ++count;
    };
    tryEnd(arc1, arc2.x1, arc2.y1);
    tryEnd(arc1, arc2.x2, arc2.y2);
    tryEnd(arc2, arc1.x1, arc1.y1);
    tryEnd(arc2, arc1.x2, arc1.y2);
    return count;
}

}  // namespace

namespace {

// Whether h2 = r1^2 - a^2, a = (d^2 + (r1^2 - r2^2)) / (2 d), as
// ArcArcIntersects makes it in Decimal, has a nearest double below
// kNearTangent max(r1, r2)^4, told from the nearest doubles of d, r1 and r2
// (positive, below kNearTangentLimit); false where that is not clear. The
// numerator lies within E_n = 1e-15 (d^2 + r1^2 + r2^2) + 1e-27 of the
// Decimal one (3.3e-16 of each square for the doubles of the factors and
// the product, 2.2e-16 of the sum for two sums, the Decimal's steps below
// 1e-27 of them and 5e-29 each), a within E_a = 1.01 E_n / (2 d) +
// 3e-16 |a| + 1e-27 (d's double and the quotients' roundings), and h2
// within 5e-16 (r1^2 + a^2) + 2 |a| E_a + E_a^2 + 1e-27 (the squares and the
// difference as before); the bound is doubled for its own rounding, and
// the nearest double of h2 lies within 1.2e-16 of it.
bool NearTangentByDoubles(double d, double r1, double r2) {
    const double d2 = d * d, s1 = r1 * r1, s2 = r2 * r2;
    const double a = (d2 + (s1 - s2)) / (2 * d), a2 = a * a;
    const double h2 = s1 - a2, bound = kNearTangent * Pow4(std::max(r1, r2));
    // (Most circles that cross meet far from a tangent: told first.)
    if (!(h2 < bound)) return false;
    const double ea = 1.01 * (1e-15 * (d2 + s1 + s2) + 1e-27) / (2 * d) + 3e-16 * std::fabs(a) + 1e-27;
    const double eh = 5e-16 * (s1 + a2) + 2 * std::fabs(a) * ea + ea * ea + 1e-27;
    return d > 0 && h2 + 2 * eh + 1e-15 * std::fabs(h2) < bound;
}

// DecFindArcArcIntersects about the circles through the arcs' starts.
// (Its first sums and products made inline, as DecFindSegSegIntersect's.)
// (kNearTangentFirst: pairs that mostly cross near a tangent, the sides of
// folds, tell that from doubles first: NearTangentByDoubles.)
template <bool kNearTangentFirst>
int16_t ArcArcIntersects(const DecArc& arc1, const DecArc& arc2, Decimal& p1x, Decimal& p1y, Decimal& p2x,
                         Decimal& p2y) {
    p1x = p1y = p2x = p2y = 0;
    int16_t count = 0;
    const Decimal& r1 = arc1.StartRadius();
    const Decimal& r2 = arc2.StartRadius();
    const Decimal dx = Minus(arc2.cx, arc1.cx), dy = Minus(arc2.cy, arc1.cy);
    // (The squared distance serves the squares below as well: made once.)
    const Decimal d2 = Plus(Times(dx, dx), Times(dy, dy));
    const Decimal d = Sqrt(d2);
    if (d == 0) return 0;                // concentric
    // Circles that clearly cross (by far more than the doubles' rounding,
    // and far below where a sum of the radii could overflow) need neither
    // test below.
    const double nearD = d.ToDouble(), nearR1 = arc1.NearStartRadius(), nearR2 = arc2.NearStartRadius();
    const bool crossing = QuickPathsAllowed() && nearR1 + nearR2 < 1e27 && nearD < (nearR1 + nearR2) * (1 - 1e-12) &&
                          nearD > std::fabs(nearR1 - nearR2) + (nearR1 + nearR2) * 1e-12;
    const bool modest = std::max({nearD, nearR1, nearR2}) < kNearTangentLimit;
    // Circles that touch, within the rounding of the radii, are told from
    // the squares below: whether they meet at all too.
    const double bound = 1e-12 * (nearR1 + nearR2);
    const bool touching = modest && (std::fabs(nearD - (nearR1 + nearR2)) <= bound ||
                                     std::fabs(nearD - std::fabs(nearR1 - nearR2)) <= bound);
    if (!crossing && !touching) {
        if (d > r1 + r2) return 0;           // apart
        if (d < Abs(r1 - r2)) return 0;      // one inside the other
    }
    Decimal mx, my, hOverD;
    bool fromSquares = touching;
    // (Where the doubles tell that the crossings are worked out from the
    // squares, and the centres lie below 1e27, a and h2 below are not made.)
    if (kNearTangentFirst && QuickPathsAllowed() && !touching && modest && NearTangentByDoubles(nearD, nearR1, nearR2) &&
        std::fabs(arc1.NearCx()) < 1e27 && std::fabs(arc1.NearCy()) < 1e27) {
        fromSquares = true;
    } else if (!touching) {
        // r1 squared and h / d serve twice each: made once. (Where the
        // crossings are then worked out from the squares, and the centres
        // lie below 1e27 (the radii and d modest: the sums skipped cannot
        // overflow either), the crossing and the chord from the radii are
        // not made.)
        const Decimal r1Squared = r1 * r1;
        const Decimal a = (d * d + (r1Squared - r2 * r2)) / (d * 2);
        const Decimal h2 = r1Squared - a * a;
        fromSquares = modest && h2.ToDouble() < kNearTangent * Pow4(std::max(nearR1, nearR2));
        if (!fromSquares || !QuickPathsAllowed() ||
            !(std::fabs(arc1.NearCx()) < 1e27 && std::fabs(arc1.NearCy()) < 1e27)) {
            mx = arc1.cx + (a * dx) / d;
            my = arc1.cy + (a * dy) / d;
            const Decimal h = h2 <= 0 ? Decimal() : Decimal(Sqrt(h2));
            hOverD = h / d;
        }
    }
    if (fromSquares) {
        // As a / d and (h / d)^2 = r1^2 / d^2 - (a / d)^2 from the squares;
        // below zero the circles do not meet (where the radii told that
        // apart from a touch, no more than a touch).
        const Decimal& s1 = arc1.StartSquaredRadius();
        const Decimal& s2 = arc2.StartSquaredRadius();
        const Decimal along = (d2 + (s1 - s2)) / (d2 * 2);
        const Decimal across = s1 / d2 - along * along;
        if (touching && across < 0) return TouchesAtEnds(arc1, arc2, p1x, p1y, p2x, p2y);
        mx = arc1.cx + along * dx;
        my = arc1.cy + along * dy;
        hOverD = across <= 0 ? Decimal() : Decimal(Sqrt(across));
    }
    const Decimal ox = hOverD * (-dy);
    const Decimal oy = hOverD * dx;
    p1x = mx + ox;
    p1y = my + oy;
    p2x = mx - ox;
    p2y = my - oy;
    auto onBoth = [&](const Decimal& x, const Decimal& y) {
        const double xd = x.ToDoubleRough(), yd = y.ToDoubleRough();
        return OnArc(arc2, x, y, xd, yd) && OnArc(arc1, x, y, xd, yd);
    };
    if (!(p1x == p2x && p1y == p2y) && onBoth(p1x, p1y)) count = 1;
    if (onBoth(p2x, p2y)) {
        if (count == 0) {
            p1x = p2x;
            p1y = p2y;
            p2x = p2y = 0;
            count = 1;
        } else {
            count = 2;
        }
    }
    return count;
}

}  // namespace

// As the search takes arcs whose starts were put on the end of the element
// before them (or cut at crossings found on other elements): a few 1e-9 off
// the circles through their ends (DecFindShortLineArcIntersects). Where the
// circles through the starts meet nowhere on both arcs, those through the
// end of either and the start of the other are tried, then through both
// ends (where the circles so taken may meet at all: the distance of the
// centres between the difference and the sum of the radii, beyond 1e-9 of
// the coordinates): two arcs about a corner turning by a thousandth of a
// degree, whose offsets fold back over each other, cross near the end of
// the one and the start of the other nearly tangent.
namespace {

template <bool kNearTangentFirst>
int16_t FindArcArcIntersects(const DecArc& arc1, const DecArc& arc2, Decimal& p1x, Decimal& p1y, Decimal& p2x,
                             Decimal& p2y) {
    MORV_TRACE("DecFindArcArcIntersects");
    const int16_t found = ArcArcIntersects<kNearTangentFirst>(arc1, arc2, p1x, p1y, p2x, p2y);
    if (found > 0) return found;
    double s1 = 0, e1 = 0, size1 = 0, s2 = 0, e2 = 0, size2 = 0;
    const bool off1 = EndsOffOneCircle(arc1, s1, e1, size1), off2 = EndsOffOneCircle(arc2, s2, e2, size2);
    if (!off1 && !off2) return found;
    const double d = std::hypot(arc2.NearCx() - arc1.NearCx(), arc2.NearCy() - arc1.NearCy());
    const double margin = 1e-9 * (size1 + size2);
    const auto mayMeet = [&](double r1, double r2) { return d <= r1 + r2 + margin && d >= std::fabs(r1 - r2) - margin; };
    std::optional<DecArc> back1, back2;
    if (off1) back1.emplace(arc1.cx, arc1.cy, arc1.x2, arc1.y2, arc1.x1, arc1.y1, -arc1.sweep);
    if (off2) back2.emplace(arc2.cx, arc2.cy, arc2.x2, arc2.y2, arc2.x1, arc2.y1, -arc2.sweep);
    using Tried = std::tuple<const DecArc*, const DecArc*, double, double>;
    const DecArc* b1 = back1 ? &*back1 : nullptr;
    const DecArc* b2 = back2 ? &*back2 : nullptr;
    for (const auto& [a, b, r1, r2] : {Tried{b1, &arc2, e1, s2}, Tried{&arc1, b2, s1, e2}, Tried{b1, b2, e1, e2}}) {
        if (a == nullptr || b == nullptr || !mayMeet(r1, r2)) continue;
        const int16_t n = ArcArcIntersects<kNearTangentFirst>(*a, *b, p1x, p1y, p2x, p2y);
        if (n > 0) return n;
    }
    p1x = p1y = p2x = p2y = 0;
    return 0;
}

}  // namespace

int16_t DecFindArcArcIntersects(const DecArc& arc1, const DecArc& arc2, Decimal& p1x, Decimal& p1y, Decimal& p2x,
                                Decimal& p2y) {
    return FindArcArcIntersects<false>(arc1, arc2, p1x, p1y, p2x, p2y);
}

int16_t DecFindArcArcIntersectsNearTangent(const DecArc& arc1, const DecArc& arc2, Decimal& p1x, Decimal& p1y,
                                           Decimal& p2x, Decimal& p2y) {
    return FindArcArcIntersects<true>(arc1, arc2, p1x, p1y, p2x, p2y);
}

int16_t DecFindArcArcIntersects(Decimal c1x, Decimal c1y, Decimal s1x, Decimal s1y, Decimal e1x, Decimal e1y,
                                Decimal sweep1, Decimal c2x, Decimal c2y, Decimal s2x, Decimal s2y, Decimal e2x,
                                Decimal e2y, Decimal sweep2, Decimal& p1x, Decimal& p1y, Decimal& p2x, Decimal& p2y) {
    return DecFindArcArcIntersects(DecArc(c1x, c1y, s1x, s1y, e1x, e1y, sweep1),
                                   DecArc(c2x, c2y, s2x, s2y, e2x, e2y, sweep2), p1x, p1y, p2x, p2y);
}

}  // namespace morv
