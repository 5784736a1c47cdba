#include "toolpath/decimal_points.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "core/tracer.h"
#include "toolpath/decimal_geometry_internal.h"
#include "toolpath/decimal_wide.h"

namespace morv {

using namespace geometry_detail;

namespace {

// 10^-n for n = 0..28, each the nearest double.
constexpr std::array<double, 29> kUnits = {1,     1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,  1e-8,  1e-9,
                                           1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15, 1e-16, 1e-17, 1e-18, 1e-19,
                                           1e-20, 1e-21, 1e-22, 1e-23, 1e-24, 1e-25, 1e-26, 1e-27, 1e-28};

// Whether a and b agree when rounded to n decimals (0 to 28), `unit` being
// 10^-n. The same coefficient and scale agree; values that round to the same
// multiple of 10^-n lie within 10^-n of each other, so values further apart
// do not. Where the one with fewer decimals brought to the larger scale s
// stays below 2^126 (always where the scales differ by 9 or less), both are
// whole numbers at s, and their difference decides that exactly: apart by
// more than 10^(s - n) units, or, where s is at most n (both are their own
// rounding), equal only by value. Elsewhere their nearest doubles further
// apart than 10^-n, beyond the rounding of the doubles and of their
// difference (below 2.3e-16 of their magnitudes), do not agree. The rest are
// rounded.
[[gnu::noinline]] bool EqualRounded(const Decimal& a, const Decimal& b, int n) { return Round(a, n) == Round(b, n); }

[[gnu::noinline]] bool EqualAtFar(const Decimal& a, const Decimal& b, int n, double unit) {
    const double x = a.ToDouble(), y = b.ToDouble();
    if (QuickPathsAllowed() && std::fabs(x - y) > unit + 1e-15 * (std::fabs(x) + std::fabs(y) + unit)) return false;
    return EqualRounded(a, b, n);
}

[[gnu::always_inline]] inline bool EqualAt(const Decimal& a, const Decimal& b, int n, double unit) {
    if (a.Identical(b)) return true;
    const int sa = a.Scale(), sb = b.Scale(), s = std::max(sa, sb);
    const auto ds = static_cast<std::size_t>(std::abs(sa - sb));
    if (ds > 9 && (sa < sb ? a : b).Coefficient() > kScaleLimits[ds]) return EqualAtFar(a, b, n, unit);
    const UInt128 x = a.Coefficient() * kPowersOfTen[static_cast<std::size_t>(s - sa)],
                  y = b.Coefficient() * kPowersOfTen[static_cast<std::size_t>(s - sb)];
    const UInt128 apart = a.IsNegative() != b.IsNegative() ? x + y : x > y ? x - y : y - x;
    if (s <= n) return apart == 0;
    if (apart > kPowersOfTen[static_cast<std::size_t>(s - n)]) return false;
    return EqualRounded(a, b, n);
}

}  // namespace

bool WithinEndToleranceByArithmetic(const Decimal& a, const Decimal& b) { return Abs(a - b) < kDecEndTolerance; }

bool DecEqualAt(const DecPoint& a, const DecPoint& b, int decimals) {
    if (decimals >= 0 && decimals < static_cast<int>(kUnits.size())) {
        const double unit = kUnits[static_cast<std::size_t>(decimals)];
        return EqualAt(a.x, b.x, decimals, unit) && EqualAt(a.y, b.y, decimals, unit);
    }
    return Round(a.x, decimals) == Round(b.x, decimals) && Round(a.y, decimals) == Round(b.y, decimals);
}

Decimal DecRootDistance(const DecPoint& p, const DecPoint& c) {
    const double dx = (p.x - c.x).ToDouble(), dy = (p.y - c.y).ToDouble();
    return Decimal(std::sqrt(dx * dx + dy * dy));
}

DecPoint DecPointOffset(Decimal ax, Decimal ay, Decimal bx, Decimal by, Decimal d) {
    MORV_TRACE("DecPointOffset");
    const Decimal dx = bx - ax, dy = by - ay;
    Decimal nx = dy, ny = -dx;
    const Decimal length = Sqrt(ny * ny + nx * nx);
    nx = nx / length;
    ny = ny / length;
    nx = d * nx;
    ny = d * ny;
    return {ax + nx, ay + ny};
}

}  // namespace morv
