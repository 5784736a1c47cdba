// Corner joins between offset elements: their arcs, sweeps and the folds they make.
#include "toolpath/exact_path.h"
#include "toolpath/offset_chain_internal.h"

namespace morv {

using namespace offset_detail;

namespace offset_detail {

// An arc that has no radius at one of its ends cannot be offset.
bool ZeroRadiusArc(const ProfileElement& e) {
    return !e.isline && (DecEqualAt(e.center, e.seg.p1, kDegenerateDecimals) ||
                         DecEqualAt(e.center, e.seg.p2, kDegenerateDecimals));
}

// Appends to ProfWork the join arc about the corner C from `from` to `to`,
// its sweep not yet made.
ProfileElement& NewJoin(OffsetRunState& en, const DecPoint& c, const DecPoint& from, const DecPoint& to) {
    return NewJoinInline(en, c, from, to);
}

// The same with its sweep.
ProfileElement& AppendJoin(OffsetRunState& en, const DecPoint& c, const DecPoint& from, const DecPoint& to) {
    ProfileElement& j = NewJoin(en, c, from, to);
    j.sweep = DecGetAngle(to.x, to.y, c.x, c.y, from.x, from.y);
    return j;
}

// Works out the sweep of a join left due, as AppendJoin does.
void SettleSweep(ProfileElement& j) {
    j.sweep = DecGetAngle(j.seg.p2.x, j.seg.p2.y, j.center.x, j.center.y, j.seg.p1.x, j.seg.p1.y);
    j.sweepDue = false;
}

// Whether a join that runs backwards is short, its ends within 1e-5 of each
// other in x and in y: it lies at a corner that turns by less than 1e-5 over
// the distance, where the offsets beside it fold back over each other by
// less than a thousandth of that. Dead joins (ends equal at 5 decimals, the
// offsets left to meet at the corner) are of that size too, but told by
// their rounded ends, which leaves some a hair apart across a rounding
// bound: the offsets beside those need not cross each other, and then
// nothing cuts the fold out.
//
// Ends clearly further apart in x or in y are told from rough doubles
// (each within 3e-16 of its value): their difference lies within 1e-15 of
// their sizes of the exact one, whose rounding to 28 digits does not bring
// it back to 1e-5.
bool ShortFold(const ProfileElement& j) {
    static const Decimal kFold(1e-5);
    const auto clearlyApart = [](const Decimal& a, const Decimal& b) {
        const double fa = a.ToDoubleRough(), fb = b.ToDoubleRough();
        return std::fabs(fa - fb) > 1e-5 * (1 + 1e-12) + 1e-15 * (std::fabs(fa) + std::fabs(fb));
    };
    if (QuickPathsAllowed() && (clearlyApart(j.seg.p2.x, j.seg.p1.x) || clearlyApart(j.seg.p2.y, j.seg.p1.y)))
        return false;
    return Abs(j.seg.p2.x - j.seg.p1.x) < kFold && Abs(j.seg.p2.y - j.seg.p1.y) < kFold;
}

// A join of nearly half a turn turns as the chain turns at its corner c,
// arriving by `in` and leaving by `out`: left (counter-clockwise, a negative
// sweep) or right. Its sweep worked out from its ends may say otherwise only
// where the turn is a cusp or within their rounding of one.
//
// Where the chain runs straight back along itself (a spike of no width),
// nothing at the corner tells: the chain as a whole does. Where the point
// just beyond the tip lies outside the chain (a spike out of it), the tip
// turns as the chain does (`clockwise`), as a spike's two ends must for
// its offset to go round it; where it lies inside (a slit cut into the
// chain), the other way. (Without the chain, as the chain does.) Where it
// lies on the chain (a zig-zag along a side, a step back along it: the tip
// on a stretch the chain runs along too), the tip turns away from the side
// offset to (`offsetRight`): its join then goes round the tip on that side,
// as a corner's does. (Told by the winding about a point on the chain, one
// way or the other as rounding fell, a pocket of an outline zig-zagging
// along a side was refused, or its offset out.)
void TurnAsTheChain(ProfileElement& j, const ProfileElement& in, const ProfileElement& out, const DecPoint& c,
                    bool clockwise, bool offsetRight, const ProfileList* chain) {
    static const Decimal kNearlyHalf = 179.9;
    // Most joins turn clearly less, told from the coefficient c and scale s
    // of the sweep without the exact comparison: |sweep| = c / 10^s lies
    // below 179.8 where 10 c < 1798 10^s (both exact in 128 bits).
    if (j.sweep.Coefficient() * 10 < 1798 * decimal_detail::kPow10Wide[static_cast<std::size_t>(j.sweep.Scale())])
        return;
    if (!(Abs(j.sweep) > kNearlyHalf)) return;
    std::optional<bool> turn = TurnsLeft(in, out, c);
    if (!turn && chain != nullptr) {
        // Beyond the tip: on along the way the chain arrives.
        const double x = c.x.ToDouble(), y = c.y.ToDouble();
        double dx = 0, dy = 0;
        if (in.isline) {
            dx = (in.seg.p2.x - in.seg.p1.x).ToDouble(), dy = (in.seg.p2.y - in.seg.p1.y).ToDouble();
        } else {
            const double rx = x - in.center.x.ToDouble(), ry = y - in.center.y.ToDouble();
            dx = in.sweep > 0 ? ry : -ry, dy = in.sweep > 0 ? -rx : rx;  // positive sweeps run clockwise
        }
        const double l = std::hypot(dx, dy), step = 1e-7 * (1 + std::fabs(x) + std::fabs(y));
        if (l > 0) {
            const double px = x + step * dx / l, py = y + step * dy / l;
            turn = NearSource(*chain, step / 2).TooNear(px, py) ? offsetRight
                                                                 : (SourceWinding(*chain, px, py) != 0) == clockwise;
        }
    }
    const bool left = turn.value_or(!clockwise);
    if (left && j.sweep > 0) j.sweep = j.sweep - 360;
    else if (!left && j.sweep < 0) j.sweep = j.sweep + 360;
}

// (Inline in the header, where every corner join asks it.)
bool ClearlyFolds(const OffsetRunState& en, const DecPoint& c, double ax, double ay, double bx, double by) {
    return ClearlyFoldsInline(en, c, ax, ay, bx, by);
}

// ApartTurn: the difference of two directions (units in double) in which a
// positive distance d moves a corner c, beyond which, in x or in y, the two points so
// moved lie clearly more than 1e-5 apart in that coordinate; infinite for a
// distance of zero or beyond 1e9. Each point is c + d u rounded, for the
// engine's unit u: a quotient by a length in 15 digits (as Decimal(double)
// keeps it) of a difference whose double made the direction, so each
// component of u lies within 6e-15 of the direction's (the length off by
// 5e-15 of itself, the double steps by a few 1e-16). The points' difference
// then lies within 1.2e-14 |d| of d times the directions' difference, and
// the Decimal products and sums add below 1e-27 (|c| + |d|), below 1e-17
// where c lies below 1e9 (ClearlyApart asks it); the double steps here and
// there are off by under 1e-15 |d|. Points further apart than 1e-5 in x or
// in y neither agree at 5 decimals (a dead join) nor make a short fold
// (ShortFold).
//
// SetJoinTests makes it and the sign of the distance for ClearlyFolds
// (FoldSign) once for the offset.
void SetJoinTests(OffsetRunState& en) {
    const double d = en.OffsetDist.ToDouble(), size = std::fabs(d);
    en.ApartTurn = size > 0 && size <= 1e9 ? (1e-5 * (1 + 1e-9) + 2e-14 * size) / size * (1 + 1e-12)
                                            : std::numeric_limits<double>::infinity();
    en.FoldSign = size >= 1e-3 && size <= 1e9 ? (d > 0 ? 1 : -1) : 0;
}

// The corner join in front of the next offset element: an arc about the
// corner C from LastEnd to the element's offset start S.
//
// Both ends lie at the offset distance from C, in the offset direction of the
// source elements meeting there, so the join turns as the path turns at C. It
// runs backwards over the offset (a concave corner for this side) exactly when
// it turns towards the offset side: clockwise for a positive distance (to the
// right), counter-clockwise for a negative one. The sign of its sweep tells,
// whatever became of the elements before it: an arc that collapsed to a point
// or through its centre has no direction or the opposite one, and the
// direction of a join leaving a cusp equals the one the cusp arrives from.
//
// A join whose ends agree at 5 decimals (where the path runs on tangent) is
// dead, and no later step reads its sweep: it is left at zero where working
// it out cannot fail. With every point below 1e9 no difference or product of
// the angle overflows, and neither does its quotient: with the ends at most
// 1.5e-5 apart and the radius r, the cross product is at most 1.5e-5 r and
// the dot product at least 0.85 r^2 for r of 1e-4 or more (a quotient below
// 0.2); for a smaller r the cross product is below 1.5e-9 and a dot product
// below 1e-18 is not divided by.
//
// At a cusp (a corner turning by half a turn, or so nearly that the ends'
// rounding may tell either way) the join turns the way the chain turns at C,
// decided from the source elements `in` and `out` meeting there.
//
// Where the join clearly runs backwards (ClearlyFolds), and is not short,
// its sweep is left due (while the engine defers them).
void CornerJoin(OffsetRunState& en, const DecPoint& c, const DecPoint& s, const ProfileElement* in,
                const ProfileElement& out, double nx, double ny) {
    // (Where LastEnd was moved from c, its ends clearly apart are neither
    // dead nor a short fold: ClearlyApart.)
    const bool apart = en.LastEndCorner != nullptr &&
                       ClearlyApart(en, c, en.LastEndNormalX, en.LastEndNormalY, nx, ny) && *en.LastEndCorner == c;
    const bool dead = !apart && DecEqualAt(en.LastEnd, s, 5);
    if (dead && BelowBillion(c) && BelowBillion(en.LastEnd) && BelowBillion(s)) {
        NewJoinInline(en, c, en.LastEnd, s).skip = true;
        en.LastEnd = s;
        return;
    }
    if (!dead && en.DeferFoldSweeps && (apart || (en.LastEndCorner != nullptr && *en.LastEndCorner == c)) &&
        ClearlyFoldsInline(en, c, en.LastEndNormalX, en.LastEndNormalY, nx, ny)) {
        ProfileElement& j = NewJoinInline(en, c, en.LastEnd, s);
        j.compsw = !(j.skip = !apart && en.IsShortFold(j));
        if (j.skip) SettleSweep(j);
        else j.sweepDue = true, j.sweep = Sgn(en.OffsetDist);
        en.LastEnd = j.seg.p2;
        return;
    }
    ProfileElement& j = AppendJoin(en, c, en.LastEnd, s);
    if (in != nullptr) TurnAsTheChain(j, *in, out, c, en.ChainHand == 1, en.OffsetDist > 0, en.OffsetSource);
    if (dead) j.skip = true;
    else if (Sgn(j.sweep) == Sgn(en.OffsetDist)) j.compsw = !(j.skip = !apart && en.IsShortFold(j));
    en.LastEnd = j.seg.p2;
}

}  // namespace offset_detail

bool OffsetRunState::IsShortFold(const ProfileElement& j) {
    if (!ShortFold(j)) return false;
    HadShortFold = true;
    ShortFoldsAt.push_back(static_cast<int32_t>(&j - ProfWork.data()));
    return IronFolds;
}

}  // namespace morv
