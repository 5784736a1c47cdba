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
// Whether u = (ex d1y + ey d1x) / d lies in [0, 1]: 1 or 0 where the doubles
// of the five Decimals decide it, -1 where only the exact quotient can. The
// doubles (ToDoubleRough: each within three units in the last place) and
// their products, sum and quotient are off from the exact ones by some
// 2e-15 of the products' size over |d| and of |u|; the Decimal products and
// sum round to at most 28 decimals, which puts them off by up to 1.5e-28
// besides (over |d| in u). The slack is more than fifty times both. Where the
// products or u could come near the largest Decimal the exact quotient
// decides. (The rough doubles are given: ex, ey, d1x, d1y and d in order.)
int QuickUnitRange(double exRough, double eyRough, double d1xRough, double d1yRough, double dRough) {
    const double a = exRough * d1yRough, b = eyRough * d1xRough, dd = dRough;
    const double size = std::fabs(a) + std::fabs(b), u = (a + b) / dd;
    if (!(size < 1e20 && std::fabs(u) < 1e20)) return -1;
    const double slack = 1e-12 * (size / std::fabs(dd) + std::fabs(u) + 1) + 1e-26 / std::fabs(dd);
    if (u > slack && u < 1 - slack) return 1;
    if (u < -slack || u > 1 + slack) return 0;
    return -1;
}

// Whether segments that cross clearly inside both are told so by doubles
// of their ends (x1, y1, x2, y2, x3, y3, x4, y4), each within 1e-15 of its
// end's magnitude (the rough doubles of the ends, within three units in
// the last place of them, are): then u (along segment 2) and t (along
// segment 1), and the quotients DecFindSegSegIntersect makes of them, lie
// in [0, 1], and neither crosses beyond 1e27, so that its tests of them
// would say so too.
//
// Each difference of ends (the runs, x1 - x3 and y3 - y1) lies within e =
// 1e-15 (m_a + m_b) + 1e-27 of its Decimal, with m the sum of the
// magnitudes of a point's coordinates: 6.7e-16 of each end for the
// doubles, 1.1e-16 of the sum for the difference in double, and below
// 1e-27 of it plus 5e-29 for the Decimal's own rounding. A sum of two
// products P + Q of such values, A B, then lies within |A| e_B + |B| e_A +
// e_A e_B of the exact products' for each, and 3e-16 (|P| + |Q|) + 1e-27
// covers the roundings of the three steps in double (2.2e-16 of the sum
// of magnitudes) and the Decimal's (6.3e-29 of the value and 5e-29 each).
// A quotient n / d in (0, 1) of values within E_n and E_d of the Decimals'
// lies within (E_n + E_d) / (|d| - E_d) of their exact quotient, the
// Decimal quotient within 1e-27 of that and the double one within 1.1e-16
// of it: the bound doubled (for its own rounding in double) and 1e-12
// added. Runs of 1e15 or more are left to the exact path.
[[gnu::noinline]] bool CrossInside(const std::array<double, 8>& end) {
    const auto [x1, y1, x2, y2, x3, y3, x4, y4] = end;
    const double d1x = x2 - x1, d1y = y2 - y1, d2x = x4 - x3, d2y = y4 - y3, ex = x1 - x3, ey = y3 - y1;
    const double d = d1y * d2x - d1x * d2y, n = -(ex * d2y + ey * d2x), m = ex * d1y + ey * d1x;
    const double t = n / -d, u = m / d;
    if (!(t > 0 && t < 1 && u > 0 && u < 1 && std::fabs(d1x) < 1e15 && std::fabs(d1y) < 1e15)) return false;
    const double m1 = std::fabs(x1) + std::fabs(y1), m2 = std::fabs(x2) + std::fabs(y2),
                 m3 = std::fabs(x3) + std::fabs(y3), m4 = std::fabs(x4) + std::fabs(y4);
    const double e1 = 1e-15 * (m1 + m2) + 1e-27, e2 = 1e-15 * (m3 + m4) + 1e-27, ee = 1e-15 * (m1 + m3) + 1e-27;
    const double a1 = std::fabs(d1x) + std::fabs(d1y), a2 = std::fabs(d2x) + std::fabs(d2y),
                 ae = std::fabs(ex) + std::fabs(ey);
    // (Each |p q| + |r s| below is at most the product of the sums.)
    const double ed = e2 * a1 + e1 * a2 + 2 * e1 * e2 + 3e-16 * a1 * a2 + 1e-27;
    const double en = e2 * ae + ee * a2 + 2 * ee * e2 + 3e-16 * ae * a2 + 1e-27;
    const double eu = e1 * ae + ee * a1 + 2 * ee * e1 + 3e-16 * ae * a1 + 1e-27;
    const double ad = std::fabs(d);
    if (!(ad > 4 * ed)) return false;
    const double slack = 2 / (ad - ed);
    const double et = (en + ed) * slack + 1e-12, eu2 = (eu + ed) * slack + 1e-12;
    return t > et && t < 1 - et && u > eu2 && u < 1 - eu2;
}

// DecFindSegSegIntersect of segments whose runs (d1x, d1y) and (d2x, d2y)
// are made; where doubles of the ends are given and tell that the segments
// cross inside both (CrossInside), the crossing without the tests.
[[gnu::always_inline]] inline int16_t SegSegIntersect(const Decimal& x1, const Decimal& y1, const Decimal& x2,
                                                      const Decimal& y2, const Decimal& x3, const Decimal& y3,
                                                      const Decimal& x4, const Decimal& y4, const Decimal& d1x,
                                                      const Decimal& d1y, const Decimal& d2x, const Decimal& d2y,
                                                      Decimal& ix, Decimal& iy,
                                                      const std::array<double, 8>* ends = nullptr) {
    if (ends != nullptr && QuickPathsAllowed() && CrossInside(*ends)) {
        // (The same steps as below.)
        const Decimal d = Minus(Times(d1y, d2x), Times(d1x, d2y));
        const Decimal ex = Minus(x1, x3), ey = Minus(y3, y1);
        const Decimal t = Plus(Times(-ex, d2y), Times(-ey, d2x)) / (-d);
        ix = Plus(x1, Times(d1x, t));
        iy = Plus(y1, Times(d1y, t));
        return 1;
    }
    const Decimal d = Minus(Times(d1y, d2x), Times(d1x, d2y));
    if (d.IsZero()) {
        // Parallel, collinear or degenerate: only end-to-start touches count.
        if (x4 == x1 && y4 == y1) {
            ix = x1;
            iy = y1;
            return 1;
        }
        if (x3 == x2 && y3 == y2) {
            ix = x2;
            iy = y2;
            return 1;
        }
        return 0;
    }
    // A difference taken the other way round is the same digits with the
    // other sign (each is rounded by its magnitude alone): x3 - x1, y1 - y3
    // and t's divisor are the negations of what u takes.
    const Decimal ex = Minus(x1, x3), ey = Minus(y3, y1);
    // Segments so nearly parallel that their lines cross beyond 1e27 along
    // either meet nowhere, and the crossing, which a Decimal may not hold,
    // is not worked out (the first's start is written). That is told from
    // the nearest doubles of the dividend, of d and (along segment 1) of
    // its differences; first from rough ones (within three units in the
    // last place of the values, three and a half of their nearest doubles,
    // which puts either side of the comparison within 3e-15 of the side
    // the nearest doubles make): where the sides differ by more than 1e-12
    // of the larger, the nearest doubles order them alike.
    const double ddRough = d.ToDoubleRough(), d1xRough = d1x.ToDoubleRough(), d1yRough = d1y.ToDoubleRough();
    const double firstRough = std::max(std::fabs(d1xRough), std::fabs(d1yRough));
    const auto beyond = [&](const Decimal& dividend, bool alongFirst) {
        const double over = std::fabs(dividend.ToDoubleRough()) * std::max(alongFirst ? firstRough : 1.0, 1.0),
                     limit = 1e27 * std::fabs(ddRough);
        if (QuickPathsAllowed()) {
            if (over < limit * (1 - 1e-12)) return false;
            if (over > limit * (1 + 1e-12)) return true;
        }
        const double scale = alongFirst ? std::max(std::fabs(d1x.ToDouble()), std::fabs(d1y.ToDouble())) : 1.0;
        return std::fabs(dividend.ToDouble()) * std::max(scale, 1.0) > 1e27 * std::fabs(d.ToDouble());
    };
    // u (along segment 2) only decides whether the point lies on it.
    const int quick =
        QuickPathsAllowed() ? QuickUnitRange(ex.ToDoubleRough(), ey.ToDoubleRough(), d1xRough, d1yRough, ddRough) : -1;
    bool onSecond = quick == 1;
    if (quick < 0) {
        const Decimal dividend = ex * d1y + ey * d1x;
        onSecond = !beyond(dividend, false) && InUnitRange(dividend / d);
    }
    const Decimal dividend = Plus(Times(-ex, d2y), Times(-ey, d2x));
    if (beyond(dividend, true)) {
        ix = x1;
        iy = y1;
        return 0;
    }
    const Decimal t = dividend / (-d);  // along segment 1
    const int16_t result = onSecond && InUnitRange(t) ? 1 : 0;
    ix = Plus(x1, Times(d1x, t));
    iy = Plus(y1, Times(d1y, t));
    return result;
}

}  // namespace

// (The meetings of many folds' sides are made here: its Decimal sums and
// products are made inline, calls of their own otherwise.)
int16_t DecFindSegSegIntersect(Decimal x1, Decimal y1, Decimal x2, Decimal y2, Decimal x3, Decimal y3, Decimal x4,
                               Decimal y4, Decimal& ix, Decimal& iy) {
    MORV_TRACE("DecFindSegSegIntersect");
    const Decimal d1x = Minus(x2, x1), d1y = Minus(y2, y1), d2x = Minus(x4, x3), d2y = Minus(y4, y3);
    return SegSegIntersect(x1, y1, x2, y2, x3, y3, x4, y4, d1x, d1y, d2x, d2y, ix, iy);
}

int16_t DecFindSegSegIntersect(Decimal x1, Decimal y1, Decimal x2, Decimal y2, Decimal x3, Decimal y3, Decimal x4,
                               Decimal y4, const DecRun& run1, const DecRun& run2, Decimal& ix, Decimal& iy) {
    MORV_TRACE("DecFindSegSegIntersect");
    return SegSegIntersect(x1, y1, x2, y2, x3, y3, x4, y4, run1.dx, run1.dy, run2.dx, run2.dy, ix, iy);
}

int16_t DecFindSegSegIntersect(const Decimal& x1, const Decimal& y1, const Decimal& x2, const Decimal& y2,
                               const Decimal& x3, const Decimal& y3, const Decimal& x4, const Decimal& y4,
                               const DecRun& run1, const DecRun& run2, const std::array<double, 8>& ends, Decimal& ix,
                               Decimal& iy) {
    MORV_TRACE("DecFindSegSegIntersect");
    return SegSegIntersect(x1, y1, x2, y2, x3, y3, x4, y4, run1.dx, run1.dy, run2.dx, run2.dy, ix, iy, &ends);
}

// (Both differences made inline, in DecRun, rather than by calls.)
DecSquaredRun::DecSquaredRun(const Decimal& x1, const Decimal& y1, const Decimal& x2, const Decimal& y2)
    : DecRun(x1, y1, x2, y2) {}

}  // namespace morv
