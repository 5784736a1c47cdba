#include "toolpath/decimal_intersections.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <tuple>

#include "core/tracer.h"
#include "toolpath/decimal_geometry_internal.h"
#include "toolpath/decimal_wide.h"

namespace morv {

using namespace geometry_detail;

namespace {

const Decimal kShortSegment(1e-07);
// The squared length of the shortest segment the offset search meets with
// arcs: down to segments 1e-8 long, whose squared length keeps 12 digits in
// Decimal's 28 decimals.
const Decimal kShortestSearched(1e-16);

// The nearest double of the discriminant LineArcIntersects makes near a
// tangent, disc = b^2 - (fx^2 + fy^2 - r2) (4 a), where double-double
// arithmetic tells it; false where it cannot tell it, or that disc lies
// above zero. Its Decimal steps round each product, sum and difference
// once, to 96 bits or to 28 decimals: within rho = 2^-92 of the value plus
// alpha = 5e-29. Each step's error carried on (first order, a tenth added
// for the rest) leaves disc within E_dec below of the value the same
// Decimals give exactly. The double-double steps, from the Decimals each
// within 2^-99, each product within 2^-102 of its magnitude and each sum
// within 2^-104 of its operands', leave their value within 2^-97 of M, the
// sum of the magnitudes of the terms (b^2, 4 a (fx^2 + fy^2 + r2 + |fx^2 +
// fy^2 - r2|) and the product): 2^-95 M is allowed. Where every value
// within both bounds of the estimate lies strictly between the midpoints
// about one double (above zero), that double is disc's nearest, which is
// all the root of disc takes of it.
//
// With `squared` false, r2 is the radius r itself and disc is made as the
// test away from a tangent makes it, from r^2 rounded once more (the Decimal
// product r r, within rho |r^2| + alpha besides): its estimate squares r's
// (within 2^-98 of r^2 with its own rounding), which leaves the estimate
// within 2^-96 of M, inside the bound. There every term is also held below
// 1e27 in magnitude, so that none of the Decimal steps this stands for
// could overflow.
//
// (With kFused, fused multiply-adds make the products: each is then exact
// or within the same bounds.)
//
// Here from the double-doubles of the Decimals (that of r2 within er of the
// Decimal r2 the discriminant takes, besides the 2^-95 M allowed: 0 where
// it is the Decimal's own; rho |r2| + alpha where `squared` is false); with
// `modest`, every term held below 1e27 as above.
template <bool kFused>
[[gnu::always_inline]] inline bool NearestDiscOfWides(const WideOf<kFused>& wb, const WideOf<kFused>& wx,
                                                      const WideOf<kFused>& wy, const WideOf<kFused>& wr, double er,
                                                      const WideOf<kFused>& wa4, bool modest, double& nearest) {
    using W = WideOf<kFused>;
    const W bb = wb * wb, ff = wx * wx + wy * wy, g = ff + -wr, x = g * wa4, d = bb + -x;
    const double mb = std::fabs(bb.hi), mff = std::fabs(ff.hi), mr = std::fabs(wr.hi), mg = std::fabs(g.hi);
    const double ma4 = std::fabs(wa4.hi), mx = std::fabs(x.hi), h = d.hi;
    if (!(h > 1e-280 && h < 1e280 && mb < 1e280 && mff < 1e280 && mx < 1e280 && ma4 < 1e280)) return false;
    if (modest && !(std::max({mb, mff, mr, mg, ma4, mx}) < 1e27)) return false;
    constexpr double kRho = 0x1p-92, kAlpha = 5e-29;
    const double eb = kRho * mb + kAlpha, eff = 2 * kRho * mff + 3 * kAlpha, eg = eff + er + kRho * mg + kAlpha;
    const double e4 = kRho * ma4 + kAlpha, ex = ma4 * eg + mg * e4 + eg * e4 + kRho * mx + kAlpha;
    const double dec = 1.1 * (eb + ex + kRho * h + kAlpha);
    const double wide = 0x1p-95 * (mb + ma4 * (mff + mr + mg) + mx);
    const double e = dec + wide;
    // (The doubles next to h, a positive normal double, by its bits.)
    const auto bits = std::bit_cast<uint64_t>(h);
    const double below = (h - std::bit_cast<double>(bits - 1)) / 2, above = (std::bit_cast<double>(bits + 1) - h) / 2;
    if (!(d.lo + below > 1.001 * e && above - d.lo > 1.001 * e)) return false;
    nearest = h;
    return true;
}

template <bool kFused, bool squared>
[[gnu::always_inline]] inline bool NearestDiscWith(const Decimal& b, const Decimal& fx, const Decimal& fy,
                                                   const Decimal& r2, const Decimal& a, double& nearest) {
    using W = WideOf<kFused>;
    const W wb = WideOfDecimal<kFused>(b), wx = WideOfDecimal<kFused>(fx), wy = WideOfDecimal<kFused>(fy);
    W wr = WideOfDecimal<kFused>(r2);
    if constexpr (!squared) wr = wr * wr;
    const W wa4 = WideOfDecimal<kFused>(a) * 4.0;
    constexpr double kRho = 0x1p-92, kAlpha = 5e-29;
    const double er = squared ? 0 : kRho * std::fabs(wr.hi) + kAlpha;
    return NearestDiscOfWides<kFused>(wb, wx, wy, wr, er, wa4, !squared, nearest);
}

// NearestDiscWith of the arc's squared radius at its end as
// DecArc::EndSquaredRadius makes it (ex = x2 - cx and ey = y2 - cy, their
// squares and their sum, each a Decimal step), without making it: its
// double-double estimate is made from those of the four coordinates
// (each within 2^-99 of its value, their difference within 2^-101 of
// their magnitudes more: within Ex = 2^-98 (|x2| + |cx|) of ex, and
// likewise in y), squared and summed (within 2^-100 of the squares'
// magnitudes with their error Ex (2 |ex| + Ex) each); the Decimal steps
// lie off the exact value by the roundings of both differences (d =
// rho |ex| + alpha, moving the square by d (2 |ex| + d)), of both
// squares and of their sum (rho of each and alpha), twice rho of the
// squares' sum allowed and a tenth for the rest. Both bounds together are
// the error of the estimate of r2 the discriminant's bound carries on.
// The squares and their sum are held below 1e27 in magnitude (none of
// the steps left out could overflow).
// (The estimate and its bound are the arc's own: made once, kept with it,
// as most arcs are a side of two folds.)
template <bool kFused>
[[gnu::always_inline]] inline bool NearestDiscAtEndWith(const Decimal& b, const Decimal& fx, const Decimal& fy,
                                                        const DecArc& arc, const Decimal& a, double& nearest) {
    using W = WideOf<kFused>;
    W wr;
    double doubt = -1;
    if (!arc.KeptEndSquaredEstimate(wr.hi, wr.lo, doubt)) {
        const W wcx = WideOfDecimal<kFused>(arc.cx), wcy = WideOfDecimal<kFused>(arc.cy);
        const W wx2 = WideOfDecimal<kFused>(arc.x2), wy2 = WideOfDecimal<kFused>(arc.y2);
        const W wex = wx2 + -wcx, wey = wy2 + -wcy;
        wr = wex * wex + wey * wey;
        const double errX = 0x1p-98 * 1.001 * (std::fabs(wx2.hi) + std::fabs(wcx.hi));
        const double errY = 0x1p-98 * 1.001 * (std::fabs(wy2.hi) + std::fabs(wcy.hi));
        const double ux = 1.001 * std::fabs(wex.hi) + errX, uy = 1.001 * std::fabs(wey.hi) + errY;
        if (ux < 1e13 && uy < 1e13) {
            constexpr double kRho = 0x1p-92, kAlpha = 5e-29;
            const double dx = kRho * ux + kAlpha, dy = kRho * uy + kAlpha;
            const double squares = (ux + dx) * (ux + dx) + (uy + dy) * (uy + dy);
            const double dec = 1.1 * ((2 * ux + dx) * dx + (2 * uy + dy) * dy + 2 * kRho * squares + 3 * kAlpha);
            const double wide = (2 * ux + errX) * errX + (2 * uy + errY) * errY + 0x1p-100 * (ux * ux + uy * uy);
            doubt = dec + wide;
        }
        arc.KeepEndSquaredEstimate(wr.hi, wr.lo, doubt);
    }
    if (!(doubt >= 0)) return false;
    const W wb = WideOfDecimal<kFused>(b), wx = WideOfDecimal<kFused>(fx), wy = WideOfDecimal<kFused>(fy);
    const W wa4 = WideOfDecimal<kFused>(a) * 4.0;
    return NearestDiscOfWides<kFused>(wb, wx, wy, wr, doubt, wa4, false, nearest);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
template <bool squared>
[[gnu::target("fma")]] bool FusedNearestDisc(const Decimal& b, const Decimal& fx, const Decimal& fy, const Decimal& r2,
                                             const Decimal& a, double& nearest) {
    return NearestDiscWith<true, squared>(b, fx, fy, r2, a, nearest);
}
#endif

// NearestDiscWith, with fused multiply-adds where the processor has them.
template <bool squared = true>
[[gnu::always_inline]] inline bool NearestDisc(const Decimal& b, const Decimal& fx, const Decimal& fy,
                                               const Decimal& r2, const Decimal& a, double& nearest) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (kHaveFusedMultiplyAdd) return FusedNearestDisc<squared>(b, fx, fy, r2, a, nearest);
#endif
    return NearestDiscWith<false, squared>(b, fx, fy, r2, a, nearest);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
[[gnu::target("fma")]] bool FusedNearestDiscAtEnd(const Decimal& b, const Decimal& fx, const Decimal& fy,
                                                  const DecArc& arc, const Decimal& a, double& nearest) {
    return NearestDiscAtEndWith<true>(b, fx, fy, arc, a, nearest);
}
#endif

// NearestDiscAtEndWith, with fused multiply-adds where the processor has
// them.
[[gnu::always_inline]] inline bool NearestDiscAtEnd(const Decimal& b, const Decimal& fx, const Decimal& fy,
                                                    const DecArc& arc, const Decimal& a, double& nearest) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (kHaveFusedMultiplyAdd) return FusedNearestDiscAtEnd(b, fx, fy, arc, a, nearest);
#endif
    return NearestDiscAtEndWith<false>(b, fx, fy, arc, a, nearest);
}

// Whether the line from (lx1, ly1) to (lx2, ly2) (the doubles within a few
// units of the last place of exact coordinates) certainly meets the arc's
// circle (through its end) so nearly tangent that LineArcIntersects works
// its discriminant out from the squared radius, with every quantity that
// test and the discriminant it drops take far below where a Decimal could
// overflow. False where that is not certain (the exact test decides).
//
// The discriminant over 4 is |D|^2 r^2 - (F x D)^2 (D the line's direction,
// F its start from the centre, r the end radius: (F.D)^2 + (F x D)^2 is
// |F|^2 |D|^2), worked out here in double. Its bound `slack` takes in the
// errors of the differences (the coordinates' doubles off by up to a few
// units of their last place, 2.5e-15 of each magnitude allowed), of the
// radius (DecArc's root of the exact squares rounded to 15 digits: 1e-14
// of it, besides the differences' errors), the rounding of the double
// products (1e-15 of each) and the Decimal arithmetic's (28 digits, 1e-25
// of the terms). Where the estimate and its slack lie below half the
// threshold and the estimates of a and r^4 within a few percent of the
// doubles the exact test takes, that test's discriminant lies below its
// threshold as well.
[[gnu::always_inline]] inline bool CertainlyNearTangent(const DecArc& arc, double lx1, double ly1, double lx2,
                                                        double ly2) {
    const double cx = arc.RoughCx(), cy = arc.RoughCy();
    const double ex = arc.RoughX2() - cx, ey = arc.RoughY2() - cy;
    const double r = std::sqrt(ex * ex + ey * ey);
    const double fx = lx1 - cx, fy = ly1 - cy, dx = lx2 - lx1, dy = ly2 - ly1;
    const double errF = 2.5e-15 * (std::fabs(lx1) + std::fabs(ly1) + std::fabs(cx) + std::fabs(cy));
    const double errD = 2.5e-15 * (std::fabs(lx1) + std::fabs(ly1) + std::fabs(lx2) + std::fabs(ly2));
    const double errR =
        2.5e-15 * (std::fabs(arc.RoughX2()) + std::fabs(arc.RoughY2()) + std::fabs(cx) + std::fabs(cy)) + 1e-14 * r;
    const double sizeF = std::fabs(fx) + std::fabs(fy), sizeD = std::fabs(dx) + std::fabs(dy);
    // (The slack below is never negative: an estimate at or above the bound
    // without it is so with it, and the rest is not made.)
    const double a = dx * dx + dy * dy, r2 = r * r, cross = fx * dy - fy * dx;
    const double quarter = a * r2 - cross * cross, bound = 0.5 * (a * 4 * kNearTangent * Pow4(r));
    if (4 * quarter >= bound) return false;
    // Modest: the exact test's limits with room, and no product of the
    // discriminants (|F|^2 |D|^2 and r^2 |D|^2 times 4 and less) near
    // overflow.
    if (!(r + errR < 0.99 * kNearTangentLimit && sizeF + errF < 0.99 * kNearTangentLimit &&
          sizeD + errD < 0.99 * kNearTangentLimit))
        return false;
    const double errA = (2 * sizeD + 2 * errD) * errD + 1e-15 * a;
    if (!(errA < 0.01 * a && errR < 0.01 * r)) return false;
    const double big = 4 * (sizeF * sizeF + r * r + 1) * (sizeD * sizeD + 1);
    if (!(big < 1e26)) return false;
    const double errCross = sizeF * errD + sizeD * errF + errF * errD + 1e-15 * (std::fabs(fx * dy) + std::fabs(fy * dx));
    const double errR2 = (2 * r + errR) * errR + 1e-15 * r2;
    const double slack = errA * r2 + a * errR2 + errA * errR2 + 1e-15 * a * r2 +
                         (2 * std::fabs(cross) + errCross) * errCross + 1e-15 * cross * cross + 1e-25 * big;
    return 4 * (quarter + slack) < bound;
}

// DecFindLineArcIntersects of segments whose squared length is above
// `shortest`; without `uncountedWritten`, a root whose point certainly
// misses the arc may leave its point unwritten. `rough`, where given,
// holds doubles within three units in the last place of lx1, ly1, lx2 and
// ly2. `run`, where given, is the segment's run (reversed: from (lx2, ly2)
// to (lx1, ly1)). (Its commonest sums and products made inline, as
// DecFindSegSegIntersect's are.)
int16_t LineArcIntersects(const DecArc& arc, const Decimal& lx1, const Decimal& ly1, const Decimal& lx2,
                          const Decimal& ly2, Decimal& p1x, Decimal& p1y, Decimal& p2x, Decimal& p2y,
                          const Decimal& shortest, bool uncountedWritten, const std::array<double, 4>* rough = nullptr,
                          const DecSquaredRun* run = nullptr, bool reversed = false) {
    const Decimal& cx = arc.cx;
    const Decimal& cy = arc.cy;
    // Where the line certainly meets the circle nearly tangent (see below),
    // the discriminant from the radius is never used: neither it nor the
    // radius is made.
    const bool nearTangent =
        !QuickPathsAllowed() ? false
        : rough != nullptr
            ? CertainlyNearTangent(arc, (*rough)[0], (*rough)[1], (*rough)[2], (*rough)[3])
            : CertainlyNearTangent(arc, lx1.ToDoubleRough(), ly1.ToDoubleRough(), lx2.ToDoubleRough(), ly2.ToDoubleRough());
    // (A run taken the other way round is the same digits negated, its
    // squared length the same.)
    const Decimal dx = run == nullptr ? Minus(lx2, lx1) : reversed ? -run->dx : run->dx;
    const Decimal dy = run == nullptr ? Minus(ly2, ly1) : reversed ? -run->dy : run->dy;
    const Decimal a = run == nullptr ? Plus(Times(dx, dx), Times(dy, dy)) : run->SquaredLength();
    // The differences from the centre, -b, 2a, 4a, b^2, |F|^2 and the root's
    // Decimal serve more than once each: made once.
    const Decimal fx = Minus(lx1, cx), fy = Minus(ly1, cy);
    const Decimal b = 2 * Plus(Times(fx, dx), Times(fy, dy));
    // (Where double-double arithmetic tells the nearest double of disc,
    // which is all its root takes of it, neither disc nor b^2, 4a and |F|^2
    // are made: see NearestDisc. Away from a tangent, that of disc from the
    // radius, where the test below, which takes its double alone, keeps it.)
    const double nearA = a.ToDouble();
    double discNearest = 0;
    bool discTold = false;
    if (!QuickPathsAllowed()) {
        // (The exact steps below.)
    } else if (nearTangent) {
        // (The squared radius is made only where its estimate cannot tell.)
        discTold = NearestDiscAtEnd(b, fx, fy, arc, a, discNearest) ||
                   NearestDisc(b, fx, fy, arc.EndSquaredRadius(), a, discNearest);
    } else if (NearestDisc<false>(b, fx, fy, arc.EndRadius(), a, discNearest)) {
        const double nearR = arc.EndRadius().ToDouble();
        discTold = !(discNearest < nearA * 4 * kNearTangent * Pow4(nearR) && nearR < kNearTangentLimit &&
                     std::max({std::fabs(fx.ToDouble()), std::fabs(fy.ToDouble()), std::fabs(dx.ToDouble()),
                               std::fabs(dy.ToDouble())}) < kNearTangentLimit);
    }
    Decimal bb, fourA, ff;
    if (!discTold) bb = b * b, fourA = a * 4, ff = fx * fx + fy * fy;
    Decimal disc;
    if (!nearTangent && !discTold) {
        const Decimal& r = arc.EndRadius();
        const Decimal c = ff - r * r;
        disc = bb - c * fourA;
    }
    p1x = p1y = p2x = p2y = 0;
    int16_t count = 0;
    // (a clearly above the shortest by their nearest doubles is above it.)
    if (!(QuickPathsAllowed() && nearA > 1.001 * shortest.ToDouble()) && a <= shortest) return 0;
    // disc / 4a is r^2 - p^2, p the distance of the line from the centre.
    if (discTold) {
        // (disc lies above zero.)
    } else if (nearTangent) {
        disc = bb - (ff - arc.EndSquaredRadius()) * fourA;
    } else {
        const double nearR = arc.EndRadius().ToDouble();
        if (disc.ToDouble() < nearA * 4 * kNearTangent * Pow4(nearR) && nearR < kNearTangentLimit &&
            std::max({std::fabs(fx.ToDouble()), std::fabs(fy.ToDouble()), std::fabs(dx.ToDouble()),
                      std::fabs(dy.ToDouble())}) < kNearTangentLimit) {
            disc = bb - (ff - arc.EndSquaredRadius()) * fourA;
        }
    }
    if (!discTold && disc < 0) return 0;
    // (QuickOnArc takes rough doubles of the point as well as its nearest.)
    auto onArc = [&](const Decimal& x, const Decimal& y) { return OnArc(arc, x, y, x.ToDoubleRough(), y.ToDoubleRough()); };
    // The point at t along the line, where it lies on the line. The root
    // carries 15 digits: a meeting at a line's end may come out a hair
    // beyond it (past the end of one line and before the start of the next,
    // missed by both); within 5e-11 of an end (as an arc's ends are taken)
    // it is that end.
    const double length = std::sqrt(nearA);
    const auto pointAt = [&](const Decimal& t, Decimal& x, Decimal& y) {
        const bool within = InUnitRange(t);
        if (!within) {
            const double td = t.ToDouble(), beyond = (td < 0 ? -td : td - 1) * length;
            if (!(beyond < kBeyondEndTolerance)) return false;
        }
        if (within) {
            x = Plus(lx1, Times(dx, t));
            y = Plus(ly1, Times(dy, t));
            return true;
        }
        const Decimal& ex = t < 0 ? lx1 : lx2;
        const Decimal& ey = t < 0 ? ly1 : ly2;
        if (!(Abs(lx1 + dx * t - ex) < kDecEndTolerance && Abs(ly1 + dy * t - ey) < kDecEndTolerance)) return false;
        x = ex;
        y = ey;
        return true;
    };
    const Decimal minusB = -b, twiceA = a * 2;
    if (!discTold && disc == 0) {
        if (pointAt(minusB / twiceA, p1x, p1y) && onArc(p1x, p1y)) count = 1;
        return count;
    }
    const Decimal s = discTold ? Decimal(std::sqrt(discNearest)) : Decimal(Sqrt(disc));
    // A root that lies clearly beyond the segment, past an end by more than
    // twice the hair pointAt takes for the end, gives no point: it is not
    // worked out. Its double (-b + s or -b - s over 2a, from the rough
    // doubles of the three, each within 3 units of the last place) lies
    // within (4.2u (|b| + |s|) + 1e-28) / 2a + 8u |t| + 1e-27 of the root
    // the Decimals make (u = 2^-53; the Decimals round each step to 28
    // digits); past the bound below by that, the root is beyond 1 (or 0)
    // by more than 2e-10 / length + 4u, and pointAt's own double of it lies
    // beyond the hair. (Roots that might not fit a Decimal are worked out,
    // failing as before. Twice the nearest double of a lies within half a
    // unit of the last place, and 1e-28 of it, of 2a.)
    const double minusBd = minusB.ToDoubleRough(), sd = s.ToDoubleRough(), twiceAd = 2 * nearA;
    const auto clearlyBeyond = [&](double numerator) {
        const double t = numerator / twiceAd;
        const double err =
            (6e-16 * (std::fabs(minusBd) + std::fabs(sd)) + 1e-28) / twiceAd + 1e-15 * std::fabs(t) + 1e-27;
        const double hair = 2 * kBeyondEndTolerance / length + 1e-15;
        return QuickPathsAllowed() && std::fabs(minusBd) + std::fabs(sd) < 1e27 && std::fabs(t) < 1e27 &&
               (t - err > 1 + hair || t + err < -hair);
    };
    if (!clearlyBeyond(minusBd + sd) && pointAt((minusB + s) / twiceA, p1x, p1y) && onArc(p1x, p1y)) count = 1;
    if (clearlyBeyond(minusBd - sd)) return count;
    // A second root clearly inside the segment whose point, as its double
    // tells it, certainly misses the arc is not worked out either (where
    // its point need not be written). The point's double lies within
    // 1.001 |dx| e + 5u |dx t| + 4u |x1| + 3u |x| + 1e-26 (|dx t| + |x|) +
    // 1e-27 of the point the Decimals make (e the root's bound above, the
    // rough doubles of dx and x1 within 3u of them), and its nearest
    // double within u |x| more.
    if (!uncountedWritten) {
        const double t = (minusBd - sd) / twiceAd;
        const double errT =
            (6e-16 * (std::fabs(minusBd) + std::fabs(sd)) + 1e-28) / twiceAd + 1e-15 * std::fabs(t) + 1e-27;
        if (t - errT > 0 && t + errT < 1) {
            const auto near = [&](double f, const Decimal& run, double& err) {
                const double r = run.ToDoubleRough(), along = r * t, at = f + along;
                err = 1.01 * (1.001 * std::fabs(r) * errT + 6e-16 * std::fabs(along) + 5e-16 * std::fabs(f) +
                               5e-16 * std::fabs(at) + 1e-26 * (std::fabs(along) + std::fabs(at)) + 1e-27);
                return at;
            };
            double errX = 0, errY = 0;
            const double x = near(rough != nullptr ? (*rough)[0] : lx1.ToDoubleRough(), dx, errX),
                         y = near(rough != nullptr ? (*rough)[1] : ly1.ToDoubleRough(), dy, errY);
            if (arc.ClearlyOffNear(x, y, std::max(errX, errY))) return count;
        }
    }
    const Decimal t2 = (minusB - s) / twiceA;
    if (count == 1) {
        const Decimal x1 = p1x, y1 = p1y;
        // (Both roots a hair beyond the same end: the one point.)
        if (pointAt(t2, p2x, p2y) && onArc(p2x, p2y) && !(p2x == x1 && p2y == y1)) count = 2;
    } else if (pointAt(t2, p1x, p1y) && onArc(p1x, p1y)) {
        count = 1;
    }
    return count;
}

}  // namespace

int16_t DecFindLineArcIntersects(const DecArc& arc, const Decimal& lx1, const Decimal& ly1, const Decimal& lx2,
                                 const Decimal& ly2, Decimal& p1x, Decimal& p1y, Decimal& p2x, Decimal& p2y) {
    MORV_TRACE("DecFindLineArcIntersects");
    return LineArcIntersects(arc, lx1, ly1, lx2, ly2, p1x, p1y, p2x, p2y, kShortSegment, true);
}

namespace {
// the segment: neither clearly outside it nor clearly inside it (by 1e-9
// of the coordinates `size`, far beyond the doubles' rounding).
bool StartCircleMayMeet(const DecArc& arc, double start, double size, double lx1, double ly1, double lx2, double ly2) {
    const double cx = arc.NearCx(), cy = arc.NearCy();
    const double margin = 1e-9 * (size + std::fabs(lx1) + std::fabs(ly1) + std::fabs(lx2) + std::fabs(ly2));
    // Both ends inside the circle: the segment is.
    if (std::hypot(lx1 - cx, ly1 - cy) < start - margin && std::hypot(lx2 - cx, ly2 - cy) < start - margin) return false;
    // The segment's nearest point to the centre beyond it.
    const double dx = lx2 - lx1, dy = ly2 - ly1, l2 = dx * dx + dy * dy;
    const double t = l2 > 0 ? std::clamp(((cx - lx1) * dx + (cy - ly1) * dy) / l2, 0.0, 1.0) : 0.0;
    return !(std::hypot(lx1 + t * dx - cx, ly1 + t * dy - cy) > start + margin);
}

// Whether the arc bulges from its chord by no more than its ends lie off one
// circle (`start` and `end` its radii there): its chord then stands for it
// as well as either circle.
bool FlatterThanItsEndsAreOff(const DecArc& arc, double start, double end) {
    const double dx = arc.NearX2() - arc.NearX1(), dy = arc.NearY2() - arc.NearY1();
    const double r = std::min(start, end);
    return r > 0 && (dx * dx + dy * dy) / (8 * r) <= std::fabs(start - end);
}

// Whether the segments a and b may cross, told from their doubles: false
// where the ends of either lie clearly on one side of the other (by 1e-9 of
// the coordinates).
bool SegmentsMayCross(double ax1, double ay1, double ax2, double ay2, double bx1, double by1, double bx2, double by2) {
    const double size = 1 + std::fabs(ax1) + std::fabs(ay1) + std::fabs(ax2) + std::fabs(ay2) + std::fabs(bx1) +
                        std::fabs(by1) + std::fabs(bx2) + std::fabs(by2);
    const auto side = [&](double x1, double y1, double x2, double y2, double px, double py) {
        const double dx = x2 - x1, dy = y2 - y1, l = std::hypot(dx, dy);
        const double c = (px - x1) * dy - (py - y1) * dx, m = 1e-9 * size * (l + 1e-300);
        return c > m ? 1 : c < -m ? -1 : 0;
    };
    const int a1 = side(bx1, by1, bx2, by2, ax1, ay1), a2 = side(bx1, by1, bx2, by2, ax2, ay2);
    const int b1 = side(ax1, ay1, ax2, ay2, bx1, by1), b2 = side(ax1, ay1, ax2, ay2, bx2, by2);
    return !((a1 != 0 && a1 == a2) || (b1 != 0 && b1 == b2));
}

}  // namespace

// An arc whose start was put on the end of the element before it (or cut
// at a crossing found on another element) may lie a few 1e-9 off the circle
// through its end at its start, after many passes of a pocket a few 1e-8:
// taken about that circle alone, a line crossing it nearly tangent near its
// start (the offsets of a line and an arc about a corner turning by a
// thousandth of a degree, where they fold back over each other) meets that
// circle far before the arc's start, and the crossing was missed (the fold
// between them was never cut out, and a pocket of an ordinary outline was
// refused). Where nothing is found so, the circle through the start is
// tried: the same arc from its end back to its start; and where the arc
// bulges from its chord by no more than its ends lie off one circle (a
// short one), its chord, where it crosses the segment.
namespace {

// DecFindShortLineArcIntersects, with the rough doubles of the line's ends
// where given (see LineArcIntersects).
int16_t ShortLineArcIntersects(const DecArc& arc, const Decimal& lx1, const Decimal& ly1, const Decimal& lx2,
                               const Decimal& ly2, const std::array<double, 4>* rough, Decimal& p1x, Decimal& p1y,
                               Decimal& p2x, Decimal& p2y, const DecSquaredRun* run = nullptr, bool reversed = false) {
    const int16_t found =
        LineArcIntersects(arc, lx1, ly1, lx2, ly2, p1x, p1y, p2x, p2y, kShortestSearched, false, rough, run, reversed);
    double start = 0, end = 0, size = 0;
    if (found > 0 || !EndsOffOneCircle(arc, start, end, size)) return found;
    const double x1 = lx1.ToDoubleRough(), y1 = ly1.ToDoubleRough(), x2 = lx2.ToDoubleRough(), y2 = ly2.ToDoubleRough();
    if (StartCircleMayMeet(arc, start, size, x1, y1, x2, y2)) {
        const DecArc back(arc.cx, arc.cy, arc.x2, arc.y2, arc.x1, arc.y1, -arc.sweep);
        const int16_t n =
            LineArcIntersects(back, lx1, ly1, lx2, ly2, p1x, p1y, p2x, p2y, kShortestSearched, false, rough, run, reversed);
        if (n > 0) return n;
    }
    p1x = p1y = p2x = p2y = 0;
    const auto squaredLength = [&] {
        if (run != nullptr) return run->SquaredLength();
        const Decimal dx = lx2 - lx1, dy = ly2 - ly1;
        return dx * dx + dy * dy;
    };
    if (!(squaredLength() > kShortestSearched) || !FlatterThanItsEndsAreOff(arc, start, end) ||
        !SegmentsMayCross(x1, y1, x2, y2, arc.NearX1(), arc.NearY1(), arc.NearX2(), arc.NearY2()))
        return 0;
    Decimal ix, iy;
    if (DecFindSegSegIntersect(lx1, ly1, lx2, ly2, arc.x1, arc.y1, arc.x2, arc.y2, ix, iy) != 1) return 0;
    p1x = ix;
    p1y = iy;
    return 1;
}

}  // namespace

int16_t DecFindShortLineArcIntersects(const DecArc& arc, const Decimal& lx1, const Decimal& ly1, const Decimal& lx2,
                                      const Decimal& ly2, Decimal& p1x, Decimal& p1y, Decimal& p2x, Decimal& p2y) {
    MORV_TRACE("DecFindShortLineArcIntersects");
    return ShortLineArcIntersects(arc, lx1, ly1, lx2, ly2, nullptr, p1x, p1y, p2x, p2y);
}

int16_t DecFindShortLineArcIntersects(const DecArc& arc, const Decimal& lx1, const Decimal& ly1, const Decimal& lx2,
                                      const Decimal& ly2, const std::array<double, 4>& rough, Decimal& p1x,
                                      Decimal& p1y, Decimal& p2x, Decimal& p2y) {
    MORV_TRACE("DecFindShortLineArcIntersects");
    return ShortLineArcIntersects(arc, lx1, ly1, lx2, ly2, &rough, p1x, p1y, p2x, p2y);
}

int16_t DecFindShortLineArcIntersects(const DecArc& arc, const Decimal& lx1, const Decimal& ly1, const Decimal& lx2,
                                      const Decimal& ly2, const std::array<double, 4>& rough, const DecSquaredRun& run,
                                      bool reversed, Decimal& p1x, Decimal& p1y, Decimal& p2x, Decimal& p2y) {
    MORV_TRACE("DecFindShortLineArcIntersects");
    return ShortLineArcIntersects(arc, lx1, ly1, lx2, ly2, &rough, p1x, p1y, p2x, p2y, &run, reversed);
}

int16_t DecFindLineArcIntersects(Decimal cx, Decimal cy, Decimal ax1, Decimal ay1, Decimal ax2, Decimal ay2,
                                 Decimal sweep, Decimal lx1, Decimal ly1, Decimal lx2, Decimal ly2, Decimal& p1x,
                                 Decimal& p1y, Decimal& p2x, Decimal& p2y) {
    return DecFindLineArcIntersects(DecArc(cx, cy, ax1, ay1, ax2, ay2, sweep), lx1, ly1, lx2, ly2, p1x, p1y, p2x, p2y);
}

}  // namespace morv
