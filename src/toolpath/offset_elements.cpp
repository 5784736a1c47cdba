// Element offsets: each line and arc of a chain moved by the distance, with the joins between them.
#include "toolpath/exact_path.h"
#include "toolpath/offset_chain_internal.h"

namespace morv {

using namespace offset_detail;

namespace {

// tan(1 degree -+ 1e-8 degrees).
const double kTanBelowDegree = std::tan((1 - 1e-8) * 3.14159265358979323846 / 180);
const double kTanAboveDegree = std::tan((1 + 1e-8) * 3.14159265358979323846 / 180);
// tan(half a degree), tan(2 degrees).
const double kTanHalfDegree = std::tan(0.5 * 3.14159265358979323846 / 180);
const double kTanTwoDegrees = std::tan(2 * 3.14159265358979323846 / 180);

// Whether the directions of p and q from the centre c (DecGetAbsAngle) are
// more than a degree apart; (px, py) is p - c in double. Directions in double
// from the exact differences come within about 1e-11 degrees of those; a gap
// clearly away from the bounds is decided on them, one near a bound, or a
// point too near the centre for a direction in double, on the exact ones.
//
// The gap of two directions lies between 1 and 359 degrees exactly when the
// angle between them is above a degree, and that angle, whose tangent is
// |cross| / dot of the two differences, is what the doubles decide where every
// point lies below 1e9 (where the exact directions cannot fail either: no
// sum, product or quotient of theirs comes near the largest Decimal). The
// doubles' products are off by a few 1e-16 of |p - c| |q - c|, far within the
// slack.
//
// Mostly the angle is clearly below half a degree or above two: told first
// from rough doubles of q and c (each within three units in the last place),
// where every value lies below 1e8 and both differences clearly away from
// zero, the rough difference's direction then lies within 1e-7 degrees of
// the exact one.
bool OppositeDirections(const DecPoint& p, double px, double py, const DecPoint& q, const DecPoint& c) {
    constexpr double kSlack = 1e-8, kDegrees = 180 / 3.14159265358979323846;
    if (QuickPathsAllowed()) {
        const double qxr = q.x.ToDoubleRough(), qyr = q.y.ToDoubleRough();
        const double cxr = c.x.ToDoubleRough(), cyr = c.y.ToDoubleRough();
        const double size =
            std::max({std::fabs(qxr), std::fabs(qyr), std::fabs(cxr), std::fabs(cyr), std::fabs(px), std::fabs(py)});
        const double rx = qxr - cxr, ry = qyr - cyr;
        const double least = 1e-6 * (1 + size);
        if (size < 1e8 && rx * rx + ry * ry > least * least && px * px + py * py > least * least) {
            const double dot = px * rx + py * ry, cross = std::fabs(px * ry - py * rx);
            if (dot > 0 && cross < kTanHalfDegree * dot) return false;
            if (dot < 0 || cross > kTanTwoDegrees * dot) return true;
        }
    }
    const double qx = (q.x - c.x).ToDouble(), qy = (q.y - c.y).ToDouble();
    if (!QuickPathsAllowed()) {
        // (The exact directions below.)
    } else if (std::fabs(px) > 1e-15 && std::fabs(qx) > 1e-15 && BelowBillion(p) && BelowBillion(q) && BelowBillion(c)) {
        const double dot = px * qx + py * qy, cross = std::fabs(px * qy - py * qx);
        if (dot <= 0 || cross > kTanAboveDegree * dot) return true;
        if (cross < kTanBelowDegree * dot) return false;
    } else if (std::fabs(px) > 1e-15 && std::fabs(qx) > 1e-15) {
        double a = std::atan2(py, px) * kDegrees, b = std::atan2(qy, qx) * kDegrees;
        if (a < 0) a += 360;
        if (b < 0) b += 360;
        // An exact direction of 360 would be kept as it is.
        const double gap = std::fabs(a - b);
        if (a > kSlack && a < 360 - kSlack && b > kSlack && b < 360 - kSlack && std::fabs(gap - 1) > kSlack &&
            std::fabs(gap - 359) > kSlack)
            return gap > 1 && gap < 359;
    }
    const Decimal gap = Abs(Decimal(DecGetAbsAngle(p.x, p.y, c.x, c.y)) - Decimal(DecGetAbsAngle(q.x, q.y, c.x, c.y)));
    return gap > 1 && gap < 359;
}

// Whether the offset `a` of the arc `source` keeps a radius at both ends,
// however small: each end on the side of the centre its source end lies,
// and the two as far from it within a thousandth. (An arc whose ends the
// offset put at different distances, one on the centre, is none.) The
// differences in double are within 1e-16 of theirs, far inside the margin.
bool KeepsARadius(const ProfileElement& source, const ProfileElement& a) {
    const DecPoint& c = source.center;
    const double s1x = (source.seg.p1.x - c.x).ToDouble(), s1y = (source.seg.p1.y - c.y).ToDouble();
    const double s2x = (source.seg.p2.x - c.x).ToDouble(), s2y = (source.seg.p2.y - c.y).ToDouble();
    const double a1x = (a.seg.p1.x - c.x).ToDouble(), a1y = (a.seg.p1.y - c.y).ToDouble();
    const double a2x = (a.seg.p2.x - c.x).ToDouble(), a2y = (a.seg.p2.y - c.y).ToDouble();
    if (s1x * a1x + s1y * a1y <= 0 || s2x * a2x + s2y * a2y <= 0) return false;
    const double r1 = std::hypot(a1x, a1y), r2 = std::hypot(a2x, a2y);
    return std::fabs(r1 - r2) <= 1e-3 * std::min(r1, r2);
}

// The corner join in front of the next offset element: the common one
// inline (FoldingJoin), the rest by CornerJoin.
[[gnu::always_inline]] inline void JoinAt(OffsetRunState& en, const DecPoint& c, const DecPoint& s,
                                          const ProfileElement& out, double nx, double ny) {
    if (!FoldingJoin(en, c, s, nx, ny)) CornerJoin(en, c, s, en.LastSource, out, nx, ny);
}

}  // namespace

// (LineOffset and ArcOffset are flattened: their Decimal sums and products,
// inline in the header, are otherwise made by a call each, which costs
// about as much as the common sum.)
[[gnu::flatten]] void OffsetEngine::LineOffset(const ProfileElement& element) {
    MORV_TRACE("LineOffset");
    const DecPoint& p1 = element.seg.p1;
    const DecPoint& p2 = element.seg.p2;
    ElementUnits& u = *Unit;  // (OffsetElements points it at the element's or fresh ones)
    if (!u.known) {
        const Decimal dx = p2.x - p1.x, dy = p2.y - p1.y;
        u.fx = dx.ToDouble(), u.fy = dy.ToDouble();
        // The run in double, made once: DecRootDistance(p2, p1) as it makes it,
        // and the unit (within a few units in the last place of the exact one).
        const double run = std::sqrt(u.fx * u.fx + u.fy * u.fy);
        const Decimal length(run);
        u.none = length.IsZero();
        if (!u.none) u.ux = dy / length, u.uy = -dx / length;
        if (run > 0) u.n0x = u.n1x = u.fy / run, u.n0y = u.n1y = -u.fx / run;
        u.known = true;
    }
    if (u.none) return;
    const double fdx = u.fx, fdy = u.fy;
    const Decimal nx = u.ux * OffsetDist;
    const Decimal ny = u.uy * OffsetDist;
    const DecPoint s{p1.x + nx, p1.y + ny};
    if (JoinNext) JoinAt(*this, p1, s, element, u.n0x, u.n0y);
    else LastEnd = s;
    AdjTchain();
    if (!JoinNext) StartNormalX = u.n0x, StartNormalY = u.n0y, StartNormalAt = ProfWorkTop;
    ProfileElement& e = ProfWork[static_cast<std::size_t>(ProfWorkTop)];
    e.seg.p1 = LastEnd;
    e.seg.p2 = {p2.x + nx, p2.y + ny};
    LastEndNormalX = u.n1x, LastEndNormalY = u.n1y, LastEndCorner = &p2;
    e.cut = true;
    e.skip = false;
    e.isline = true;
    // Both ends moved by the same (nx, ny), each sum off by less than 1e-19
    // below 1e9: ends of a line more than 2e-5 long in x or in y do not agree
    // at 5 decimals.
    const bool clearlyLong =
        (std::fabs(fdx) > 2e-5 || std::fabs(fdy) > 2e-5) && BelowBillion(e.seg.p1) && BelowBillion(e.seg.p2);
    if (!clearlyLong && DecEqualAt(e.seg.p1, e.seg.p2, 5)) e.skip = true;
}

[[gnu::flatten]] void OffsetEngine::ArcOffset(const ProfileElement& element) {
    MORV_TRACE("ArcOffset");
    const DecPoint& p1 = element.seg.p1;
    const DecPoint& p2 = element.seg.p2;
    const DecPoint& c = element.center;
    ElementUnits& u = *Unit;  // (OffsetElements points it at the element's or fresh ones)
    if (!u.known) {
        const Decimal d1x = p1.x - c.x, d1y = p1.y - c.y, d2x = p2.x - c.x, d2y = p2.y - c.y;
        u.fx = d1x.ToDouble(), u.fy = d1y.ToDouble();
        // The doubles and radii in double made once: DecRootDistance from
        // them, and the units (within a few units in the last place).
        const double gx = d2x.ToDouble(), gy = d2y.ToDouble();
        const double h1 = std::sqrt(u.fx * u.fx + u.fy * u.fy), h2 = std::sqrt(gx * gx + gy * gy);
        // (The radii in double mostly agree: one conversion then.)
        u.r1 = Decimal(h1);
        const Decimal r2 = h2 == h1 ? u.r1 : Decimal(h2);
        u.ux = d1x / u.r1, u.uy = d1y / u.r1;
        u.vx = d2x / r2, u.vy = d2y / r2;
        // A positive distance moves the ends away from the centre of a
        // counter-clockwise arc (a negative sweep), towards that of a
        // clockwise one.
        const double toward = element.sweep.Sign() > 0 ? -1 : 1;
        if (h1 > 0) u.n0x = toward * u.fx / h1, u.n0y = toward * u.fy / h1;
        if (h2 > 0) u.n1x = toward * gx / h2, u.n1y = toward * gy / h2;
        u.known = true;
    }
    const double f1x = u.fx, f1y = u.fy;
    const Decimal& r1 = u.r1;
    Decimal o1x = OffsetDist * u.ux, o1y = OffsetDist * u.uy;
    Decimal o2x = OffsetDist * u.vx, o2y = OffsetDist * u.vy;
    if (element.sweep.Sign() > 0) {
        o1x = -o1x;
        o1y = -o1y;
        o2x = -o2x;
        o2y = -o2y;
    }
    const DecPoint s{p1.x + o1x, p1.y + o1y};
    if (JoinNext) JoinAt(*this, p1, s, element, u.n0x, u.n0y);
    else LastEnd = s;
    AdjTchain();
    if (!JoinNext) StartNormalX = u.n0x, StartNormalY = u.n0y, StartNormalAt = ProfWorkTop;
    LastEndNormalX = u.n1x, LastEndNormalY = u.n1y, LastEndCorner = &p2;
    ProfileElement& a = ProfWork[static_cast<std::size_t>(ProfWorkTop)];
    a.cut = element.cut;
    a.skip = element.skip;
    a.isline = element.isline;
    a.center = c;
    a.sweep = element.sweep;
    a.seg.p1 = LastEnd;
    a.seg.p2 = {p2.x + o2x, p2.y + o2y};
    // (Of more than half a turn, the ends lie that near only where the radius
    // has all but collapsed, or the arc turns all but a whole turn: that one
    // stays an arc. As a line it left out the whole of the outer loop of a
    // crescent whose tips lie 1e-7 apart.)
    static const Decimal kHalfTurn(180), kCollapsed(1e-4);
    const Decimal towardCentre = element.sweep.Sign() > 0 ? OffsetDist : -OffsetDist;
    // (Most arcs turn by at most half a turn, told from the coefficient c
    // and scale s of the sweep without the exact comparison: c <= 180 10^s,
    // exact in 128 bits.)
    const bool wholeTurn =
        element.sweep.Coefficient() > 180 * decimal_detail::kPow10Wide[static_cast<std::size_t>(element.sweep.Scale())] &&
        Abs(element.sweep) > kHalfTurn && Abs(r1 - towardCentre) > kCollapsed;
    if (!wholeTurn && DecEqualAt(a.seg.p1, a.seg.p2, 5)) {
        if (DecEqualAt(a.seg.p1, a.seg.p2, kDegenerateDecimals)) {
            a.skip = true;
            return;
        }
        // A radius left, however small: the arc stays (the round end of a
        // slot a hair wider than the tool; as a line it cut that end
        // straight, up to the radius short of it).
        if (KeepsARadius(element, a)) return;
        // Otherwise a radius within a few millionths of the distance, gone
        // through the centre or onto it at an end: the arc has all but
        // collapsed, yet its ends lie apart, and the joins about the
        // source ends must start and end exactly there (moving a join's end
        // onto the other's would bend the join off its radius). A line
        // bridges them, running backwards where the distance went through
        // the centre.
        a.isline = true;
        a.center = {};
        a.sweep = Decimal();
        a.compsw = towardCentre > r1;
        return;
    }
    // An offset start on the other side of the centre: the distance went
    // through the centre and the arc runs backwards.
    //
    // Mostly told without the start's doubles: it lies at c + d1 (1 - t / r)
    // for the source start's difference d1 = p1 - c, t the distance towards
    // the centre and r its radius in double (h1: the units' radius is it in
    // 15 digits, within 6e-15 of |d1|; the quotients, products and sums
    // round by less than 1e-18 where every point lies below 1e9). Each
    // component's factor then lies within 1e-14 |t| / h1 + 2e-16 |f| of
    // f = 1 - t / h1, and the two factors differ by the quotients' rounding
    // alone (below 1e-27 |t| / h1: their divisor is the same). With |f|
    // above 1e-6 (1 + |t| / h1) and h1 |f| above 1e-6 the start's direction
    // from c lies within 1e-9 degrees of d1's (f > 0) or of its opposite
    // (f < 0): clearly apart from the bounds of a degree.
    const double h1 = std::sqrt(f1x * f1x + f1y * f1y), t = towardCentre.ToDouble();
    const double f = h1 > 0 ? 1 - t / h1 : 0;
    if (h1 > 0 && std::fabs(f) > 1e-6 * (1 + std::fabs(t) / h1) && h1 * std::fabs(f) > 1e-6 && BelowBillion(p1) &&
        BelowBillion(c) && BelowBillion(a.seg.p1)) {
        if (f < 0) a.compsw = true;
        return;
    }
    if (OppositeDirections(p1, f1x, f1y, a.seg.p1, c)) a.compsw = true;
}

void OffsetEngine::OffsetElements(const ProfileList& chain) {
    ProfWorkTop = 0;
    ProfWorkEmpty = true;
    StartSaved = false;
    JoinNext = false;
    ProfWork.clear();
    ProfWork.reserve(2 * chain.size() + 1);  // every element and a join before it, and the closing join
    LastSource = FirstSource = nullptr;
    OffsetSource = OffsetSide < osLeft ? &chain : nullptr;
    LastEndCorner = nullptr;
    StartNormalAt = -1;
    SetJoinTests(*this);
    HadShortFold = false;
    ShortFoldsAt.clear();
    // (An element's units where the chain has none kept. Not cleared whole
    // at every element, which the compiler does by a string store, slow to
    // start: LineOffset and ArcOffset make every unit they read but an
    // arc's directions at an end of no radius, left zero.)
    ElementUnits fresh;
    for (const ProfileElement& e : chain) {
        if (e.skip || !e.cut) continue;
        if (!StartSaved) {
            StartSaved = true;
            StartNormalAt = -1;
            PathStartIdx = ProfWorkTop;
            PathStart = e.seg.p1;
            FirstSource = &e;
        }
        if (Units != nullptr) {
            Unit = &Units[&e - chain.data()];
        } else {
            fresh.known = false;
            fresh.n0x = fresh.n0y = fresh.n1x = fresh.n1y = 0;
            Unit = &fresh;
        }
        if (e.isline) LineOffset(e);
        else ArcOffset(e);
        Unit = nullptr;
        LastSource = &e;
        if (!ProfWork.empty()) LastEnd = ProfWork[static_cast<std::size_t>(ProfWorkTop)].seg.p2;
        JoinNext = true;
        if (StartSaved && e.seg.p2 == PathStart) {
            StartSaved = false;
            // A sub-path of points alone (lines of no length) made no
            // element, and there is nothing to close.
            if (ProfWork.empty()) continue;
            const DecPoint first = ProfWork[static_cast<std::size_t>(PathStartIdx)].seg.p1;
            if (!DecEqualAt(first, LastEnd, 5)) {
                // The closing join about the corner where the sub-path closes
                // (where the sub-path's first element starts: its start
                // moved as the one of the element at StartNormalAt).
                if (DeferFoldSweeps && StartNormalAt == PathStartIdx && LastEndCorner == &e.seg.p2 &&
                    ClearlyFolds(*this, e.seg.p2, LastEndNormalX, LastEndNormalY, StartNormalX, StartNormalY)) {
                    ProfileElement& j = NewJoin(*this, e.seg.p2, LastEnd, first);
                    j.compsw = !(j.skip = IsShortFold(j));
                    if (j.skip) SettleSweep(j);
                    else j.sweepDue = true, j.sweep = Sgn(OffsetDist);
                    continue;
                }
                ProfileElement& j = AppendJoin(*this, e.seg.p2, LastEnd, first);
                TurnAsTheChain(j, e, *FirstSource, e.seg.p2, ChainHand == 1, OffsetDist > 0, OffsetSource);
                if (Sgn(j.sweep) == Sgn(OffsetDist)) j.compsw = !(j.skip = IsShortFold(j));
            }
        }
    }
}

}  // namespace morv
